#include "platform/direct_store.h"

#include "platform/file_system.h"
#include "platform/rename.h"
#include "platform/replace_file.h"

namespace ts2 {

std::string DirectPageStore::ReadPage(const std::string& path, std::string& out,
                                      PageRead* read) {
  FileSignature signature;
  std::string error = ReadWholeFile(path, out, &signature);
  if (read != nullptr) *read = error.empty() ? PageRead{signature} : PageRead{};
  return error;
}

std::string DirectPageStore::ReplacePage(const std::string& path, std::string_view head,
                                         std::string_view tail, const TextAsRead*,
                                         PageTimes* times, const PageWriteOptions*) {
  return ReplaceThroughTemporary(path, head, tail, true, times);
}

std::string DirectPageStore::RenameInFolder(const std::string& folder,
                                            const std::string& old_name,
                                            const std::string& new_name) {
  return ts2::RenameInFolder(folder, old_name, new_name);
}

std::string DirectPageStore::NoteListPageOpen(const std::string&) { return {}; }

void DirectPageStore::NoteListPageClosed(const std::string&, std::int64_t, std::uint64_t) {}

}  // namespace ts2
