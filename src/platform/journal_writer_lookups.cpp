// The journal's writer: what lookups and reads see of the pages that the command changed while
// their new text still waits in a batch, is held back, or is a list page being written.
#include "platform/journal_writer.h"

#include <sys/stat.h>

#include "platform/descriptor.h"

namespace ts2 {

std::optional<JournalWriter::MadeState> JournalWriter::MadeStateOf(const struct stat& st) const {
  const FileId id = IdOfStat(st);
  if (open_list_ && !open_list_->created && open_list_->id == id) {
    return MadeState{open_list_->length, st.st_mtim.tv_sec};
  }
  if (const QueuedPage* queued = batches_.Find(id)) {
    return MadeState{static_cast<std::int64_t>(queued->content.size()), queued->mtime_sec};
  }
  if (const HeldPage* held = held_.Find(id)) return MadeState{held->length, held->mtime_sec};
  return std::nullopt;
}

std::optional<std::int64_t> JournalWriter::FileLength(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return std::nullopt;
  if (const std::optional<MadeState> made = MadeStateOf(st)) return made->length;
  return static_cast<std::int64_t>(st.st_size);
}

std::optional<LocalDate> JournalWriter::ModificationDate(const std::string& path,
                                                         FolderStatScope* through) {
  struct stat st {};
  if (path.empty()) return std::nullopt;
  if ((through != nullptr ? through->Stat(path, &st) : stat(path.c_str(), &st)) != 0) {
    return std::nullopt;
  }
  const std::optional<MadeState> made = MadeStateOf(st);
  return LocalDateOf(made ? made->mtime_sec : st.st_mtim.tv_sec);
}

PathInfo JournalWriter::InfoOf(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return {};
  PathInfo info = InfoOfStat(st);
  if (const std::optional<MadeState> made = MadeStateOf(st)) {
    info.length = made->length;
    info.date = LocalDateOf(made->mtime_sec);
  }
  return info;
}

std::string JournalWriter::ReadPage(const std::string& path, std::string& out, PageRead* read,
                                    ReadAhead* pace) {
  out.clear();
  if (read != nullptr) *read = {};
  // A page read ahead that the command neither queues, holds nor writes is taken as it is.
  struct stat seen {};
  if (pace != nullptr && pace->StatOffered(path, seen) && !MadeStateOf(seen) &&
      pace->TakeFor(seen, out)) {
    if (read != nullptr) read->disk = SignatureOfStat(seen);
    return {};
  }
  Descriptor fd;
  struct stat st {};
  if (std::string error = OpenForReading(path, fd, st); !error.empty()) return error;
  const FileId id = IdOfStat(st);
  if (const QueuedPage* queued = batches_.Find(id)) {
    out = queued->content;
    return {};
  }
  if (open_list_ && !open_list_->created && open_list_->id == id) {
    // A list page being written in place shows only its new bytes so far.
    std::string error = ReadOpenFile(fd.Get(), st, out, pace);
    if (out.size() > static_cast<std::size_t>(open_list_->length)) {
      out.resize(static_cast<std::size_t>(open_list_->length));
    }
    return error;
  }
  if (const HeldPage* held = held_.Find(id)) {
    // The held text is made from the bytes on disk, read through this very descriptor.
    std::string error;
    out = held_.TextOf(*held, error, fd.Get(), &st, pace);
    return error;
  }
  std::string error = ReadOpenFile(fd.Get(), st, out, pace);
  if (error.empty() && read != nullptr) read->disk = SignatureOfStat(st);
  return error;
}

}  // namespace ts2
