#pragma once

#include <string>
#include <string_view>

namespace ts2 {

// Returns text with its character references decoded as a browser decodes an attribute value:
// &amp; &lt; &gt; &quot; &apos;, the Latin-1 names (&nbsp; to &yuml;) and numeric references
// (&#38; &#x26;, the ";" optional). Pages are 8-bit, so a reference below 256 gives that byte
// and one above gives its UTF-8 bytes. Any other "&" stays as it is.
std::string DecodeCharacterReferences(std::string_view text);

// Decodes the one character reference whose "&" is at text[at], as DecodeCharacterReferences
// does, appending its bytes to out. Returns the length it took, or 0 when no reference starts
// there (out is then as it was).
std::size_t DecodeCharacterReference(std::string_view text, std::size_t at, std::string& out);

// Returns text with every %XX (two hex digits, any case) turned into its byte; any other "%"
// stays as it is.
std::string PercentDecode(std::string_view text);

// Where a link leads, worked out from its text alone.
enum class TargetKind {
  kNotLocal,   // a scheme (http:, mailto:, javascript:, ...) or another host (//host)
  kOutOfSite,  // "../" climbs above the site folder
  kInSite,
};

struct LinkTarget {
  TargetKind kind = TargetKind::kNotLocal;
  // The file or folder below the site folder, its names percent-decoded and joined with "/";
  // "" is the site folder itself.
  std::string path;
  bool names_folder = false;  // written with a "/" at its end, or ending in "." or "..": a folder
  bool no_such_name = false;  // a decoded name holds "/" or a NUL byte, which no file name can
  bool has_fragment = false;
  std::string fragment;  // the text after "#", still percent-encoded
};

// Where the relative links of a page start from: the page itself, or what its first
// <base href> names.
struct LinkBase {
  TargetKind kind = TargetKind::kInSite;  // of the base itself
  std::string folder;    // the folder relative paths start from, below the site folder
  std::string document;  // what a link of only "#fragment" or "?query" names
  bool document_is_folder = false;
};

// Returns the base of the page at page_path (below the site folder, with "/").
LinkBase PageBase(std::string_view page_path);

// Returns the base that a <base href> of text (character references decoded) makes of the
// page's own base.
LinkBase BaseOf(std::string_view text, const LinkBase& page);

// Resolves a link's text (character references decoded) against base, as a browser would:
// tabs and line breaks inside are dropped, "\" is "/", the #fragment and then the ?query are
// cut off, a path starting with "/" is taken from the site folder, each name is
// percent-decoded, "." and ".." (also encoded) are resolved, and an empty path names the base
// document.
LinkTarget ResolveLink(std::string_view text, const LinkBase& base);

}  // namespace ts2
