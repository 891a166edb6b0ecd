#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// Reading tags of hand-written pages as a browser reads them: names in any letter case,
// attribute values in double quotes, single quotes or none, white space around the "=".
namespace ts2 {

// One attribute of a tag: its name as written, and its value without quotes (empty for an
// attribute written without "=").
struct TagAttribute {
  std::string_view name;
  std::string_view value;
};

// Returns true if and only if c is HTML white space: space, tab, LF, FF or CR.
inline bool IsHtmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Returns true if and only if a tag whose name, upper-cased, is upper_name begins at pos: "<"
// (or "</" when closing), the name in any letter case, then white space, "/", ">" or the end.
bool TagNamedAt(std::string_view page, std::size_t pos, std::string_view upper_name,
                bool closing = false);

// Reads the attributes of a tag from from, the first position after its name, up to the ">"
// that ends the tag; a ">" inside a quoted value does not end it. Returns the position after
// that ">", or npos when the page ends first. attributes, when given, gets the tag's
// attributes in order.
std::size_t ReadTagAttributes(std::string_view page, std::size_t from,
                              std::vector<TagAttribute>* attributes);

// Returns true if and only if text, letters upper-cased, is upper_name.
bool SameUpper(std::string_view text, std::string_view upper_name);

// Returns the value of the first attribute whose name, upper-cased, is upper_name.
std::optional<std::string_view> AttributeValue(const std::vector<TagAttribute>& attributes,
                                               std::string_view upper_name);

// Returns the position after the markup that begins with the "<" at pos: a comment up to its
// "-->", any other tag up to the ">" that ends it as ReadTagAttributes reads it; npos when the
// page ends first.
std::size_t SkipMarkup(std::string_view page, std::size_t pos);

// Returns true if and only if the "<" at pos begins markup: a letter, "/", "!" or "?" follows
// it. Any other "<" is text.
bool MarkupAt(std::string_view page, std::size_t pos);

}  // namespace ts2
