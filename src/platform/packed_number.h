#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Numbers written in as few bytes as they need: seven bits a byte, the high bit set on all but
// the last. Tables that hold many small numbers (distances, lengths) take a byte or two for
// each instead of eight.
namespace ts2 {

inline void PutPackedNumber(std::string& out, std::uint64_t number) {
  while (number >= 0x80) {
    out += static_cast<char>(0x80 | (number & 0x7F));
    number >>= 7;
  }
  out += static_cast<char>(number);
}

// Reads the number that starts at in[at] and moves at past it; in holds it whole.
inline std::uint64_t TakePackedNumber(std::string_view in, std::size_t& at) {
  std::uint64_t number = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(in[at++]);
    number |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return number;
  }
}

}  // namespace ts2
