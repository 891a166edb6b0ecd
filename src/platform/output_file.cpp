/*
 * Writes a list page through a store, which journals the page before it is touched. Text is
 * buffered and hashed as it comes, then goes in blocks to the store's memory, over the old bytes
 * in place, or into an emptied file. The first error stops further writing and is what Close
 * reports. Only a page closed without error is noted as written, with its length and hash.
 */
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
  if (fd_.IsOpen() || kept_) Close();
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
  // This must come before the page is opened: O_TRUNC below would empty it before its old bytes
  // were journaled.
  if (std::string error = store.NoteListPageOpen(target); !error.empty()) return error;
  hasher_ = ContentHasher();
  written_ = 0;
  // A store that writes nothing takes the page's text itself; no file is made.
  kept_ = store.WritesNothing();
  if (kept_) return {};
  in_place_ = store.KeepsListPageAtHand();
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | (in_place_ ? 0 : O_TRUNC);
  std::string error;
  fd_ = store.OpenListPageToWrite(target, flags, error);
  if (!fd_.IsOpen()) return error;
  // Dated from its opening on, as an emptied page would be.
  if (in_place_) (void)futimens(fd_.Get(), nullptr);
  return {};
}

void OutputFile::Write(std::string_view text) {
  if ((!fd_.IsOpen() && !kept_) || !error_.empty()) return;
  buffer_.append(text);
  hasher_.Add(text);
  // The hash already covers text still waiting here, so it does not depend on how the flushes
  // fall.
  if (buffer_.size() >= kFlushSize) Flush();
}

void OutputFile::Flush() {
  if (error_.empty() && !buffer_.empty()) {
    if (kept_) {
      // Lookups see the page grow by the same steps as a page written to disk.
      if (std::string error = store_->KeepListPageText(target_, buffer_); !error.empty()) {
        error_ = error;
      } else {
        written_ += static_cast<std::int64_t>(buffer_.size());
        store_->NoteListPageLength(target_, written_);
      }
    } else if (std::string error = WriteAllAt(fd_.Get(), buffer_, static_cast<off_t>(written_));
        !error.empty()) {
      error_ = "cannot write: " + error;
    } else {
      written_ += static_cast<std::int64_t>(buffer_.size());
      // Noted only after the bytes are written, so lookups are never told of a length the page has
      // not reached.
      if (in_place_) store_->NoteListPageLength(target_, written_);
    }
  }
  // Emptied after a failure too; the text is dropped, since Write and Flush do nothing more once
  // error_ is set.
  buffer_.clear();
}

std::string OutputFile::Close() {
  if (kept_) {
    Flush();
    // Cleared so that a second Close records nothing and just returns error_.
    kept_ = false;
    if (error_.empty()) store_->NoteListPageClosed(target_, hasher_.Length(), hasher_.Value());
    return error_;
  }
  if (!fd_.IsOpen()) return error_;
  Flush();
  struct stat st {};
  // Without O_TRUNC the tail of a longer old page is still there: 70,000 bytes written over
  // 100,000 leave 30,000 to cut off. A page already of the right length is left alone.
  if (in_place_ && error_.empty() && (fstat(fd_.Get(), &st) != 0 || st.st_size != written_) &&
      ftruncate(fd_.Get(), static_cast<off_t>(written_)) != 0) {
    error_ = "cannot write: " + ErrorText(errno);
  }
  if (!error_.empty() && in_place_) {
    // Done while the descriptor is still open, as the store writes the old bytes back through it.
    const std::string restore = store_->RestoreListPage(target_, fd_.Get());
    error_ += restore.empty() ? "; the page was given back as it was"
                              : "; the page could not be given back (" + restore + ")";
  }
  // Closing can be the first to report a failed write, so its result is checked before the page is
  // noted as written.
  if (const int err = fd_.Close(); err != 0 && error_.empty()) {
    error_ = "cannot write: " + ErrorText(err);
  }
  if (error_.empty()) store_->NoteListPageClosed(target_, hasher_.Length(), hasher_.Value());
  return error_;
}

}  // namespace ts2
