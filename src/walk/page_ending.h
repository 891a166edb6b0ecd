#pragma once

#include <string_view>

namespace ts2 {

// Returns the line break that a page rewritten as text ends with: the one sequence that every
// line break of text is written as (LF, CR LF, CR or LF CR; a CR LF or LF CR pair is one
// break, taken from the left as the new line job takes them). When text holds no line break,
// read_ending decides the same way: the breaks that ended the page when it was read. CR LF
// when neither holds a break, or when the one that decides holds breaks of more than one kind.
std::string_view PageEnding(std::string_view text, std::string_view read_ending);

}  // namespace ts2
