#pragma once

#include <optional>
#include <string>
#include <string_view>

// UTF-8 and Latin-1 (ISO 8859-1), the two encodings a hand-written page is most likely in:
// enough to tell a find text typed in one from pages written in the other.
namespace ts2 {

// Returns true if and only if text is well-formed UTF-8 (no overlong form, no surrogate,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

// A find text as the other encoding writes it.
struct OtherEncoding {
  std::string text;
  bool is_utf8 = false;  // text is UTF-8, made from a find text taken as Latin-1
};

// Returns text as the other encoding writes the same characters: text that is well-formed
// UTF-8 in Latin-1, when every character it holds is one of Latin-1's; any other text, taken
// as Latin-1, in UTF-8. Nothing for text that is all ASCII, which both write alike, or for
// UTF-8 with a character beyond Latin-1.
std::optional<OtherEncoding> OtherEncodingOf(std::string_view text);

}  // namespace ts2
