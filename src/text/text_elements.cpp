/*
 * Matches a start tag's name against a fixed list of elements and, given the element found,
 * searches for its end tag, so that a scan can jump over the content between.
 */
#include "text/text_elements.h"

#include "text/case.h"

namespace ts2 {
namespace {

constexpr std::string_view kTextElements[] = {"SCRIPT", "STYLE", "TITLE", "TEXTAREA"};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Ends a tag name in a browser's reading.
bool EndsTagName(char c) { return IsSpace(c) || c == '/' || c == '>'; }

}  // namespace

std::string_view NamedTextElementAt(std::string_view page, std::size_t name) {
  std::size_t end = name;
  while (end < page.size() && LetterCase(page[end]) != kNotLetter) ++end;
  // A name cut off by the page's end still counts, but one such as "title2" does not.
  if (end < page.size() && !EndsTagName(page[end])) return {};
  for (std::string_view element : kTextElements) {
    if (end - name == element.size() && SpellsAt(page, name, element)) return element;
  }
  return {};
}

std::size_t EndTagOf(std::string_view page, std::size_t from, std::string_view element) {
  for (std::size_t at = page.find("</", from); at != std::string_view::npos;
       at = page.find("</", at + 1)) {
    // "</title" as the page's last characters is no end tag: a character must follow the name.
    const std::size_t behind = at + 2 + element.size();
    if (behind < page.size() && SpellsAt(page, at + 2, element) && EndsTagName(page[behind])) {
      return at;
    }
  }
  return std::string_view::npos;
}

}  // namespace ts2
