/*
 * Recodes a find text between UTF-8 and Latin-1, with the well-formedness scan choosing the
 * direction; plain ASCII leaves before that scan, since it would pass as UTF-8.
 */
#include "text/encodings.h"

#include <algorithm>

#include "platform/utf8.h"

namespace ts2 {

bool IsValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8CharLength(text, at);
    // A zero length must end the scan here, or at would never advance.
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::optional<OtherEncoding> OtherEncodingOf(std::string_view text) {
  if (std::all_of(text.begin(), text.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::nullopt;
  }
  OtherEncoding other;
  if (IsValidUtf8(text)) {
    // Latin-1 writes U+0080 to U+00FF as one byte each: the two-byte forms led by C2 or C3.
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte < 0x80) {
        other.text.push_back(text[i]);
        continue;
      }
      if (byte != 0xC2 && byte != 0xC3) return std::nullopt;
      // Well-formed text has a continuation byte behind each lead byte, so this step stays inside
      // the text.
      const auto next = static_cast<unsigned char>(text[++i]);
      // C3 A9 gives C0 | 29 = E9.
      other.text.push_back(static_cast<char>(((byte & 0x03) << 6) | (next & 0x3F)));
    }
    return other;
  }
  other.is_utf8 = true;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      other.text.push_back(c);
    } else {
      // The reverse split: E9 gives C0 | 03 = C3, then 80 | 29 = A9.
      other.text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      other.text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return other;
}

}  // namespace ts2
