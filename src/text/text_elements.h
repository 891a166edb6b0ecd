#pragma once

#include <cstddef>
#include <string_view>

namespace ts2 {

// A browser reads the content of a script, style, title or textarea element, and of a CDATA
// section, as text and never as tags: the markup jobs pass over it.

inline constexpr std::string_view kCdataOpen = "<![CDATA[";
inline constexpr std::string_view kCdataClose = "]]>";

// Returns true if and only if text at position spells word (upper case), its letters in any case.
bool SpellsAt(std::string_view text, std::size_t position, std::string_view word);

// Returns the name (upper case) of the text element whose start tag's name begins at name in
// page, its letters in any case, or "" when the tag there is any other.
std::string_view TextElementAt(std::string_view page, std::size_t name);

// Returns the position of the "<" of the first end tag of element (as TextElementAt gives it)
// at or behind from, or npos when the page has none.
std::size_t EndTagOf(std::string_view page, std::size_t from, std::string_view element);

}  // namespace ts2
