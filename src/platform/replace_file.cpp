/*
 * Replaces a file by writing a temporary one in the same folder and renaming it over the target,
 * which readers see as a single step. The path-based functions lead into one routine that first
 * checks the target and its folder; the folder-based one relies on an open folder and a status
 * from its caller and makes no such checks. Both write, set owner and mode, sync, close and rename
 * in that order. After the first error the later steps are skipped, except the close, and the
 * temporary file is removed.
 */
#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>

#include "platform/descriptor.h"
#include "platform/error_text.h"
#include "platform/file_system.h"
#include "platform/write_checks.h"

namespace ts2 {
namespace {

// The umask can be read only by setting it, so it is set and put back at once. This happens on the
// first call, and later changes of the umask are not seen. A mask of 027 gives 0666 & ~027 = 0640.
mode_t NewFileMode() {
  static const mode_t mode = [] {
    mode_t mask = umask(022);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

constexpr std::string_view kTemporaryStart = ".ts2-";

}  // namespace

std::string TemporaryNameBeside(const std::string& path) {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // One generator for each thread, so that callers need no lock.
  static thread_local std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  const std::string folder = FolderOfPath(path);
  std::string temporary;
  for (int tries = 0; tries < 100; ++tries) {
    std::string name(kTemporaryStart);
    for (int i = 0; i < 6; ++i) name.push_back(kLetters[pick(random)]);
    temporary = folder == "." ? name : JoinPath(folder, name);
    struct stat st {};
    // lstat makes a dangling symbolic link count as a taken name. Only ENOENT proves a name free;
    // the exclusive open that makes the file later has the last word.
    if (lstat(temporary.c_str(), &st) != 0 && errno == ENOENT) break;
  }
  return temporary;
}

std::string ReplaceThroughTemporary(const std::string& path, std::string_view head,
                                    std::string_view tail, bool page_must_exist,
                                    PageTimes* times, const std::string& temporary) {
  struct stat old {};
  bool exists = lstat(path.c_str(), &old) == 0;
  // errno is still lstat's here, as nothing runs between the two.
  if (!exists && (errno != ENOENT || page_must_exist)) {
    return errno == ENOENT ? "the file no longer exists" : ErrorText(errno);
  }
  if (exists) {
    if (std::string refusal = WriteRefusal(path, old); !refusal.empty()) return refusal;
  }
  std::string folder = FolderOfPath(path);
  if (std::string refusal = FolderWriteRefusal(folder); !refusal.empty()) return refusal;

  std::string temp = temporary;
  Descriptor fd;
  if (temp.empty()) {
    temp = folder == "." ? std::string(".ts2-XXXXXX") : JoinPath(folder, ".ts2-XXXXXX");
    // mkostemp writes the chosen letters into temp itself, which the rename and the unlink below
    // then use.
    fd = Descriptor(mkostemp(temp.data(), O_CLOEXEC));
  } else {
    // O_EXCL: a file that took the recorded name since is never written, nor later removed
    // as ours.
    fd = Descriptor(open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  }
  if (!fd.IsOpen()) return "cannot create a temporary file: " + ErrorText(errno);

  std::string error = WriteAll(fd.Get(), head);
  if (error.empty()) error = WriteAll(fd.Get(), tail);
  if (error.empty()) {
    if (exists) {
      // chown may fail for an ordinary user; the page then belongs to whoever runs the tool.
      if (fchown(fd.Get(), old.st_uid, old.st_gid) != 0) {
        (void)fchown(fd.Get(), static_cast<uid_t>(-1), old.st_gid);
      }
    }
    // The mode is set after the owner, because a change of owner can clear the set-user-ID and
    // set-group-ID bits. The mask drops the file type: 0100644 becomes 0644. Until here the file
    // has mode 0600 at most.
    if (fchmod(fd.Get(), exists ? (old.st_mode & 07777) : NewFileMode()) != 0) {
      error = ErrorText(errno);
    }
  }
  // The data must reach the disk before the rename, or a crash could leave the page's name on a
  // file without its bytes.
  if (error.empty() && fdatasync(fd.Get()) != 0) error = ErrorText(errno);
  struct stat written {};
  // Read after the last write and while the descriptor is open. A failure here does not fail the
  // replacement; times is then left untouched.
  const bool dated = error.empty() && fstat(fd.Get(), &written) == 0;
  // Closing can report a late write error, so it comes before the rename. An earlier error is the
  // one kept.
  if (const int err = fd.Close(); err != 0 && error.empty()) error = ErrorText(err);
  if (error.empty() && rename(temp.c_str(), path.c_str()) != 0) error = ErrorText(errno);
  if (!error.empty()) {
    unlink(temp.c_str());
    return "cannot write: " + error;
  }
  // A rename keeps the file's times: the page is dated as the temporary file was.
  if (times != nullptr && dated) {
    *times = {true, old.st_mtim.tv_sec, written.st_mtim.tv_sec, written.st_mtim.tv_nsec};
  }
  return {};
}

std::string ReplaceByRename(const std::string& path, std::string_view content,
                            const std::string& temporary) {
  return ReplaceThroughTemporary(path, content, {}, true, nullptr, temporary);
}

// Both names are resolved in dir, so moving the folder meanwhile does not send the write
// elsewhere. temporary must not be empty: no fresh name is chosen here.
std::string ReplaceInFolder(int dir, const std::string& name, const struct stat& old,
                            std::string_view head, std::string_view tail,
                            const std::string& temporary) {
  // O_EXCL: a file that took the recorded name since is never written, nor later removed as
  // ours.
  Descriptor fd(openat(dir, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       0600));
  if (!fd.IsOpen()) return "cannot create a temporary file: " + ErrorText(errno);
  std::string error = WriteAll(fd.Get(), head);
  if (error.empty()) error = WriteAll(fd.Get(), tail);
  if (error.empty()) {
    // chown may fail for an ordinary user; the page then belongs to whoever runs the tool.
    if (fchown(fd.Get(), old.st_uid, old.st_gid) != 0) {
      (void)fchown(fd.Get(), static_cast<uid_t>(-1), old.st_gid);
    }
    if (fchmod(fd.Get(), old.st_mode & 07777) != 0) error = ErrorText(errno);
  }
  if (error.empty() && fdatasync(fd.Get()) != 0) error = ErrorText(errno);
  if (const int err = fd.Close(); err != 0 && error.empty()) error = ErrorText(err);
  if (error.empty() && renameat(dir, temporary.c_str(), dir, name.c_str()) != 0) {
    error = ErrorText(errno);
  }
  if (!error.empty()) {
    unlinkat(dir, temporary.c_str(), 0);
    return "cannot write: " + error;
  }
  return {};
}

std::string WriteWholeFile(const std::string& path, std::string_view content) {
  // A missing file is made with NewFileMode; one that exists keeps its own mode.
  return ReplaceThroughTemporary(path, content, {}, false, nullptr, {});
}

}  // namespace ts2
