#pragma once

#include <string>
#include <string_view>

namespace ts2 {

// Letter cases; as a target, kNotLetter means no change.
enum CaseCode : int { kNotLetter = 0, kUpperCase = 1, kLowerCase = 2 };

// Returns 1 for "A".."Z", 2 for "a".."z", 0 for every other byte.
int LetterCase(char c);

// Returns c shifted by 32 towards target when the flags allow it (in a tag, outside quotes,
// and in the name or not NameOnly); case_code must be LetterCase(c).
char ShiftLetter(char c, int case_code, int target, int name_only, int in_tag, int in_quote,
                 int in_name);

// Returns text with its ASCII letters in upper (mode 1) or lower (mode 2) case, same length.
std::string ConvertCase(std::string_view text, int mode);

// Returns the typed text with its "|" codes expanded: |M a CR, |J a LF, |x gives x.
std::string ExpandSearchCodes(std::string_view typed);

}  // namespace ts2
