#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ts2 {

// Returns true if and only if the bytes of text from pos, letters upper-cased, equal pattern.
bool MatchesUpper(std::string_view text, std::size_t pos, std::string_view pattern);

// Returns the path below the site root (after its first root_len + 1 bytes) with "/" as the
// separator: "news/page.htm".
std::string PageLink(std::string_view path, std::int64_t root_len);

// Returns the path after its first root_len bytes with "/" as the separator, so it keeps the
// leading "/": "/news/page.htm".
std::string SitePath(std::string_view path, std::int64_t root_len);

// Returns path with every byte but letters, digits and - . _ ~ / percent-encoded, for an HREF.
std::string EncodeHref(std::string_view path);

// Returns EncodeHref(path) with each "%" encoded once more, for a path inside a query value.
std::string EncodeQueryPath(std::string_view path);

// Returns text with &, < and > written as entities, for a path shown as text.
std::string VisibleText(std::string_view text);

}  // namespace ts2
