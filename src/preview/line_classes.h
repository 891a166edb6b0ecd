#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace ts2 {

// Both versions' lines as numbers: two lines get the same number if and only if their bytes
// are equal, LF included, so a last line without its LF never equals a line with one.
struct LineClasses {
  std::vector<std::int64_t> old_classes;
  std::vector<std::int64_t> new_classes;
  std::int64_t count = 0;  // numbers run from 0 to count - 1
};

// Returns a hash of a line's bytes, the one the classes are found by.
std::uint64_t HashLine(std::string_view line);

// Returns the classes of old_lines and new_lines, numbered in order of first appearance.
LineClasses ClassifyLines(const std::vector<std::string_view>& old_lines,
                          const std::vector<std::string_view>& new_lines);

}  // namespace ts2
