#include "text/encodings.h"

#include <algorithm>

namespace ts2 {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

bool IsValidUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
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
      return false;
    }
    if (size - i < length) return false;
    if (bytes[i + 1] < low || bytes[i + 1] > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if (!IsContinuation(bytes[i + k])) return false;
    }
    i += length;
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
      const auto next = static_cast<unsigned char>(text[++i]);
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
      other.text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      other.text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return other;
}

}  // namespace ts2
