#include "text/case.h"

namespace ts2 {

int LetterCase(char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code >= 'A' && code <= 'Z') return kUpperCase;
  if (code >= 'a' && code <= 'z') return kLowerCase;
  return kNotLetter;
}

char ShiftLetter(char c, int case_code, int target, int name_only, int in_tag, int in_quote,
                 int in_name) {
  if (in_tag != 1 || in_quote != 0 || (in_name != 1 && name_only != 0)) return c;
  if (case_code == kUpperCase && target == kLowerCase) return static_cast<char>(c + 32);
  if (case_code == kLowerCase && target == kUpperCase) return static_cast<char>(c - 32);
  return c;
}

std::string ConvertCase(std::string_view text, int mode) {
  std::string out(text);
  if (mode != kUpperCase && mode != kLowerCase) return out;
  for (char& c : out) c = ShiftLetter(c, LetterCase(c), mode, 0, 1, 0, 1);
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
