#include "preview/line_match.h"

#include <algorithm>
#include <cstring>

#include "preview/confusing_lines.h"
#include "preview/identical_ends.h"
#include "preview/line_classes.h"
#include "preview/shift_boundaries.h"
#include "preview/shortest_edit.h"

namespace ts2 {
namespace {

// The offset after the LF that ends the line starting at begin, counting a final LF that a
// text without one is taken to have.
std::size_t NextLineStart(std::string_view text, std::size_t begin) {
  if (begin >= text.size()) return SizeWithFinalBreak(text);
  const void* found = std::memchr(text.data() + begin, '\n', text.size() - begin);
  if (found == nullptr) return text.size() + 1;
  return static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) + 1;
}

std::size_t PreviousLineStart(std::string_view text, std::size_t start) {
  std::size_t at = start - 1;  // the LF that ends the line before
  while (at != 0 && text[at - 1] != '\n') --at;
  return at;
}

// One version's window: `context` lines before the compared middle, the middle, and `context`
// lines after it, as far as the text has them.
struct Window {
  std::int64_t first = 0;
  std::vector<std::size_t> starts;
  std::size_t middle_begin = 0;  // index into starts
  std::size_t middle_end = 0;
};

Window MakeWindow(std::string_view text, std::int64_t prefix_lines, std::size_t prefix_end,
                  std::size_t suffix_begin, std::int64_t context) {
  Window window;
  std::vector<std::size_t> before;
  for (std::size_t at = prefix_end; at != 0 && static_cast<std::int64_t>(before.size()) < context;) {
    at = PreviousLineStart(text, at);
    before.push_back(at);
  }
  window.first = prefix_lines - static_cast<std::int64_t>(before.size());
  window.starts.assign(before.rbegin(), before.rend());
  window.middle_begin = window.starts.size();
  std::size_t at = prefix_end;
  for (; at < suffix_begin; at = NextLineStart(text, at)) window.starts.push_back(at);
  window.middle_end = window.starts.size();
  const std::size_t size = SizeWithFinalBreak(text);
  for (std::int64_t i = 0; i < context && at < size; ++i, at = NextLineStart(text, at)) {
    window.starts.push_back(at);
  }
  window.starts.push_back(at);
  return window;
}

std::vector<std::string_view> MiddleLines(std::string_view text, const Window& window) {
  std::vector<std::string_view> lines;
  lines.reserve(window.middle_end - window.middle_begin);
  for (std::size_t i = window.middle_begin; i < window.middle_end; ++i) {
    const std::size_t end = std::min(window.starts[i + 1], text.size());
    lines.push_back(text.substr(window.starts[i], end - window.starts[i]));
  }
  return lines;
}

// Flags the lines the matching leaves out, and returns the classes of the others.
template <typename T>
std::vector<T> KeepLines(const std::vector<std::int64_t>& classes, const std::vector<char>& left_out,
                         char* changed) {
  std::vector<T> kept;
  kept.reserve(static_cast<std::size_t>(std::count(left_out.begin(), left_out.end(), 0)));
  for (std::size_t i = 0; i < classes.size(); ++i) {
    if (left_out[i] != 0) {
      changed[i] = 1;
    } else {
      kept.push_back(static_cast<T>(classes[i]));
    }
  }
  return kept;
}

// Flags the lines that the edit changes: edited holds a flag for each line that left_out keeps,
// in order.
void FlagEdited(const std::vector<char>& edited, const std::vector<char>& left_out, char* changed) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < left_out.size(); ++i) {
    if (left_out[i] == 0 && edited[kept++] != 0) changed[i] = 1;
  }
}

// The shortest edit of the lines that the rare-line rule keeps, in 32-bit numbers when they fit.
template <typename T>
void FlagShortestEdit(const LineClasses& classes, const ConfusingLines& left_out, ChangeFlags& flags) {
  EditFlags edits;
  {
    const std::vector<T> old_kept = KeepLines<T>(classes.old_classes, left_out.old_lines, flags.Old());
    const std::vector<T> new_kept = KeepLines<T>(classes.new_classes, left_out.new_lines, flags.New());
    edits = ShortestEdit(old_kept, new_kept);
  }
  FlagEdited(edits.x_changed, left_out.old_lines, flags.Old());
  FlagEdited(edits.y_changed, left_out.new_lines, flags.New());
}

std::vector<LineChange> CollectChanges(const ChangeFlags& flags, std::int64_t first_line) {
  std::vector<LineChange> changes;
  const char* old_changed = flags.Old();
  const char* new_changed = flags.New();
  std::int64_t i0 = 0;
  std::int64_t i1 = 0;
  while (i0 < flags.OldCount() || i1 < flags.NewCount()) {
    if (old_changed[i0] != 0 || new_changed[i1] != 0) {
      const std::int64_t start0 = i0;
      const std::int64_t start1 = i1;
      while (old_changed[i0] != 0) ++i0;
      while (new_changed[i1] != 0) ++i1;
      changes.push_back({first_line + start0, i0 - start0, first_line + start1, i1 - start1});
    }
    ++i0;
    ++i1;
  }
  return changes;
}

// Flags the compared lines that change: those the rare-line rule leaves out, then those off
// the shortest edit of the rest; then slides the runs of flags to where they belong.
ChangeFlags FlagChangedLines(const LineClasses& classes) {
  ChangeFlags flags(static_cast<std::int64_t>(classes.old_classes.size()),
                    static_cast<std::int64_t>(classes.new_classes.size()));
  {
    const ConfusingLines left_out = FindConfusingLines(classes);
    constexpr std::int64_t kFits = std::int64_t{1} << 30;
    if (classes.count < kFits && flags.OldCount() + flags.NewCount() < kFits) {
      FlagShortestEdit<std::int32_t>(classes, left_out, flags);
    } else {
      FlagShortestEdit<std::int64_t>(classes, left_out, flags);
    }
  }
  ShiftBoundaries(flags, classes.old_classes, classes.new_classes);
  return flags;
}

}  // namespace

std::vector<LineChange> ChangesOfClasses(const LineClasses& classes, std::int64_t first_line) {
  return CollectChanges(FlagChangedLines(classes), first_line);
}

LineMatch MatchLines(std::string_view old_text, std::string_view new_text, std::int64_t context) {
  LineMatch match;
  if (old_text == new_text) return match;
  // The horizon is the context: a change may slide that far into the equal ends.
  const IdenticalEnds ends = FindIdenticalEnds(old_text, new_text, context);
  const auto prefix_lines = static_cast<std::int64_t>(
      std::count(old_text.begin(), old_text.begin() + static_cast<std::ptrdiff_t>(ends.prefix_end), '\n'));
  Window old_window = MakeWindow(old_text, prefix_lines, ends.prefix_end, ends.old_suffix_begin, context);
  Window new_window = MakeWindow(new_text, prefix_lines, ends.prefix_end, ends.new_suffix_begin, context);

  const ChangeFlags flags = FlagChangedLines(
      ClassifyLines(MiddleLines(old_text, old_window), MiddleLines(new_text, new_window)));
  match.changes = CollectChanges(flags, prefix_lines);
  match.old_lines = LineWindow(old_text, old_window.first, std::move(old_window.starts));
  match.new_lines = LineWindow(new_text, new_window.first, std::move(new_window.starts));
  return match;
}

}  // namespace ts2
