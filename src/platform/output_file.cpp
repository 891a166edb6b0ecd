#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_system.h"
#include "platform/journal.h"
#include "platform/write_checks.h"

namespace ts2 {
namespace {
constexpr std::size_t kFlushSize = 1 << 16;

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind(kSeparator);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}
}  // namespace

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
}

std::string OutputFile::Open(const std::string& target) {
  if (fd_ >= 0) Close();
  target_ = target;
  error_.clear();
  buffer_.clear();
  struct stat st {};
  if (lstat(target.c_str(), &st) == 0) {
    if (std::string refusal = WriteRefusal(target, st); !refusal.empty()) {
      return refusal == "is a symbolic link; not rewritten" ? "is a symbolic link; not replaced"
                                                            : refusal;
    }
  } else if (errno != ENOENT) {
    return ErrorText(errno);
  }
  if (std::string refusal = FolderWriteRefusal(FolderOf(target)); !refusal.empty()) return refusal;
  if (JournalWriter* journal = ActiveJournal()) {
    if (std::string error = journal->NoteListPageOpen(target); !error.empty()) return error;
  }
  hasher_ = ContentHasher();
  fd_ = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd_ < 0) return "cannot create: " + ErrorText(errno);
  return {};
}

void OutputFile::Write(std::string_view text) {
  if (fd_ < 0 || !error_.empty()) return;
  buffer_.append(text);
  hasher_.Add(text);
  if (buffer_.size() >= kFlushSize) Flush();
}

void OutputFile::Flush() {
  std::string_view rest = buffer_;
  while (!rest.empty() && error_.empty()) {
    ssize_t n = write(fd_, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = "cannot write: " + ErrorText(errno);
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  buffer_.clear();
}

std::string OutputFile::Close() {
  if (fd_ < 0) return error_;
  Flush();
  if (close(fd_) != 0 && error_.empty()) error_ = "cannot write: " + ErrorText(errno);
  fd_ = -1;
  if (JournalWriter* journal = ActiveJournal(); journal != nullptr && error_.empty()) {
    journal->NoteListPageClosed(target_, hasher_.Length(), hasher_.Value());
  }
  return error_;
}

}  // namespace ts2
