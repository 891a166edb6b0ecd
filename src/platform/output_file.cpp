#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error_text.h"
#include "platform/file_system.h"
#include "platform/write_checks.h"

namespace ts2 {
namespace {
constexpr std::size_t kFlushSize = 1 << 16;
}  // namespace

OutputFile::~OutputFile() = default;

std::string OutputFile::Open(PageStore& store, const std::string& target) {
  if (fd_.IsOpen()) Close();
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
  if (std::string refusal = FolderWriteRefusal(FolderOfPath(target)); !refusal.empty()) {
    return refusal;
  }
  store_ = &store;
  if (std::string error = store.NoteListPageOpen(target); !error.empty()) return error;
  hasher_ = ContentHasher();
  fd_ = Descriptor(
      open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
  if (!fd_.IsOpen()) return "cannot create: " + ErrorText(errno);
  return {};
}

void OutputFile::Write(std::string_view text) {
  if (!fd_.IsOpen() || !error_.empty()) return;
  buffer_.append(text);
  hasher_.Add(text);
  if (buffer_.size() >= kFlushSize) Flush();
}

void OutputFile::Flush() {
  if (error_.empty()) {
    if (std::string error = WriteAll(fd_.Get(), buffer_); !error.empty()) {
      error_ = "cannot write: " + error;
    }
  }
  buffer_.clear();
}

std::string OutputFile::Close() {
  if (!fd_.IsOpen()) return error_;
  Flush();
  if (const int err = fd_.Close(); err != 0 && error_.empty()) {
    error_ = "cannot write: " + ErrorText(err);
  }
  if (error_.empty()) store_->NoteListPageClosed(target_, hasher_.Length(), hasher_.Value());
  return error_;
}

}  // namespace ts2
