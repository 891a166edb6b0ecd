#include "preview/confusing_lines.h"

#include <cstdint>

namespace ts2 {
namespace {

// Marks: 0 kept, 1 left out, 2 left out only if its neighbours are too.
constexpr char kKept = 0;
constexpr char kOut = 1;
constexpr char kMaybe = 2;

// Marks each line of one version by how many lines of the other version equal it.
std::vector<char> MarkLines(const std::vector<std::int64_t>& lines,
                            const std::vector<std::int64_t>& other_counts) {
  std::vector<char> marks(lines.size(), kKept);
  // "Many" grows with the square root of the number of lines.
  std::size_t many = 5;
  for (std::size_t rest = lines.size() / 64; (rest >>= 2) > 0;) many *= 2;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::int64_t matches = other_counts[static_cast<std::size_t>(lines[i])];
    if (matches == 0) {
      marks[i] = kOut;
    } else if (static_cast<std::size_t>(matches) > many) {
      marks[i] = kMaybe;
    }
  }
  return marks;
}

// Settles the provisional marks of the run of marked lines that starts at start with a line
// left out for sure, and returns the index of the run's last line.
std::size_t SettleRun(std::vector<char>& marks, std::size_t start) {
  const std::size_t size = marks.size();
  std::size_t end = start;
  std::int64_t provisional = 0;
  for (; end < size && marks[end] != kKept; ++end) {
    if (marks[end] == kMaybe) ++provisional;
  }
  // A run ends with a line left out for sure.
  while (end > start && marks[end - 1] == kMaybe) {
    marks[--end] = kKept;
    --provisional;
  }
  const auto length = static_cast<std::int64_t>(end - start);
  auto mark = [&](std::int64_t offset) -> char& { return marks[start + static_cast<std::size_t>(offset)]; };
  if (provisional * 4 > length) {
    // Mostly common lines: keep them all.
    for (std::int64_t j = length; j > 0;) {
      if (mark(--j) == kMaybe) mark(j) = kKept;
    }
    return start + static_cast<std::size_t>(length) - 1;
  }
  // A stretch of `minimum` or more common lines in a row is kept; minimum grows with the
  // square root of the run's length.
  std::int64_t minimum = 1;
  for (std::int64_t rest = length >> 2; 0 < (rest >>= 2);) minimum <<= 1;
  ++minimum;
  for (std::int64_t j = 0, consecutive = 0; j < length; ++j) {
    if (mark(j) != kMaybe) {
      consecutive = 0;
    } else if (minimum == ++consecutive) {
      j -= consecutive;  // back to the stretch's start, to keep all of it
    } else if (minimum < consecutive) {
      mark(j) = kKept;
    }
  }
  // Common lines at the run's two ends are kept, up to three sure lines in a row or the first
  // sure line at least eight lines in.
  for (std::int64_t j = 0, consecutive = 0; j < length; ++j) {
    if (j >= 8 && mark(j) == kOut) break;
    if (mark(j) == kMaybe) {
      consecutive = 0;
      mark(j) = kKept;
    } else if (mark(j) == kKept) {
      consecutive = 0;
    } else {
      ++consecutive;
    }
    if (consecutive == 3) break;
  }
  const std::int64_t last = length - 1;
  for (std::int64_t j = 0, consecutive = 0; j < length; ++j) {
    if (j >= 8 && mark(last - j) == kOut) break;
    if (mark(last - j) == kMaybe) {
      consecutive = 0;
      mark(last - j) = kKept;
    } else if (mark(last - j) == kKept) {
      consecutive = 0;
    } else {
      ++consecutive;
    }
    if (consecutive == 3) break;
  }
  return start + static_cast<std::size_t>(last);
}

void SettleMarks(std::vector<char>& marks) {
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if (marks[i] == kMaybe) {
      // Not inside a run that starts with a sure line.
      marks[i] = kKept;
    } else if (marks[i] == kOut) {
      i = SettleRun(marks, i);
    }
  }
}

std::vector<std::int64_t> CountClasses(const std::vector<std::int64_t>& lines, std::int64_t count) {
  std::vector<std::int64_t> counts(static_cast<std::size_t>(count), 0);
  for (std::int64_t line : lines) ++counts[static_cast<std::size_t>(line)];
  return counts;
}

}  // namespace

ConfusingLines FindConfusingLines(const LineClasses& classes) {
  const std::vector<std::int64_t> old_counts = CountClasses(classes.old_classes, classes.count);
  const std::vector<std::int64_t> new_counts = CountClasses(classes.new_classes, classes.count);
  ConfusingLines lines{MarkLines(classes.old_classes, new_counts),
                       MarkLines(classes.new_classes, old_counts)};
  SettleMarks(lines.old_lines);
  SettleMarks(lines.new_lines);
  return lines;
}

}  // namespace ts2
