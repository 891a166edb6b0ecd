#pragma once

#include <algorithm>
#include <string_view>

// Letter case of the 52 ASCII letters, by 32 in the character code: names and markup are 8-bit
// text in no known encoding, so every other byte, accented letters too, stays as it is.
namespace ts2 {

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Returns true if and only if a and b differ at most in the case of ASCII letters.
constexpr bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

}  // namespace ts2
