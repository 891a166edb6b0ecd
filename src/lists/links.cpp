/*
 * Turns file paths into the link and display text of the list pages. PageLink and SitePath cut off
 * the root and switch the separators to "/"; the encoders then prepare that result for the place
 * where it is written. MatchesUpper stands apart and serves the tag reader. No function here keeps
 * state.
 */
#include "lists/links.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/file_system.h"

namespace ts2 {
namespace {

bool KeptInHref(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

std::string PathAfter(std::string_view path, std::size_t skip) {
  // A start past the end makes substr throw, so a path shorter than skip is cut to an empty text
  // instead.
  std::string rest(path.substr(std::min(skip, path.size())));
  std::replace(rest.begin(), rest.end(), kSeparator, '/');
  return rest;
}

std::size_t ToSize(std::int64_t value) { return value < 0 ? 0 : static_cast<std::size_t>(value); }

}  // namespace


bool MatchesUpper(std::string_view text, std::size_t pos, std::string_view pattern) {
  // The first test keeps the subtraction from wrapping around when pos lies past the end.
  if (pos > text.size() || text.size() - pos < pattern.size()) return false;
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    if (AsciiUpper(text[pos + k]) != pattern[k]) return false;
  }
  return true;
}

std::string PageLink(std::string_view path, std::int64_t root_len) {
  // The extra byte is the separator after the root: with root_len 5, "/site/news/a.htm" gives
  // "news/a.htm", while SitePath gives "/news/a.htm".
  return PathAfter(path, ToSize(root_len) + 1);
}

std::string SitePath(std::string_view path, std::int64_t root_len) {
  return PathAfter(path, ToSize(root_len));
}

std::string EncodeHref(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    // A plain char may be negative, and its shifted value would then index outside kHex. As
    // unsigned, byte 195 gives "%C3".
    auto byte = static_cast<unsigned char>(c);
    if (KeptInHref(byte)) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::string EncodeQueryPath(std::string_view path) {
  // A space becomes "%20" and then "%2520", so decoding the query value once still leaves an
  // encoded path.
  std::string once = EncodeHref(path);
  std::string out;
  out.reserve(once.size());
  for (char c : once) {
    out += c;
    if (c == '%') out += "25";
  }
  return out;
}

std::string VisibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace ts2
