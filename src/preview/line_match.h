#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace ts2 {

// One place where the versions differ: deleted lines of the old version from old_line on
// are replaced by inserted lines of the new version from new_line on. Lines count from 0.
struct LineChange {
  std::int64_t old_line = 0;
  std::int64_t deleted = 0;
  std::int64_t new_line = 0;
  std::int64_t inserted = 0;
};

// The lines of one version around its changes, lines [First(), End()) of the text: the lines
// the matching compared and up to its context around them. The text is not copied.
class LineWindow {
 public:
  LineWindow() = default;
  LineWindow(std::string_view text, std::int64_t first, std::vector<std::size_t> starts)
      : text_(text), first_(first), starts_(std::move(starts)) {}

  std::int64_t First() const { return first_; }
  std::int64_t End() const { return first_ + static_cast<std::int64_t>(starts_.size()) - 1; }
  // Returns line n with its LF; the last line of a text with no final LF comes without one.
  std::string_view Line(std::int64_t n) const {
    const auto at = static_cast<std::size_t>(n - first_);
    const std::size_t begin = starts_[at];
    const std::size_t end = std::min(starts_[at + 1], text_.size());
    return text_.substr(begin, end - begin);
  }

 private:
  std::string_view text_;
  std::int64_t first_ = 0;
  std::vector<std::size_t> starts_;  // one more than the lines: the end of the last one
};

struct LineMatch {
  LineWindow old_lines;
  LineWindow new_lines;
  std::vector<LineChange> changes;  // in page order; none when the texts are equal
};

// Returns the changes between the lines of old_text and new_text, lines split after each LF
// (a CR stays a byte of its line), exactly those GNU diff finds, with the windows holding at
// least `context` lines around each change. Only the middle between the equal prefix and
// suffix is split into lines and hashed. The matching then costs about the middle's length
// times the number of edits among the lines that both versions share; a line a job rewrote
// is most often one of a kind and left out before it, so most pages cost about their length.
LineMatch MatchLines(std::string_view old_text, std::string_view new_text, std::int64_t context);

struct LineClasses;

// Returns the changes between the compared lines that classes numbers, as MatchLines finds
// them; the first compared line is line first_line of both versions.
std::vector<LineChange> ChangesOfClasses(const LineClasses& classes, std::int64_t first_line);

}  // namespace ts2
