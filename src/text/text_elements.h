#pragma once

#include <cstddef>
#include <string_view>

namespace ts2 {

// A browser reads the content of a script, style, title or textarea element, and of a CDATA
// section, as text and never as tags: the markup jobs pass over it.

inline constexpr std::string_view kCdataOpen = "<![CDATA[";
inline constexpr std::string_view kCdataClose = "]]>";

// Returns true if and only if text at position spells word (upper case), its letters in any
// case. Inline: the scans ask it at every "<".
inline bool SpellsAt(std::string_view text, std::size_t position, std::string_view word) {
  if (position > text.size() || text.size() - position < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    const char c = text[position + k];
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    if (upper != word[k]) return false;
  }
  return true;
}

// Returns the name (upper case) of the text element whose start tag's name begins at name in
// page, its letters in any case, or "" when the tag there is any other.
std::string_view NamedTextElementAt(std::string_view page, std::size_t name);

// The same, inline for the one test that the scans make at every tag: every text element's
// name begins with s or t.
inline std::string_view TextElementAt(std::string_view page, std::size_t name) {
  if (name >= page.size()) return {};
  const char first = static_cast<char>(page[name] | 0x20);
  if (first != 's' && first != 't') return {};
  return NamedTextElementAt(page, name);
}

// Returns the position of the "<" of the first end tag of element (as TextElementAt gives it)
// at or behind from, or npos when the page has none.
std::size_t EndTagOf(std::string_view page, std::size_t from, std::string_view element);

}  // namespace ts2
