/*
 * Passes page operations straight to the file functions of the platform layer, with no state
 * between calls. ReadPage first tries what a ReadAhead offers and otherwise opens and reads the
 * file itself. The notes about list pages have no effect, since no journal is kept here.
 */
#include "platform/direct_store.h"

#include <sys/stat.h>

#include "platform/file_system.h"
#include "platform/rename.h"
#include "platform/replace_file.h"
#include "platform/symbolic_link.h"

namespace ts2 {

std::string DirectPageStore::ReadPage(const std::string& path, std::string& out, PageRead* read,
                                      ReadAhead* ahead) {
  out.clear();
  // Reset first, so that a failed read leaves no signature of an earlier page behind.
  if (read != nullptr) *read = {};
  struct stat seen {};
  // When both calls succeed, the page is returned without being opened here, and its signature
  // comes from the same stat that TakeFor was given.
  if (ahead != nullptr && ahead->StatOffered(path, seen) && ahead->TakeFor(seen, out)) {
    if (read != nullptr) read->disk = SignatureOfStat(seen);
    return {};
  }
  Descriptor fd;
  struct stat st {};
  if (std::string error = OpenForReading(path, fd, st); !error.empty()) return error;
  // st comes from the open descriptor, so the length check and the signature concern the file
  // being read, even if path is renamed meanwhile.
  std::string error = ReadOpenFile(fd.Get(), st, out, ahead);
  if (error.empty() && read != nullptr) read->disk = SignatureOfStat(st);
  return error;
}

std::optional<std::int64_t> DirectPageStore::FileLength(const std::string& path) {
  // The ts2:: is needed: inside the class the bare name finds this member, which would call itself
  // without end. The same holds for the other calls written this way.
  return ts2::FileLength(path);
}

std::optional<LocalDate> DirectPageStore::ModificationDate(const std::string& path,
                                                           FolderStatScope* through) {
  return ts2::ModificationDate(path, through);
}

PathInfo DirectPageStore::InfoOf(const std::string& path) { return ts2::InfoOf(path); }

std::string DirectPageStore::ReplacePage(const std::string& path, std::string_view head,
                                         std::string_view tail, const TextAsRead*,
                                         PageTimes* times, const PageWriteOptions*) {
  return ReplaceThroughTemporary(path, head, tail, true, times, {});
}

std::string DirectPageStore::RenameInFolder(const std::string& folder,
                                            const std::string& old_name,
                                            const std::string& new_name) {
  return ts2::RenameInFolder(folder, old_name, new_name);
}

// The old target is not looked at: the link is pointed to new_target whatever it held before.
std::string DirectPageStore::RepointLink(const std::string& path, const std::string&,
                                         const std::string& new_target) {
  return ts2::RepointLink(path, new_target, TemporaryNameBeside(path));
}

std::string DirectPageStore::NoteListPageOpen(const std::string&) { return {}; }

void DirectPageStore::NoteListPageClosed(const std::string&, std::int64_t, std::uint64_t) {}

}  // namespace ts2
