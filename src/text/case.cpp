#include "text/case.h"

namespace ts2 {
int LetterCase(char) { return 0; }
char ShiftLetter(char c, int, int, int, int, int, int) { return c; }
std::string ConvertCase(std::string_view text, int) { return std::string(text); }
std::string ExpandSearchCodes(std::string_view typed) { return std::string(typed); }

}  // namespace ts2
