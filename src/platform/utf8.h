#pragma once

#include <cstddef>
#include <string_view>

// UTF-8 as the pages, the names and the typed texts may hold it, byte for byte.
namespace ts2 {

// Returns the length of the well-formed UTF-8 character that text holds at at: 1 for ASCII, 2
// to 4 for the rest, and 0 where the bytes there are none (a stray continuation byte, an
// overlong form, a surrogate, beyond U+10FFFF, or cut short by the text's end).
inline std::size_t Utf8CharLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // The bounds of the second byte rule out overlong forms, surrogates and what lies beyond
  // U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if (k == 1 ? next < low || next > high : (next & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace ts2
