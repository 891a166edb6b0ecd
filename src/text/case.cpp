#include "text/case.h"

namespace ts2 {

std::string ConvertCase(std::string_view text, int mode) {
  std::string out(text);
  if (mode != kUpperCase && mode != kLowerCase) return out;
  // The same shift as ShiftLetter with every flag allowing it, written without branches so
  // that the compiler can work on many bytes at once.
  const unsigned char from = mode == kUpperCase ? 'a' : 'A';
  const int delta = mode == kUpperCase ? -32 : 32;
  for (char& c : out) {
    const auto code = static_cast<unsigned char>(c);
    const bool shifts = static_cast<unsigned char>(code - from) < 26;
    c = static_cast<char>(code + (shifts ? delta : 0));
  }
  return out;
}

std::string ExpandSearchCodes(std::string_view typed) {
  std::string out;
  out.reserve(typed.size());
  for (std::size_t i = 0; i < typed.size(); ++i) {
    if (typed[i] != '|') {
      out += typed[i];
      continue;
    }
    // A bar as the last character has no partner and gives nothing.
    if (++i == typed.size()) break;
    const char code = typed[i];
    if (code == 'M' || code == 'm') {
      out += '\r';
    } else if (code == 'J' || code == 'j') {
      out += '\n';
    } else {
      out += code;
    }
  }
  return out;
}

}  // namespace ts2
