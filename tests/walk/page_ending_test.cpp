#include "walk/page_ending.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ts2 {
namespace {

struct EndingCase {
  const char* name;
  std::string_view text;         // the new text, without its ending
  std::string_view read_ending;  // the breaks the page ended with when it was read
  std::string_view want;
};
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }


const EndingCase kEndingCases[] = {
    {"EveryBreakLfGivesLf", "a\nb\nc", "\r\n", "\n"},
    {"EveryBreakCrLfGivesCrLf", "a\r\nb\r\nc", "\n", "\r\n"},
    {"EveryBreakCrGivesCr", "a\rb\rc", "\n", "\r"},
    {"EveryBreakLfCrGivesLfCr", "a\n\rb\n\rc", "", "\n\r"},
    {"RunsOfOneKindGiveThatKind", "a\n\n\nb", "", "\n"},
    {"RunsOfCrLfPairsGiveCrLf", "a\r\n\r\nb", "", "\r\n"},
    {"LfAndCrLfAreMixed", "a\nb\r\nc", "\n", "\r\n"},
    {"CrAndLfAreMixed", "a\rb\nc", "\r", "\r\n"},
    // Pairs are taken from the left: LF CR, then a lone LF.
    {"LfCrLfIsTwoKinds", "a\n\r\nb", "\n\r", "\r\n"},
    // A lone CR, then a CR LF pair.
    {"CrCrLfIsTwoKinds", "a\r\r\nb", "\r", "\r\n"},
    {"LoneCrAfterPairsIsMixed", "a\r\nb\r", "", "\r\n"},
    {"BreakAtTheVeryStartCounts", "\nabc", "\r\n", "\n"},
    {"BreakAtTheVeryEndCounts", "abc\r", "\n", "\r"},
    {"NoBreakTakesTheReadLf", "abc", "\n", "\n"},
    {"NoBreakTakesTheReadRunOfLf", "abc", "\n\n\n", "\n"},
    {"NoBreakTakesTheReadCr", "abc", "\r", "\r"},
    {"NoBreakTakesTheReadCrLf", "abc", "\r\n", "\r\n"},
    {"NoBreakAndMixedReadEndingGivesCrLf", "abc", "\n\r\n", "\r\n"},
    {"NoBreakAnywhereGivesCrLf", "abc", "", "\r\n"},
    {"EmptyTextGivesCrLf", "", "", "\r\n"},
    {"OtherControlCharactersAreNoBreaks", "a\tb\fc\vd", "\n", "\n"},
};

class PageEndingTable : public ::testing::TestWithParam<EndingCase> {};

TEST_P(PageEndingTable, IsTheOneBreakTheTextUses) {
  const EndingCase& c = GetParam();
  EXPECT_EQ(PageEnding(c.text, c.read_ending), c.want);
}

INSTANTIATE_TEST_SUITE_P(Walk, PageEndingTable, ::testing::ValuesIn(kEndingCases),
                         [](const auto& row) { return std::string(row.param.name); });

// One kind of break throughout a long text, but for one break far on.
TEST(PageEnding, OneOtherBreakFarIntoTheTextMakesItMixed) {
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "line\n";
  EXPECT_EQ(PageEnding(text, ""), "\n");
  text.insert(text.size() - 3, "\r\n");
  EXPECT_EQ(PageEnding(text, "\n"), "\r\n");
}

}  // namespace
}  // namespace ts2
