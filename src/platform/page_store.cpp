/*
 * Supplies the answers a store gives when it has no special way of its own: nothing is held back,
 * no signature or old bytes are kept, and grouped renames run one by one. ChangeTime and
 * OpenListPageToWrite do real work, dating a change and opening a list page.
 */
#include "platform/page_store.h"

#include <fcntl.h>

#include <cerrno>
#include <ctime>

#include "platform/error_text.h"

namespace ts2 {

timespec ChangeTime(const PageWriteOptions* options) {
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  if (options != nullptr && options->mtime_ns) {
    // Whole seconds and the rest are split apart: 1'500'000'000 gives tv_sec 1 and tv_nsec
    // 500'000'000.
    now.tv_sec = static_cast<time_t>(*options->mtime_ns / 1'000'000'000);
    now.tv_nsec = static_cast<long>(*options->mtime_ns % 1'000'000'000);
  }
  return now;
}

Descriptor PageStore::OpenListPageToWrite(const std::string& path, int flags, std::string& error) {
  // O_NOFOLLOW makes the open fail when the last part of path is a symbolic link.
  Descriptor fd(open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd.IsOpen()) error = "cannot create: " + ErrorText(errno);
  return fd;
}

bool PageStore::HoldPage(const std::string&, const FileSignature&, std::size_t,
                         std::vector<TextEdit>, std::string_view, PageTimes*,
                         std::string* refusal) {
  refusal->clear();
  return false;
}

std::optional<FileSignature> PageStore::WrittenSignature(const std::string&) const {
  return std::nullopt;
}

void PageStore::NoteListPageLength(const std::string&, std::int64_t) {}

std::vector<std::string> PageStore::RenameEach(const std::vector<NameChange>& changes) {
  std::vector<std::string> errors;
  errors.reserve(changes.size());
  for (const NameChange& change : changes) {
    // A failed rename does not stop the later ones, and errors[i] belongs to changes[i].
    errors.push_back(RenameInFolder(change.folder, change.old_name, change.new_name));
  }
  return errors;
}

std::string PageStore::RestoreListPage(const std::string&, int) {
  return "its old bytes are not kept";
}

std::string PageStore::KeepListPageText(const std::string&, std::string_view) {
  return "this store writes list pages to disk";
}

void PageStore::AddFilesMade(const std::string&, bool, std::vector<std::string>&) const {}

}  // namespace ts2
