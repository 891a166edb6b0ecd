#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ts2::testing {

// Returns the hunks that WriteLargePageDiff writes for the two texts, the old one read `piece`
// bytes at a time, without the two header lines; "equal" when it found the texts equal.
std::string LargePageHunks(std::string_view old_text, std::string_view new_text,
                           std::int64_t piece);

}  // namespace ts2::testing
