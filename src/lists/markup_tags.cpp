/*
 * Reads tags straight from the page text by position, without building a tree. A caller finds a
 * "<", asks TagNamedAt or MarkupAt what begins there, and then gets the position after it from
 * ReadTagAttributes or SkipMarkup. kNone from those two means that the page ended inside the
 * markup. Attribute names and values are views into the page, so the page text must outlive them
 * and stay unchanged.
 */
#include "lists/markup_tags.h"

#include <cstring>

#include "lists/links.h"

namespace ts2 {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::size_t SkipSpace(std::string_view page, std::size_t i) {
  while (i < page.size() && IsHtmlSpace(page[i])) ++i;
  return i;
}

std::size_t Find(std::string_view page, char c, std::size_t from) {
  // Keeps the length passed to memchr from wrapping around when from is past the end.
  if (from >= page.size()) return kNone;
  const void* found = std::memchr(page.data() + from, c, page.size() - from);
  if (found == nullptr) return kNone;
  return static_cast<std::size_t>(static_cast<const char*>(found) - page.data());
}

}  // namespace

bool SameUpper(std::string_view text, std::string_view upper_name) {
  // The sizes must agree because MatchesUpper alone accepts a longer text: "NAMES" would pass for
  // "NAME".
  return text.size() == upper_name.size() && MatchesUpper(text, 0, upper_name);
}

bool TagNamedAt(std::string_view page, std::size_t pos, std::string_view upper_name,
                bool closing) {
  std::size_t i = pos + (closing ? 2 : 1);
  // The length test comes first, so that the reads at pos and pos + 1 stay inside the page.
  if (i + upper_name.size() > page.size() || page[pos] != '<') return false;
  if (closing && page[pos + 1] != '/') return false;
  // Called at every "<" of a page: compared here, the first letter mostly decides.
  for (const char wanted : upper_name) {
    const char c = page[i++];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c) != wanted) return false;
  }
  // The byte after the name decides, so "A" is not found at the start of an ABBR tag.
  return i == page.size() || IsHtmlSpace(page[i]) || page[i] == '/' || page[i] == '>';
}

std::size_t ReadTagAttributes(std::string_view page, std::size_t from,
                              std::vector<TagAttribute>* attributes) {
  // Lets a caller reuse one vector for many tags without mixing their attributes.
  if (attributes != nullptr) attributes->clear();
  std::size_t i = from;
  for (;;) {
    // Between attributes a "/" counts as white space, as a browser takes it.
    while (i < page.size() && (IsHtmlSpace(page[i]) || page[i] == '/')) ++i;
    if (i >= page.size()) return kNone;
    if (page[i] == '>') return i + 1;
    // A name runs to white space, "/", ">" or "="; an "=" at its start belongs to it.
    const std::size_t name_start = i++;
    // The first byte is already taken, whatever it is, so each round moves forward even at a stray
    // "=".
    while (i < page.size() && !IsHtmlSpace(page[i]) && page[i] != '/' && page[i] != '>' &&
           page[i] != '=') {
      ++i;
    }
    TagAttribute attribute{page.substr(name_start, i - name_start), {}};
    // Looked up in a separate position: in "NAME = x" the "=" is found past the space, while in
    // "NAME ID=x" NAME stays without a value and i remains just after it.
    const std::size_t after_name = SkipSpace(page, i);
    if (after_name < page.size() && page[after_name] == '=') {
      i = SkipSpace(page, after_name + 1);
      if (i >= page.size()) return kNone;
      if (page[i] == '"' || page[i] == '\'') {
        // Only the same kind of quote ends the value, so "it's > 2" in double quotes is read
        // whole. A quote that is never closed runs to the end of the page.
        const std::size_t close = Find(page, page[i], i + 1);
        if (close == kNone) return kNone;
        attribute.value = page.substr(i + 1, close - i - 1);
        i = close + 1;
      } else {
        // Unlike a name, an unquoted value does not stop at "/", so HREF=a/b.htm keeps its whole
        // path.
        const std::size_t value_start = i;
        while (i < page.size() && !IsHtmlSpace(page[i]) && page[i] != '>') ++i;
        attribute.value = page.substr(value_start, i - value_start);
      }
    }
    if (attributes != nullptr) attributes->push_back(attribute);
  }
}

std::optional<std::string_view> AttributeValue(const std::vector<TagAttribute>& attributes,
                                               std::string_view upper_name) {
  for (const TagAttribute& attribute : attributes) {
    // With a repeated attribute the first one wins. An attribute without "=" returns an empty
    // value, which differs from the nullopt of a missing one.
    if (SameUpper(attribute.name, upper_name)) return attribute.value;
  }
  return std::nullopt;
}

bool MarkupAt(std::string_view page, std::size_t pos) {
  // A "<" as the last byte of the page has nothing after it and counts as text.
  if (pos + 1 >= page.size()) return false;
  const char next = page[pos + 1];
  return IsLetter(next) || next == '/' || next == '!' || next == '?';
}

std::size_t SkipMarkup(std::string_view page, std::size_t pos) {
  // Tested before the general "<!" case, which would end a comment at the first ">" inside it.
  if (page.substr(pos, 4) == "<!--") {
    const std::size_t end = page.find("-->", pos + 4);
    return end == kNone ? kNone : end + 3;
  }
  if (page.substr(pos, 2) == "<!" || page.substr(pos, 2) == "<?") {
    const std::size_t end = Find(page, '>', pos + 2);
    return end == kNone ? kNone : end + 1;
  }
  // The tag's own name, then its attributes; they are not kept.
  std::size_t i = pos + 1;
  // Without this step the loop below would stop at the slash, and a closing tag's name would be
  // read as an attribute.
  if (i < page.size() && page[i] == '/') ++i;
  while (i < page.size() && !IsHtmlSpace(page[i]) && page[i] != '/' && page[i] != '>') ++i;
  return ReadTagAttributes(page, i, nullptr);
}

}  // namespace ts2
