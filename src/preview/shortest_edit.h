#pragma once

#include <cstdint>
#include <vector>

namespace ts2 {

// Flags, per element of xs and of ys, true when the element is not part of the common
// subsequence that the edit script keeps.
struct EditFlags {
  std::vector<char> x_changed;
  std::vector<char> y_changed;
};

// Returns the edits between xs and ys by Myers' O(ND) method, splitting at the middle snake as
// GNU diff does, so that where several shortest scripts exist the same one comes out. Past a
// cost of max(4096, about twice the square root of the elements) a split gives up on being
// shortest and takes the diagonal that got furthest, which bounds the time on unrelated texts.
EditFlags ShortestEdit(const std::vector<std::int64_t>& xs, const std::vector<std::int64_t>& ys);
// The same for elements, and element counts, that fit in 32 bits, with half the memory.
EditFlags ShortestEdit(const std::vector<std::int32_t>& xs, const std::vector<std::int32_t>& ys);

}  // namespace ts2
