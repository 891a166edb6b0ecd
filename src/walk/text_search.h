#pragma once

#include <cstddef>
#include <string_view>

namespace ts2 {

// Returns the first position of needle in text at or after from, or npos; an empty needle is
// found at from itself while from is not beyond the end. The time stays linear in the text's
// length whatever the needle: where the quick search meets too many near matches, memmem,
// which is linear, takes over.
std::size_t FindText(std::string_view text, std::string_view needle, std::size_t from = 0);

}  // namespace ts2
