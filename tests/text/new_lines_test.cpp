/*
 * Checks how page line breaks are classified and rewritten into one of four formats: CR, LF, CR LF
 * or LF CR. A table of byte strings drives the conversion test, one test per row. BreakKind, which
 * judges a single position, has its own cases, and a last test puts a break deep inside a long
 * page.
 */
#include "text/new_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace ts2 {
namespace {

struct BreakCase {
  const char* name;
  std::string_view page;
  int format;
  std::string_view want;
};
void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }


// Breaks pair up from left to right, and two equal characters never form a pair. So LF CR LF is
// the pair LF CR and then a lone LF, which gives two CR LF. The NUL row passes its length of 5,
// because a string_view made from a plain literal would end at the NUL.
constexpr BreakCase kBreakCases[] = {
    {"LoneCrToLf", "a\rb", kLoneLf, "a\nb"},
    {"CrLfToCr", "a\r\nb", kLoneCr, "a\rb"},
    {"LfCrToCrLf", "a\n\rb", kCrLf, "a\r\nb"},
    {"TwoLfsAreTwoBreaks", "a\n\nb", kCrLf, "a\r\n\r\nb"},
    {"CrCrLfIsLoneCrThenPair", "a\r\r\nb", kLoneLf, "a\n\nb"},
    {"LfCrLfIsPairThenLoneLf", "a\n\r\nb", kCrLf, "a\r\n\r\nb"},
    {"CrLfToLfCr", "a\r\nb", kLfCr, "a\n\rb"},
    {"CrLfAlreadyInFormat", "a\r\nb", kCrLf, "a\r\nb"},
    {"LfCrLfCrIsTwoPairs", "a\n\r\n\rb", kCrLf, "a\r\n\r\nb"},
    {"CrLfCrLfToLfCr", "a\r\n\r\nb", kLfCr, "a\n\r\n\rb"},
    {"LfCrAlreadyInFormat", "a\n\r\n\rb", kLfCr, "a\n\r\n\rb"},
    {"MixtureToLf", "1\r2\n3\r\n4\n\r5", kLoneLf, "1\n2\n3\n4\n5"},
    {"MixtureToCr", "1\r2\n3\r\n4\n\r5", kLoneCr, "1\r2\r3\r4\r5"},
    {"BreakAtPageStart", "\r\nab", kLoneLf, "\nab"},
    {"LoneCrAtPageEnd", "ab\r", kLoneLf, "ab\n"},
    {"PairAtPageEnd", "ab\n\r", kCrLf, "ab\r\n"},
    {"NoBreaks", "abc", kCrLf, "abc"},
    {"EmptyPage", "", kLoneLf, ""},
    {"NulIsNoBreak", std::string_view("a\0b\rc", 5), kLoneLf, std::string_view("a\0b\nc", 5)},
    {"FormatBelowRangeLeavesPage", "a\rb", -1, "a\rb"},
    {"FormatAboveRangeLeavesPage", "a\rb", 4, "a\rb"},
};

class ConvertBreaksTest : public ::testing::TestWithParam<BreakCase> {};

TEST_P(ConvertBreaksTest, GivesThePageByteForByte) {
  const BreakCase& c = GetParam();
  EXPECT_EQ(ConvertBreaks(c.page, c.format), c.want);
}

INSTANTIATE_TEST_SUITE_P(Breaks, ConvertBreaksTest, ::testing::ValuesIn(kBreakCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(BreakKind, TellsTheKindFromTheCharacterAndTheOneAfterIt) {
  struct Case {
    std::string_view text;
    std::int64_t position;
    int want;
  };
  // Positions count from 1, so 1 is the first character. Position 0 and positions behind the end
  // give kNoBreak, as does any position in empty text.
  constexpr Case kCases[] = {
      {"\rx", 1, kLoneCr},  {"\nx", 1, kLoneLf}, {"\r\n", 1, kCrLf},   {"\n\r", 1, kLfCr},
      {"\r\r", 1, kLoneCr}, {"\n\n", 1, kLoneLf}, {"x\r", 2, kLoneCr}, {"x\n", 2, kLoneLf},
      {"x\r", 1, kNoBreak}, {"x", 0, kNoBreak},   {"x", 2, kNoBreak},  {"", 1, kNoBreak},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(BreakKind(c.text, c.position), c.want) << c.position;
  }
}

TEST(ConvertBreaks, HandlesPagesOfAnyLength) {
  std::string page(40000, 'x');
  // The pair shrinks to one character, so 80002 bytes become 80001.
  page += "\r\n";
  page += std::string(40000, 'y');
  std::string want(40000, 'x');
  want += "\n";
  want += std::string(40000, 'y');
  EXPECT_EQ(ConvertBreaks(page, kLoneLf), want);
}

}  // namespace
}  // namespace ts2
