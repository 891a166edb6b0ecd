#include "platform/journal_restore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/beneath.h"
#include "platform/content_hash.h"
#include "platform/descriptor.h"
#include "platform/error_text.h"
#include "platform/file_system.h"
#include "platform/page_before.h"
#include "platform/replace_file.h"
#include "platform/write_checks.h"

namespace ts2 {
namespace {

constexpr std::string_view kKeptStartChanged =
    "changed since in bytes that the command left as they were, which the journal does not hold";

// Returns the last name of path.
std::string LeafOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The page of a record reached beneath the site's top folder: its folder, opened without a link
// in any component, and its name there.
struct PagePlace {
  Descriptor folder;
  std::string name;
};

// Returns an empty text when the page at path is reached beneath top as path names it, and puts
// its place into place; else why not.
std::string PlaceOf(const SiteTop& top, const std::string& path, std::string_view not_done,
                    PagePlace& place) {
  if (!top.Reaches(path)) return OutsideText(not_done);
  place.folder = top.OpenFolderOf(path, place.name);
  if (!place.folder.IsOpen()) {
    return LeavesTheFolder(errno) ? OutsideText(not_done)
                                  : "cannot reach the folder: " + ErrorText(errno);
  }
  return {};
}

// Overwrites the file name in the folder open at dir with bytes, durably, keeping the file and
// so all its names.
std::string OverwriteInPlace(int dir, const std::string& name, const std::string& bytes) {
  Descriptor fd(
      openat(dir, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.IsOpen()) return "cannot write: " + ErrorText(errno);
  std::string error = WriteAllAt(fd.Get(), bytes, 0);
  if (error.empty() && ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) != 0) {
    error = ErrorText(errno);
  }
  if (error.empty() && fdatasync(fd.Get()) != 0) error = ErrorText(errno);
  return error.empty() ? error : "cannot write: " + error;
}

// Gives the file name in the folder open at dir the mode and time of record, where they differ
// from those of st (all of them, without st).
std::string SetModeAndTime(int dir, const std::string& name, const Record& record,
                           const struct stat* st) {
  const auto mode = static_cast<mode_t>(record.mode & 07777);
  if ((st == nullptr || (st->st_mode & 07777) != mode) &&
      fchmodat(dir, name.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0) {
    return "cannot set the mode: " + ErrorText(errno);
  }
  if (st != nullptr && st->st_mtim.tv_sec == record.mtime_sec &&
      st->st_mtim.tv_nsec == record.mtime_nsec) {
    return {};
  }
  const timespec times[2] = {
      {0, UTIME_OMIT},
      {static_cast<time_t>(record.mtime_sec), static_cast<long>(record.mtime_nsec)}};
  if (utimensat(dir, name.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    return "cannot set the modification time: " + ErrorText(errno);
  }
  return {};
}

}  // namespace

FileState StateOf(const std::string& path) {
  FileState state;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return state;
  state.exists = true;
  if (!S_ISREG(st.st_mode) || !ReadWholeFile(path, state.bytes).empty()) {
    state.hash = ~std::uint64_t{0};
    state.length = -1;
    return state;
  }
  state.length = static_cast<std::int64_t>(state.bytes.size());
  state.hash = ContentHash(state.bytes);
  return state;
}

bool Matches(const FileState& state, std::int64_t length, std::uint64_t hash) {
  return state.exists && state.length == length && state.hash == hash;
}

namespace {

// Takes bytes, which hold what record's change gave the file, back to what the file had
// before it, in the same buffer: the first keep bytes stay, the rest comes from the journal.
// For the records of old, one per change.
std::string TakeBackWhole(int journal_fd, const Record& record, std::string& bytes) {
  if (record.keep > static_cast<std::int64_t>(bytes.size())) {
    return std::string(kKeptStartChanged);
  }
  bytes.resize(static_cast<std::size_t>(record.keep));
  bytes.resize(static_cast<std::size_t>(record.original_length));
  if (std::string error =
          ReadAllInto(journal_fd, bytes.data() + record.keep, record.original_offset,
                      record.original_length - record.keep, "the journal");
      !error.empty()) {
    return "cannot read the journal: " + error;
  }
  if (ContentHash(bytes) != record.original_hash) {
    return record.keep > 0 ? std::string(kKeptStartChanged) : "the journal's copy is damaged";
  }
  return {};
}

// Takes bytes, which hold one of the states change gave the file, back to the bytes it had
// before the change, in the same buffer: the runs that its records hold come from the
// journal, every other byte stays.
std::string TakeBack(int journal_fd, const FileChange& change, std::string& bytes) {
  const Record& first = change.First();
  if (first.kind != RecordKind::kPageBlocks) return TakeBackWhole(journal_fd, first, bytes);
  bytes.resize(static_cast<std::size_t>(first.original_length));
  for (const Record* record : change.records) {
    for (const KeptRun& run : record->runs) {
      if (run.at + run.length > first.original_length) return "the journal's copy is damaged";
    }
    if (std::string error = ReadRunsInto(journal_fd, record->runs, bytes); !error.empty()) {
      return "cannot read the journal: " + error;
    }
  }
  if (ContentHash(bytes) != first.original_hash) return std::string(kKeptStartChanged);
  return {};
}

// Returns true when the file's state is one that change gave it.
bool GivenBy(const FileState& state, const FileChange& change) {
  for (const Record* record : change.records) {
    if (IsPageChange(*record) && Matches(state, record->new_length, record->new_hash)) {
      return true;
    }
  }
  return false;
}

}  // namespace

void AddToChanges(std::vector<FileChange>& changes, const Record& record) {
  if (record.kind == RecordKind::kPageAgain) {
    // One that follows no kPageBlocks record of its page is damage, and no change to undo.
    if (!changes.empty() && changes.back().First().kind == RecordKind::kPageBlocks) {
      changes.back().records.push_back(&record);
    }
    return;
  }
  changes.push_back({{&record}});
}

bool InAStateOf(const FileState& state, const FileChange& change) {
  for (const Record* record : change.records) {
    if (record->kind != RecordKind::kListPageCreated &&
        Matches(state, record->original_length, record->original_hash)) {
      return true;
    }
  }
  return GivenBy(state, change);
}

std::string StateBefore(int journal_fd, const FileChange& change, std::string_view after,
                        std::string& out) {
  out.clear();
  out.reserve(static_cast<std::size_t>(change.First().original_length));
  out.assign(after);
  return TakeBack(journal_fd, change, out);
}

std::string StateBeforeChanges(int journal_fd, const std::vector<FileChange>& changes,
                               FileState now, std::string& out) {
  // A change that journaled its original whole needs nothing of what followed it.
  std::size_t from = changes.size();
  bool found = false;
  for (; from > 0; --from) {
    const FileChange& change = changes[from - 1];
    const Record& first = change.First();
    if ((first.kind != RecordKind::kPageBlocks && first.keep == 0) || GivenBy(now, change)) {
      found = true;
      break;
    }
    if (Matches(now, first.original_length, first.original_hash)) {
      found = true;
      --from;
      break;
    }
  }
  if (!found && !changes.empty()) return "changed since the command; nothing undone";
  // Taken back change by change in one buffer: a page of any size is held once, not once per
  // step, so that an undo needs no more memory than the command did.
  out = std::move(now.bytes);
  for (std::size_t i = from; i > 0; --i) {
    if (std::string error = TakeBack(journal_fd, changes[i - 1], out); !error.empty()) {
      return error;
    }
  }
  return {};
}

std::string RestoreBytes(const SiteTop& top, const Record& record, const std::string& bytes,
                         const std::string& temporary) {
  PagePlace place;
  if (std::string refusal = PlaceOf(top, record.path, "not restored", place); !refusal.empty()) {
    return refusal;
  }
  const int dir = place.folder.Get();
  const char* name = place.name.c_str();
  struct stat st {};
  if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? "no longer exists; not restored" : "cannot write: " + ErrorText(errno);
  }
  if (!S_ISREG(st.st_mode)) return "not a regular file; not restored";
  // Asked before the page is made writable: a page the folder keeps is written as it stands.
  const bool in_place = st.st_nlink > 1 || !FolderWriteRefusal(FolderOfPath(record.path)).empty();
  // The page as it stands keeps its place; write permission is ours to give back.
  fchmodat(dir, name, static_cast<mode_t>(record.mode & 07777) | S_IWUSR, AT_SYMLINK_NOFOLLOW);
  struct stat as_old = st;
  as_old.st_mode = static_cast<mode_t>(record.mode);
  if (std::string error =
          in_place ? OverwriteInPlace(dir, place.name, bytes)
                   : ReplaceInFolder(dir, place.name, as_old, bytes, {}, LeafOf(temporary));
      !error.empty()) {
    return error;
  }
  return SetModeAndTime(dir, place.name, record, nullptr);
}

std::string RestoreModeAndTime(const SiteTop& top, const Record& record) {
  PagePlace place;
  if (std::string refusal = PlaceOf(top, record.path, "its time not given back", place);
      !refusal.empty()) {
    return refusal;
  }
  struct stat st {};
  if (fstatat(place.folder.Get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(st.st_mode)) {
    return {};
  }
  return SetModeAndTime(place.folder.Get(), place.name, record, &st);
}

std::string SetModeBeneath(const SiteTop& top, const std::string& path, mode_t mode) {
  PagePlace place;
  if (std::string refusal = PlaceOf(top, path, "its mode not set", place); !refusal.empty()) {
    return refusal;
  }
  if (fchmodat(place.folder.Get(), place.name.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0) {
    return "cannot set the mode: " + ErrorText(errno);
  }
  return {};
}

std::string RemoveBeneath(const SiteTop& top, const std::string& path, bool only_a_file) {
  PagePlace place;
  if (std::string refusal = PlaceOf(top, path, "not removed", place); !refusal.empty()) {
    return refusal;
  }
  struct stat st {};
  if (fstatat(place.folder.Get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? std::string() : "cannot remove: " + ErrorText(errno);
  }
  if (only_a_file && !S_ISREG(st.st_mode)) return "not a regular file; not removed";
  if (unlinkat(place.folder.Get(), place.name.c_str(), 0) != 0) {
    return "cannot remove: " + ErrorText(errno);
  }
  return {};
}

void FolderTimes::Keep(const std::string& folder) {
  if (times_.count(folder) != 0) return;
  struct stat st {};
  if (stat(folder.c_str(), &st) == 0) times_[folder] = st.st_mtim;
}

void FolderTimes::KeepFromBefore(const Record& folder) {
  struct stat st {};
  if (stat(folder.path.c_str(), &st) != 0) return;
  if (st.st_mtim.tv_sec == folder.after_sec && st.st_mtim.tv_nsec == folder.after_nsec) {
    times_[folder.path] = {static_cast<time_t>(folder.mtime_sec),
                           static_cast<long>(folder.mtime_nsec)};
  } else {
    Keep(folder.path);
  }
}

void FolderTimes::GiveBack(const SiteTop& top, std::vector<PageProblem>& problems) const {
  for (const auto& [folder, time] : times_) {
    const timespec times[2] = {{0, UTIME_OMIT}, time};
    // Dated through the folder itself, opened beneath the top folder without a link.
    const Descriptor fd = top.Reaches(folder) ? top.Open(folder, O_RDONLY | O_DIRECTORY)
                                              : Descriptor();
    if (!fd.IsOpen()) {
      problems.push_back({folder, LeavesTheFolder(errno) || !top.Reaches(folder)
                                      ? OutsideText("its time not given back")
                                      : "cannot give the folder its time back: " +
                                            ErrorText(errno)});
    } else if (futimens(fd.Get(), times) != 0) {
      problems.push_back({folder, "cannot give the folder its time back: " + ErrorText(errno)});
    }
  }
}

std::string Plural(std::int64_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::string TimeText(std::int64_t ns) {
  time_t seconds = static_cast<time_t>(ns / 1000000000);
  std::tm local {};
  localtime_r(&seconds, &local);
  char text[64];
  std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, n);
}

}  // namespace ts2
