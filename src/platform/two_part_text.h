#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>

// A text held in two parts, one followed by the other, as a page's new text comes (the text
// and its line break) and as its original lies (the text a job read and the breaks it took
// off): compared and cut without joining the parts, which may be pages of any size.
namespace ts2 {

// Returns true when a1 followed by a2 holds the same bytes as b1 followed by b2; the two wholes
// have the same length.
bool SameParts(std::string_view a1, std::string_view a2, std::string_view b1, std::string_view b2);

// Returns how many first bytes a (a1 followed by a2) and b (b1 followed by b2) share.
std::size_t SharedStart(std::string_view a1, std::string_view a2, std::string_view b1,
                        std::string_view b2);

// Calls each(from, to) for each longest stretch of positions, from 0, at which a (a1 followed
// by a2) and b (b1 followed by b2) hold different bytes, in order; the two wholes have the same
// length. Stops once each returns false.
void ForEachDifference(std::string_view a1, std::string_view a2, std::string_view b1,
                       std::string_view b2,
                       const std::function<bool(std::size_t, std::size_t)>& each);

// Returns the parts of a (a1 followed by a2) from position from on.
std::pair<std::string_view, std::string_view> PartsFrom(std::string_view a1, std::string_view a2,
                                                        std::size_t from);

// Returns the parts of a (a1 followed by a2) from position from on, at most length bytes.
std::pair<std::string_view, std::string_view> PartsOf(std::string_view a1, std::string_view a2,
                                                      std::size_t from, std::size_t length);

}  // namespace ts2
