#pragma once

#include <string>
#include <string_view>

namespace ts2 {

// Where the entries go in a list template: the first occurrence, exactly as written.
inline constexpr std::string_view kSplitMarker = "<!-- IndexHere -->";

// Returns the built-in template: 13 lines joined by CR LF, none after the last.
const std::string& BuiltInTemplate();

// A template cut at its first split marker: the head ends with the marker, the tail is the rest.
struct TemplateParts {
  std::string_view head;
  std::string_view tail;
};

// Returns list_template split after its first marker; without one, all of it is the head.
TemplateParts SplitTemplate(std::string_view list_template);

// Returns text when it holds the split marker, else the built-in template.
std::string TemplateOrBuiltIn(std::string text);

}  // namespace ts2
