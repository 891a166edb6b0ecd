#pragma once

#include <string>
#include <string_view>

namespace ts2 {

// Letter cases; as a target, kNotLetter means no change.
enum CaseCode : int { kNotLetter = 0, kUpperCase = 1, kLowerCase = 2 };

// Both are inline: the page scans call them once per byte.

// Returns 1 for "A".."Z", 2 for "a".."z", 0 for every other byte.
inline int LetterCase(char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code >= 'A' && code <= 'Z') return kUpperCase;
  if (code >= 'a' && code <= 'z') return kLowerCase;
  return kNotLetter;
}

// Returns c shifted by 32 towards target when the flags allow it (in a tag, outside quotes,
// and in the name or not NameOnly); case_code must be LetterCase(c).
inline char ShiftLetter(char c, int case_code, int target, int name_only, int in_tag,
                        int in_quote, int in_name) {
  if (in_tag != 1 || in_quote != 0 || (in_name != 1 && name_only != 0)) return c;
  if (case_code == kUpperCase && target == kLowerCase) return static_cast<char>(c + 32);
  if (case_code == kLowerCase && target == kUpperCase) return static_cast<char>(c - 32);
  return c;
}

// Returns text with its ASCII letters in upper (mode 1) or lower (mode 2) case, same length.
std::string ConvertCase(std::string_view text, int mode);

// Returns the typed text with its "|" codes expanded: |M a CR, |J a LF, |x gives x.
std::string ExpandSearchCodes(std::string_view typed);

}  // namespace ts2
