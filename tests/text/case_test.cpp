/*
 * Pins down four text functions: telling ASCII letters apart, shifting one letter under tag and
 * quote conditions, changing the case of a whole text, and expanding the bar codes of a typed
 * search text. Each has a table of named rows run through a parameterized test. The shift test
 * takes the letter's class from LetterCase, so an error there can show in both tables; look at the
 * LetterCase results first.
 */
#include "text/case.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ts2 {
namespace {

struct LetterCaseCase {
  const char* name;
  char c;
  int want;
};
void PrintTo(const LetterCaseCase& c, std::ostream* os) { *os << c.name; }


// Both ends of each letter range are tried with their outer neighbours: @ and [ around A to Z,
// backtick and { around a to z. \xC1 is 'A' plus 128 (0x41 + 0x80) and would pass for a letter if
// its top bit were dropped.
constexpr LetterCaseCase kLetterCaseCases[] = {
    {"AtSignBeforeUpperRange", '@', kNotLetter},
    {"UpperA", 'A', kUpperCase},
    {"UpperZ", 'Z', kUpperCase},
    {"BracketAfterUpperRange", '[', kNotLetter},
    {"BacktickBeforeLowerRange", '`', kNotLetter},
    {"LowerA", 'a', kLowerCase},
    {"LowerZ", 'z', kLowerCase},
    {"BraceAfterLowerRange", '{', kNotLetter},
    {"Digit", '7', kNotLetter},
    {"AccentedUpperE", '\xC9', kNotLetter},
    {"AccentedLowerE", '\xE9', kNotLetter},
    {"ByteOfUpperAPlus128", '\xC1', kNotLetter},
    {"Nul", '\0', kNotLetter},
};

class LetterCaseTest : public ::testing::TestWithParam<LetterCaseCase> {};

TEST_P(LetterCaseTest, TellsOnlyTheAsciiLettersApart) {
  EXPECT_EQ(LetterCase(GetParam().c), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Case, LetterCaseTest, ::testing::ValuesIn(kLetterCaseCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The four flags stand in the order in which ShiftLetter takes them. They are all int, so a
// swapped pair would compile unnoticed.
struct ShiftCase {
  const char* name;
  char c;
  int target;
  int name_only;
  int in_tag;
  int in_quote;
  int in_name;
  char want;
};
void PrintTo(const ShiftCase& c, std::ostream* os) { *os << c.name; }


// A letter changes when it is in a tag, outside quotes, and either name_only is 0 or in_name is 1.
// The two OutsideName rows differ in name_only alone: with 1 the a stays, with 0 it becomes A.
constexpr ShiftCase kShiftCases[] = {
    {"UpperToLowerInTagName", 'A', kLowerCase, 1, 1, 0, 1, 'a'},
    {"LowerToUpperInTagName", 'z', kUpperCase, 1, 1, 0, 1, 'Z'},
    {"OutsideTagUnchanged", 'a', kUpperCase, 0, 0, 0, 1, 'a'},
    {"InQuoteUnchanged", 'a', kUpperCase, 0, 1, 1, 1, 'a'},
    {"OutsideNameWithNameOnlyUnchanged", 'a', kUpperCase, 1, 1, 0, 0, 'a'},
    {"OutsideNameWithoutNameOnlyShifted", 'a', kUpperCase, 0, 1, 0, 0, 'A'},
    {"SameCaseUnchanged", 'A', kUpperCase, 0, 1, 0, 1, 'A'},
    {"TargetZeroUnchanged", 'a', kNotLetter, 0, 1, 0, 1, 'a'},
    {"NonLetterUnchanged", '1', kUpperCase, 0, 1, 0, 1, '1'},
};

class ShiftLetterTest : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftLetterTest, ShiftsByThirtyTwoOnlyWhenTheFlagsAllow) {
  const ShiftCase& c = GetParam();
  EXPECT_EQ(ShiftLetter(c.c, LetterCase(c.c), c.target, c.name_only, c.in_tag, c.in_quote,
                        c.in_name),
            c.want);
}

INSTANTIATE_TEST_SUITE_P(Case, ShiftLetterTest, ::testing::ValuesIn(kShiftCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct ConvertCaseCase {
  const char* name;
  std::string_view text;
  int mode;
  std::string_view want;
};
void PrintTo(const ConvertCaseCase& c, std::ostream* os) { *os << c.name; }


// The last row states its length of 5, since a view built from the bare literal would stop at the
// NUL and hold three characters.
constexpr ConvertCaseCase kConvertCaseCases[] = {
    {"ToUpper", "a Href=x1;", kUpperCase, "A HREF=X1;"},
    {"ToLower", "ABC def", kLowerCase, "abc def"},
    {"AccentedLetterKeptInUpper", "\xE9t\xE9", kUpperCase, "\xE9T\xE9"},
    {"AccentedLetterKeptInLower", "\xC9T\xC9", kLowerCase, "\xC9t\xC9"},
    {"EmptyText", "", kUpperCase, ""},
    {"OtherModeLeavesText", "aB", 3, "aB"},
    {"ModeZeroLeavesText", "aB", 0, "aB"},
    {"LineBreaksAndNulKept", std::string_view("a\r\n\0b", 5), kUpperCase,
     std::string_view("A\r\n\0B", 5)},
};

class ConvertCaseTest : public ::testing::TestWithParam<ConvertCaseCase> {};

TEST_P(ConvertCaseTest, ChangesOnlyAsciiLettersAndKeepsTheLength) {
  const ConvertCaseCase& c = GetParam();
  EXPECT_EQ(ConvertCase(c.text, c.mode), c.want);
}

INSTANTIATE_TEST_SUITE_P(Case, ConvertCaseTest, ::testing::ValuesIn(kConvertCaseCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The last character differs from the rest, so a result that is cut short or loses its end cannot
// pass.
TEST(ConvertCase, HandlesTextsLongerThanThirtyTwoThousandCharacters) {
  std::string text(70000, 'q');
  text.back() = 'x';
  std::string want(70000, 'Q');
  want.back() = 'X';
  EXPECT_EQ(ConvertCase(text, kUpperCase), want);
}

struct ExpandCase {
  const char* name;
  std::string_view typed;
  std::string_view want;
};
void PrintTo(const ExpandCase& c, std::ostream* os) { *os << c.name; }


// A bar and the character behind it are consumed as a pair, from left to right. In "|||M" the
// first two bars give one bar and the remaining "|M" a carriage return. Expanding the result a
// second time would break "||M", whose output "|M" must stay as it is.
constexpr ExpandCase kExpandCases[] = {
    {"UpperMIsCarriageReturn", "end|Mstart", "end\rstart"},
    {"LowerCodesGiveCrAndLf", "|m|j", "\r\n"},
    {"CrLfTypedAsTwoCodes", "a|M|Jb", "a\r\nb"},
    {"TwoBarsGiveOneBar", "||", "|"},
    {"EscapedBarIsNotAnEscape", "||M", "|M"},
    {"OtherCharacterCopied", "|x", "x"},
    {"TrailingBarGivesNothing", "ab|", "ab"},
    {"LoneBarGivesEmpty", "|", ""},
    {"NoBarUnchanged", "plain text", "plain text"},
    {"ThreeBarsThenM", "|||M", "|\r"},
    {"EmptyText", "", ""},
    {"BarStar", "|*", "*"},
};

class ExpandSearchCodesTest : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandSearchCodesTest, ExpandsBarCodesInOneScan) {
  EXPECT_EQ(ExpandSearchCodes(GetParam().typed), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Case, ExpandSearchCodesTest, ::testing::ValuesIn(kExpandCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace ts2
