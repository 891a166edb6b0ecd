#include "platform/rename.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string_view>
#include <utility>

#include "platform/descriptor.h"
#include "platform/error_text.h"
#include "platform/file_system.h"

namespace ts2 {
namespace {

// Returns why name cannot be a file's new name in its folder, or an empty text.
std::string NotAFileName(const std::string& name) {
  if (name.empty() || name.find(kSeparator) != std::string::npos || name == "." || name == "..") {
    return "not renamed: \"" + name + "\" is not a file name";
  }
  return {};
}

// A two-step rename leaves the only copy of a file under this name if it is cut short, so
// the name differs from the scratch files that the counting pass deletes.
constexpr std::string_view kTemporaryPrefix = ".ts2-";
constexpr std::string_view kTemporarySuffix = ".renaming";
constexpr std::size_t kTemporaryRandom = 6;
constexpr int kTemporaryTries = 100;

int MoveByLink(int dir_fd, const std::string& from, const std::string& to) {
  // Flags 0: a symbolic link gets a second name itself, its target is not followed.
  if (linkat(dir_fd, from.c_str(), dir_fd, to.c_str(), 0) != 0) return errno;
  if (unlinkat(dir_fd, from.c_str(), 0) != 0) {
    int err = errno;
    unlinkat(dir_fd, to.c_str(), 0);
    return err;
  }
  return 0;
}

bool SameEntry(int dir_fd, const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return fstatat(dir_fd, a.c_str(), &sa, AT_SYMLINK_NOFOLLOW) == 0 &&
         fstatat(dir_fd, b.c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::string TemporaryName(std::mt19937& random) {
  static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  std::string name(kTemporaryPrefix);
  for (std::size_t i = 0; i < kTemporaryRandom; ++i) name.push_back(kLetters[pick(random)]);
  name.append(kTemporarySuffix);
  return name;
}

std::string ExistsText(const std::string& new_name) { return NameTakenText(new_name); }

std::string RefusedText(const std::string& new_name, int err) {
  return "cannot rename to " + new_name + ": " + ErrorText(err);
}

int MoveAt(int dir_fd, const std::string& from, const std::string& to, MoveMethod method) {
  if (method == MoveMethod::kAuto) {
    if (renameat2(dir_fd, from.c_str(), dir_fd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int err = errno;
    // Only a file system without the flag falls back; a plain rename could replace a file.
    if (err != EINVAL && err != ENOSYS) return err;
  }
  return MoveByLink(dir_fd, from, to);
}

std::string TwoStepRename(int dir_fd, const std::string& folder, const std::string& old_name,
                          const std::string& new_name, MoveMethod method) {
  std::mt19937 random(std::random_device{}());
  std::string temporary;
  int err = EEXIST;
  for (int i = 0; i < kTemporaryTries && err == EEXIST; ++i) {
    temporary = TemporaryName(random);
    err = MoveAt(dir_fd, old_name, temporary, method);
  }
  if (err != 0) return RefusedText(new_name, err);

  err = MoveAt(dir_fd, temporary, new_name, method);
  if (err == 0) return {};
  std::string what = err == EEXIST ? ExistsText(new_name) : RefusedText(new_name, err);
  int back = MoveAt(dir_fd, temporary, old_name, method);
  if (back != 0) {
    what += "; the file is left as " + JoinPath(folder, temporary) + ": " + ErrorText(back);
  }
  return what;
}

}  // namespace

std::string NameTakenText(const std::string& new_name) {
  return "not renamed: a file named " + new_name + " already exists";
}

int MoveNoReplace(const std::string& from, const std::string& to, MoveMethod method) {
  return MoveAt(AT_FDCWD, from, to, method);
}

bool IsRenameTemporaryName(const std::string& name) {
  std::string_view text = name;
  if (text.size() != kTemporaryPrefix.size() + kTemporaryRandom + kTemporarySuffix.size()) {
    return false;
  }
  return text.substr(0, kTemporaryPrefix.size()) == kTemporaryPrefix &&
         text.substr(text.size() - kTemporarySuffix.size()) == kTemporarySuffix &&
         text.find('/') == std::string_view::npos;
}

std::string RenameThroughTemporary(const std::string& folder, const std::string& old_name,
                                   const std::string& new_name, MoveMethod method) {
  const FolderHandle dir = FolderHandle::ToReach(folder);
  if (!dir.IsOpen()) return "cannot reach the folder: " + ErrorText(errno);
  return TwoStepRename(dir.Fd(), folder, old_name, new_name, method);
}

FolderRename::FolderRename(const std::string& folder, const std::string& old_name,
                           const std::string& new_name)
    : FolderRename(folder, Descriptor(), old_name, new_name, {}) {}

FolderRename::FolderRename(const std::string& folder, Descriptor dir,
                           const std::string& old_name, const std::string& new_name,
                           const std::string& refusal)
    : folder_(folder), old_name_(old_name), new_name_(new_name) {
  if (old_name == new_name) return;
  needed_ = true;
  refusal_ = NotAFileName(new_name);
  if (!refusal_.empty()) return;
  if (!refusal.empty() && !dir.IsOpen()) {
    refusal_ = refusal;
    return;
  }
  dir_ = dir.IsOpen() ? FolderHandle::ToReach(std::move(dir)) : FolderHandle::ToReach(folder);
  if (!dir_.IsOpen()) {
    refusal_ = "cannot reach the folder: " + ErrorText(errno);
    return;
  }
  fd_ = dir_.Fd();
  struct stat st {};
  if (fstat(fd_, &st) != 0) {
    refusal_ = "cannot reach the folder: " + ErrorText(errno);
    return;
  }
  Check(st);
}

FolderRename::FolderRename(const std::string& folder, int dir_fd,
                           const struct stat& folder_status, const std::string& old_name,
                           const std::string& new_name)
    : folder_(folder), old_name_(old_name), new_name_(new_name), fd_(dir_fd) {
  if (old_name == new_name) return;
  needed_ = true;
  refusal_ = NotAFileName(new_name);
  if (!refusal_.empty()) return;
  Check(folder_status);
}

void FolderRename::Check(const struct stat& folder_status) {
  // The kernel lets root rename anywhere; a folder the user made read-only stays as it is.
  if ((folder_status.st_mode & 0222) == 0) {
    refusal_ = "not renamed: the folder is read-only";
    return;
  }
  // A name that another file holds is refused before the journal hears of the rename, or an
  // undo would find both names present and refuse to undo the whole command. The no-replace
  // move still guards the race.
  struct stat taken {};
  if (fstatat(fd_, new_name_.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0 &&
      !SameEntry(fd_, old_name_, new_name_)) {
    refusal_ = ExistsText(new_name_);
    taken_ = true;
  }
}

std::string FolderRename::Make(MoveMethod method) const {
  if (!needed_) return {};
  if (!refusal_.empty()) return refusal_;
  int err = MoveAt(fd_, old_name_, new_name_, method);
  if (err == 0) return {};
  if (err != EEXIST) return RefusedText(new_name_, err);
  // A case-insensitive file system finds the file itself under its new name.
  if (SameEntry(fd_, old_name_, new_name_)) {
    return TwoStepRename(fd_, folder_, old_name_, new_name_, method);
  }
  return ExistsText(new_name_);
}

std::string RenameInFolder(const std::string& folder, const std::string& old_name,
                           const std::string& new_name, MoveMethod method) {
  const FolderRename rename(folder, old_name, new_name);
  if (!rename.Refusal().empty()) return rename.Refusal();
  return rename.Make(method);
}

}  // namespace ts2
