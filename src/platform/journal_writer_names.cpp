// The journal's writer: list pages and changes of names, each recorded before it is made, and
// the times of the folders whose names the command changed.
#include "platform/journal_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/beneath.h"
#include "platform/content_hash.h"
#include "platform/descriptor.h"
#include "platform/error_text.h"
#include "platform/file_system.h"
#include "platform/page_names.h"
#include "platform/rename.h"
#include "platform/replace_file.h"
#include "platform/symbolic_link.h"
#include "platform/write_checks.h"

namespace ts2 {
namespace {

// The threads that check and make the renames of a batch, its folders shared among them: the
// kernel renames in different folders at once, each under its own folder's lock.
constexpr std::size_t kRenameWorkers = 4;

// Calls work(i) for each i below count, on up to kRenameWorkers threads, this one among them,
// and returns when every call has returned.
template <typename Work>
void OnRenameWorkers(std::size_t count, const Work& work) {
  const std::size_t threads = std::min(count, kRenameWorkers);
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i);
  };
  std::vector<std::jthread> others;
  for (std::size_t t = 1; t < threads; ++t) {
    // A thread the system will not start leaves its share to the others.
    try {
      others.emplace_back(run);
    } catch (const std::system_error&) {
      break;
    }
  }
  run();
}

constexpr std::string_view kNoLongerJournaled =
    "is no longer the file journaled (moved, or replaced by another program); not written";

}  // namespace

std::string JournalWriter::NoteListPageOpen(const std::string& path) {
  WriteHeld();
  open_list_.reset();
  if (!error_.empty()) return "not written: " + error_;
  struct stat st {};
  Record record;
  record.path = path;
  OpenListPage page;
  page.path = path;
  if (lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return ErrorText(errno);
    NoteFolderChange(FolderOfPath(path));
    record.kind = RecordKind::kListPageCreated;
    // Durable before the page is made: a power cut may leave it cut short, and only this
    // record has the roll-back remove it.
    if (std::string error = file_.Append(record.kind, RecordFields(record)); !error.empty()) {
      return error;
    }
    if (std::string error = file_.Sync(); !error.empty()) return error;
    page.created = true;
    open_list_ = std::move(page);
    return {};
  }
  if (!S_ISREG(st.st_mode)) return {};  // refused by the opener itself
  if (std::string error = ReadWholeFile(path, page.original); !error.empty()) {
    return "cannot read before writing: " + error;
  }
  record.kind = RecordKind::kListPageBefore;
  record.original_length = static_cast<std::int64_t>(page.original.size());
  record.original_hash = ContentHash(page.original);
  record.mode = static_cast<std::int64_t>(st.st_mode);
  record.mtime_sec = st.st_mtim.tv_sec;
  record.mtime_nsec = st.st_mtim.tv_nsec;
  if (std::string error = file_.Append(record.kind, RecordFields(record), page.original);
      !error.empty()) {
    return error;
  }
  if (std::string error = file_.Sync(); !error.empty()) return error;
  page.id = IdOfStat(st);
  page.mode = st.st_mode;
  page.mtime = st.st_mtim;
  open_list_ = std::move(page);
  return {};
}

void JournalWriter::NoteListPageClosed(const std::string& path, std::int64_t length,
                                       std::uint64_t hash) {
  open_list_.reset();
  Record record;
  record.kind = RecordKind::kListPageWritten;
  record.path = path;
  record.new_length = length;
  record.new_hash = hash;
  (void)file_.Append(record.kind, RecordFields(record));
}

void JournalWriter::NoteListPageLength(const std::string& path, std::int64_t length) {
  if (open_list_ && open_list_->path == path) open_list_->length = length;
}

Descriptor JournalWriter::OpenListPageToWrite(const std::string& path, int flags,
                                              std::string& error) {
  const bool known = open_list_ && open_list_->path == path;
  const bool created = known && open_list_->created;
  // A page the command makes is made new, never another file that took its name since; a page
  // it overwrites is the very one journaled.
  Descriptor fd = top_.Open(path, created ? flags | O_EXCL : flags & ~O_CREAT, 0666);
  if (!fd.IsOpen()) {
    const int err = errno;
    if (LeavesTheFolder(err)) {
      error = OutsideText("not written");
    } else if (created && err == EEXIST) {
      error = "another file took its name while the command ran; not written";
    } else if (!created && err == ENOENT) {
      error = std::string(kNoLongerJournaled);
    } else {
      error = "cannot create: " + ErrorText(err);
    }
    return fd;
  }
  struct stat st {};
  if (!created && (!known || fstat(fd.Get(), &st) != 0 || IdOfStat(st) != open_list_->id)) {
    error = std::string(kNoLongerJournaled);
    return Descriptor();
  }
  return fd;
}

std::string JournalWriter::RestoreListPage(const std::string& path, int fd) {
  if (!open_list_ || open_list_->path != path) return "its old bytes are not kept";
  OpenListPage page = std::move(*open_list_);
  open_list_.reset();
  if (page.created) {
    // Removed beneath the top folder, and only while the name is still the page made.
    std::string name;
    const Descriptor folder = top_.OpenFolderOf(path, name);
    struct stat made {};
    struct stat named {};
    if (!folder.IsOpen() || fstat(fd, &made) != 0 ||
        fstatat(folder.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        made.st_dev != named.st_dev || made.st_ino != named.st_ino) {
      return "cannot remove: no longer the page made";
    }
    if (unlinkat(folder.Get(), name.c_str(), 0) != 0) return "cannot remove: " + ErrorText(errno);
    return {};
  }
  // The old bytes go back over the blocks the page still has: no room is needed for them.
  std::string error = WriteAllAt(fd, page.original, 0);
  if (error.empty() && ftruncate(fd, static_cast<off_t>(page.original.size())) != 0) {
    error = ErrorText(errno);
  }
  if (error.empty() && fchmod(fd, page.mode & 07777) != 0) error = ErrorText(errno);
  const timespec times[2] = {{0, UTIME_OMIT}, page.mtime};
  if (error.empty() && futimens(fd, times) != 0) error = ErrorText(errno);
  if (!error.empty()) return error + "; its old bytes are in " + file_.Path();
  return {};
}

std::string JournalWriter::RenameInFolder(const std::string& folder, const std::string& old_name,
                                          const std::string& new_name) {
  // The folder as reached beneath the top folder: one swapped for a link leads no rename out.
  Descriptor dir = top_.Open(folder, O_PATH | O_DIRECTORY);
  const int err = errno;
  const FolderRename rename(folder, std::move(dir), old_name, new_name,
                            LeavesTheFolder(err) ? OutsideText("not renamed")
                                                 : "cannot reach the folder: " + ErrorText(err));
  if (!rename.Refusal().empty()) return rename.Refusal();
  if (!rename.Needed()) return {};
  if (std::string error = NoteRename(folder, old_name, new_name); !error.empty()) {
    return error + "; not renamed";
  }
  return rename.Make();
}

std::vector<std::string> JournalWriter::RenameEach(const std::vector<NameChange>& changes) {
  std::vector<std::string> errors(changes.size());
  WriteHeld();
  if (!error_.empty()) {
    for (std::string& error : errors) error = "not renamed: " + error_;
    return errors;
  }
  // The batch by folder, each folder's renames in their order. No rename of one folder
  // changes another's: each is a file of its folder, reached through the folder's descriptor,
  // so the folders are checked and renamed on several threads; within a folder the order is
  // kept, for the names that one rename takes and another is refused.
  struct FolderOfBatch {
    Descriptor dir;
    struct stat status {};
    std::string refusal;
    std::vector<std::size_t> changes;  // in changes, in order
  };
  std::vector<FolderOfBatch> folders;
  {
    std::map<std::string_view, std::size_t> folder_at;
    for (std::size_t i = 0; i < changes.size(); ++i) {
      auto [at, added] = folder_at.try_emplace(changes[i].folder, folders.size());
      if (added) folders.emplace_back();
      folders[at->second].changes.push_back(i);
    }
  }
  // Each folder as reached beneath the top folder, held until its renames are made: one
  // swapped for a link leads no rename out.
  for (FolderOfBatch& folder : folders) {
    folder.dir = top_.Open(changes[folder.changes.front()].folder, O_PATH | O_DIRECTORY);
    if (!folder.dir.IsOpen()) {
      const int err = errno;
      folder.refusal = LeavesTheFolder(err) ? OutsideText("not renamed")
                                            : "cannot reach the folder: " + ErrorText(err);
    } else if (fstat(folder.dir.Get(), &folder.status) != 0) {
      folder.refusal = "cannot reach the folder: " + ErrorText(errno);
    }
  }
  std::vector<std::optional<FolderRename>> renames(changes.size());
  OnRenameWorkers(folders.size(), [&](std::size_t f) {
    const FolderOfBatch& folder = folders[f];
    // Two files of the folder that the renames give the same name: only the first gets it,
    // as one after the other they would; the second is refused before it is journaled.
    std::set<std::string_view> taken;
    for (const std::size_t i : folder.changes) {
      const NameChange& change = changes[i];
      if (taken.contains(change.new_name)) {
        errors[i] = "not renamed: a file named " + change.new_name + " already exists";
        continue;
      }
      if (!folder.refusal.empty()) {
        renames[i].emplace(change.folder, Descriptor(), change.old_name, change.new_name,
                           folder.refusal);
      } else {
        renames[i].emplace(change.folder, folder.dir.Get(), folder.status, change.old_name,
                           change.new_name);
      }
      if (!renames[i]->Refusal().empty()) {
        errors[i] = renames[i]->Refusal();
        renames[i].reset();
        continue;
      }
      if (!renames[i]->Needed()) {
        renames[i].reset();
        continue;
      }
      taken.emplace(change.new_name);
    }
  });
  std::vector<std::string> records;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (!renames[i]) continue;
    const NameChange& change = changes[i];
    NoteFolderChange(change.folder);
    Record record;
    record.kind = RecordKind::kRename;
    record.path = change.folder;
    record.from = change.old_name;
    record.to = change.new_name;
    records.push_back(RecordFields(record));
  }
  if (records.empty()) return errors;
  // The records of the batch in one write, then one sync: all of them, or none. Only then
  // is any rename of the batch made; cut short, the batch leaves some made and some not, in
  // any folders, and each record is undone on its own, by the name the file is found under.
  std::string error = file_.AppendEach(RecordKind::kRename, records);
  if (error.empty()) error = file_.Sync();
  if (!error.empty()) {
    for (std::size_t i = 0; i < changes.size(); ++i) {
      if (renames[i]) errors[i] = error + "; not renamed";
    }
    return errors;
  }
  OnRenameWorkers(folders.size(), [&](std::size_t f) {
    for (const std::size_t i : folders[f].changes) {
      if (renames[i]) errors[i] = renames[i]->Make();
    }
  });
  return errors;
}

std::string JournalWriter::RepointLink(const std::string& path, const std::string& old_target,
                                      const std::string& new_target) {
  WriteHeld();
  if (!error_.empty()) return "not re-pointed: " + error_;
  // The link's folder as reached beneath the top folder: one swapped for a link leads no
  // re-pointing out of the site.
  std::string name;
  const Descriptor dir = top_.OpenFolderOf(path, name);
  if (!dir.IsOpen()) {
    const int err = errno;
    return LeavesTheFolder(err) ? OutsideText("not re-pointed")
                                : "cannot reach the folder: " + ErrorText(err);
  }
  NoteFolderChange(FolderOfPath(path));
  Record record;
  record.kind = RecordKind::kLinkTarget;
  record.path = path;
  record.from = old_target;
  record.to = new_target;
  record.temporary = TemporaryNameBeside(path);
  if (std::string error = file_.Append(record.kind, RecordFields(record)); !error.empty()) {
    return error + "; not re-pointed";
  }
  if (std::string error = file_.Sync(); !error.empty()) return error + "; not re-pointed";
  return RepointLinkAt(dir.Get(), name, new_target, NameOfPath(record.temporary));
}

std::string JournalWriter::NoteRename(const std::string& folder, const std::string& from,
                                      const std::string& to) {
  WriteHeld();
  if (!error_.empty()) return "not renamed: " + error_;
  NoteFolderChange(folder);
  Record record;
  record.kind = RecordKind::kRename;
  record.path = folder;
  record.from = from;
  record.to = to;
  if (std::string error = file_.Append(record.kind, RecordFields(record)); !error.empty()) {
    return error;
  }
  return file_.Sync();
}

std::int64_t JournalWriter::NamesInTheSite(const FileId& id) {
  // Looked through once: the command changes no file's names but through the journal, and a
  // page it replaces through a temporary file had no other name in the site.
  if (!names_in_site_) names_in_site_ = CountNamesBelow(site_root_);
  auto found = names_in_site_->find(id);
  return found == names_in_site_->end() ? 0 : found->second;
}

void JournalWriter::NoteFolderChange(const std::string& folder) {
  if (folder_times_.count(folder) != 0) return;
  struct stat st {};
  if (stat(folder.c_str(), &st) == 0) {
    folder_times_[folder] = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  }
}

void JournalWriter::AppendFolderTimes() {
  for (const auto& [folder, before] : folder_times_) {
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) continue;
    Record record;
    record.kind = RecordKind::kFolderTimes;
    record.path = folder;
    record.mtime_sec = before.first;
    record.mtime_nsec = before.second;
    record.after_sec = st.st_mtim.tv_sec;
    record.after_nsec = st.st_mtim.tv_nsec;
    // Without it an undo leaves the folder as it finds it; nothing else depends on it.
    (void)file_.Append(record.kind, RecordFields(record));
  }
}

}  // namespace ts2
