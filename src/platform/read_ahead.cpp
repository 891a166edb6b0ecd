/*
 * Keeps one page read ahead and gives its bytes away at most once, to a reader whose file status
 * matches the one seen at that read. An offer comes first, then perhaps a noted status, a question
 * for it, and the take. Each take clears the taken flags before it compares, so they describe the
 * latest attempt.
 */
#include "platform/read_ahead.h"

#include <utility>

namespace ts2 {
namespace {

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

PageAhead ReadAhead::Withdraw() {
  PageAhead page = std::move(offered_);
  // Moving from a struct leaves its bools as they were, so usable would stay true without this.
  offered_ = PageAhead();
  taken_clear_ = false;
  taken_surveyed_ = false;
  noted_ = false;
  page.usable = false;
  page.clear = false;
  page.surveyed = false;
  return page;
}

void ReadAhead::NoteStatus(const std::string& path, const struct stat& st) {
  noted_ = offered_.usable && offered_.path == path;
  noted_status_ = st;
}

bool ReadAhead::StatOffered(const std::string& path, struct stat& st) {
  if (!offered_.usable || offered_.path != path) return false;
  if (noted_) {
    // A note answers one question; the next goes to the file system.
    noted_ = false;
    st = noted_status_;
    return true;
  }
  return stat(path.c_str(), &st) == 0;
}

bool ReadAhead::TakeFor(const struct stat& st, std::string& out) {
  taken_clear_ = false;
  taken_surveyed_ = false;
  const struct stat& seen = offered_.seen;
  if (!offered_.usable || seen.st_dev != st.st_dev || seen.st_ino != st.st_ino ||
      seen.st_size != st.st_size || !SameTime(seen.st_mtim, st.st_mtim) ||
      !SameTime(seen.st_ctim, st.st_ctim)) {
    return false;
  }
  out.swap(offered_.bytes);
  offered_.bytes.clear();
  offered_.usable = false;
  taken_clear_ = offered_.clear;
  taken_surveyed_ = offered_.surveyed;
  if (taken_surveyed_) taken_notes_.swap(offered_.notes);
  return true;
}

}  // namespace ts2
