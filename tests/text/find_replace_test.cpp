#include "text/find_replace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "text/case.h"
#include "walk/page_io.h"
#include "walk/tool.h"

namespace ts2 {
namespace {

// Texts are given as typed into the Replace and With fields and prepared as Process does.
struct FindCase {
  const char* name;
  std::string_view page;
  std::string_view find;
  std::string_view with;
  std::int64_t case_sens;
  std::int64_t allow_wilds;
  std::string_view want;
};
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }


constexpr FindCase kLiteralCases[] = {
    {"CaseSensitiveReplacesOnlySameCase", "Cat cat CAT", "cat", "dog", 1, 0, "Cat dog CAT"},
    {"CaseInsensitiveReplacesEveryCase", "Cat cat CAT", "cat", "dog", 0, 0, "dog dog dog"},
    {"ReplacementKeepsItsOwnCase", "Cat cat CAT", "cat", "Dog", 0, 0, "Dog Dog Dog"},
    {"MatchAtLastCharacterIsNotTaken", "a>b>", ">", "]", 1, 0, "a]b>"},
    {"MatchAtLastCharacterIsNotTakenWithoutCase", "a>b>", ">", "]", 0, 0, "a]b>"},
    {"OnlyCharacterIsNotTaken", "a", "a", "b", 1, 0, "a"},
    {"MatchEndingAtLastCharacterIsTaken", "xab", "ab", "R", 1, 0, "xR"},
    {"MatchesDoNotOverlap", "aaaa", "aa", "b", 1, 0, "bb"},
    {"OddRunLeavesItsTail", "aaa", "aa", "b", 1, 0, "ba"},
    {"InsertedTextIsNotSearchedAgain", "xaxax", "a", "aa", 1, 0, "xaaxaax"},
    {"CodedLineBreakMatchesLineBreak", "a\r\nb\r\nc", "|M|J", "<br>", 1, 0, "a<br>b<br>c"},
    {"CodedCarriageReturnAloneMatchesOnlyIt", "a\r\nb\rc", "|M", "-", 1, 0, "a-\nb-c"},
    {"CodedReplacementInsertsLineBreaks", "a;b", ";", "|M|J", 1, 0, "a\r\nb"},
    {"EmptyReplacementDeletesEveryMatch", "a-b-c", "-", "", 1, 0, "abc"},
    {"NoMatchLeavesPage", "nothing here", "zzz", "y", 0, 0, "nothing here"},
    {"SameReplacementLeavesPage", "a cat b", "cat", "cat", 1, 0, "a cat b"},
    {"TextBetweenMatchesKeepsItsCase", "Hello World", "o w", "_", 0, 0, "Hell_orld"},
    {"OnlyAsciiLettersAreFolded", "\xE9t\xE9 x", "\xC9T\xC9", "R", 0, 0, "\xE9t\xE9 x"},
    {"AccentedLetterMatchesItself", "\xE9t\xE9 x", "\xE9T\xE9", "R", 0, 0, "R x"},
    {"StarIsOrdinaryWithoutWildcards", "a*b a1b", "a*b", "R", 1, 0, "R a1b"},
    {"LoneBarFindsNothing", "a|b", "|", "x", 1, 0, "a|b"},
    {"DoubleBarFindsOneBar", "a|b", "||", "x", 1, 0, "axb"},
    {"SelectorFourLeavesPage", "cat cat", "cat", "dog", 2, 1, "cat cat"},
    {"NegativeSelectorLeavesPage", "cat cat", "cat", "dog", 0, -1, "cat cat"},
};

constexpr FindCase kWildCases[] = {
    {"StarNeedsAtLeastOneCharacter", "ab", "a*b", "R", 1, 1, "ab"},
    {"StarCoversOneCharacter", "xaybz", "a*b", "R", 1, 1, "xRz"},
    {"StarCoversAttributes", "a<font size=2>b", "<font*>", "", 1, 1, "ab"},
    {"StarIsNonGreedyAndNeverEmpty", "x<b>y</b><b>z", "<b*>", "R", 1, 1, "xR<b>z"},
    {"LeadingStarStartsAtScanPosition", "11x22x3", "*x", "R", 1, 1, "RR3"},
    {"TrailingStarTakesOneCharacter", "abcd", "ab*", "R", 1, 1, "Rd"},
    {"TrailingStarNeedsAFollowingCharacter", "xab", "ab*", "R", 1, 1, "xab"},
    {"TrailingStarTakesThePagesLastCharacter", "xabc", "ab*", "R", 1, 1, "xR"},
    {"LoneStarTakesOneCharacterAtATime", "abc", "*", "x", 1, 1, "xxc"},
    {"SecondStarIsOrdinary", "a1b*c", "a*b*c", "R", 1, 1, "R"},
    {"SecondStarMustBeMatchedLiterally", "a1b2c", "a*b*c", "R", 1, 1, "a1b2c"},
    {"StarSpansLines", "<p\r\nclass=x>t", "<p*>", "<p>", 1, 1, "<p>t"},
    {"NoStarMatchesLiterally", "Cat cat a.b", "cat", "dog", 1, 1, "Cat dog a.b"},
    {"NoStarMatchesLiterallyWithoutCase", "Cat cat", "CAT", "dog", 0, 1, "dog dog"},
    {"NoStarKeepsLastCharacterRule", "a>b>", ">", "]", 1, 1, "a]b>"},
    {"CaseInsensitiveKeepsTextOutsideMatches", "<FONT Size=2>Hi</font>", "<font*>", "", 0, 1,
     "Hi</font>"},
    {"CaseSensitiveWildMissesOtherCase", "<FONT Size=2>Hi", "<font*>", "", 1, 1,
     "<FONT Size=2>Hi"},
    {"EscapedStarIsStillAWildcard", "xaybz", "a|*b", "R", 1, 1, "xRz"},
    {"LoneBarFindsNothing", "abc", "|", "x", 1, 1, "abc"},
    {"MatchBeginningAtLastCharacterIsNotTaken", "a", "*", "x", 1, 1, "a"},
};

class FindReplaceTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindReplaceTest, GivesThePageByteForByte) {
  const FindCase& c = GetParam();
  EXPECT_EQ(FindReplaceText(c.page, ExpandSearchCodes(c.find), ExpandSearchCodes(c.with),
                            c.case_sens, c.allow_wilds),
            c.want);
}

// The count that the summary shows is the number of replacements made, and counting alone
// finds as many.
TEST_P(FindReplaceTest, CountsTheMatchesItReplaces) {
  const FindCase& c = GetParam();
  const std::string find = ExpandSearchCodes(c.find);
  std::int64_t matches = -1;
  const std::string marked =
      FindReplaceText(c.page, find, "\x01", c.case_sens, c.allow_wilds, &matches);
  const auto marks = static_cast<std::int64_t>(std::count(marked.begin(), marked.end(), '\x01'));
  EXPECT_EQ(matches, marks);
  EXPECT_EQ(CountMatches(c.page, find, c.case_sens, c.allow_wilds), matches);
}

// What the readers' survey says of bytes: clear or not.
bool Clear(const PageSurvey& survey, std::string_view bytes) {
  std::string notes;
  return survey(bytes, notes);
}

// The readers' survey of a page, its bytes ending in line breaks as pages do, finds it clear
// exactly when the job would find no match in its text.
TEST_P(FindReplaceTest, SurveyFindsThePageClearExactlyWhenItHoldsNoMatch) {
  const FindCase& c = GetParam();
  Tool tool;
  tool.job.FindTxt = ExpandSearchCodes(c.find);
  tool.prefs.CaseSens = c.case_sens;
  tool.prefs.AllowWilds = c.allow_wilds;
  const PageSurvey survey = FindReplaceSurvey(tool);
  const std::string text(WithoutTrailingBreaks(c.page));
  const bool clear = CountMatches(text, tool.job.FindTxt, c.case_sens, c.allow_wilds) == 0;
  EXPECT_EQ(Clear(survey, text + "\r\n"), clear);
  EXPECT_EQ(Clear(survey, text), clear);
}

INSTANTIATE_TEST_SUITE_P(Literal, FindReplaceTest, ::testing::ValuesIn(kLiteralCases),
                         [](const auto& row) { return std::string(row.param.name); });
INSTANTIATE_TEST_SUITE_P(Wild, FindReplaceTest, ::testing::ValuesIn(kWildCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct WildMatchCase {
  const char* name;
  std::int64_t start;
  std::string_view text;
  std::string_view pattern;
  std::int64_t want_start;
  std::int64_t want_length;  // only when want_start is not 0
};
void PrintTo(const WildMatchCase& c, std::ostream* os) { *os << c.name; }


constexpr WildMatchCase kWildMatchCases[] = {
    {"StarCoversOneCharacter", 1, "xaybz", "a*b", 2, 3},
    {"AdjacentPartsDoNotMatch", 1, "ab", "a*b", 0, 0},
    {"LeadingStarBeginsAtStart", 4, "11x22x3", "*x", 4, 3},
    {"TrailingStarTakesOneCharacter", 1, "abcd", "ab*", 1, 3},
    {"TrailingStarAtPageEndHasNoCharacter", 1, "xab", "ab*", 0, 0},
    {"TrailingStarTakesLastCharacter", 1, "xabc", "ab*", 2, 3},
    {"LoneStar", 2, "abc", "*", 2, 1},
    {"SecondStarIsPartOfAfterPart", 1, "a1b*c", "a*b*c", 1, 5},
    {"AfterPartBeginsBehindStarsCharacter", 1, "x<b>y</b><b>z", "<b*>", 2, 8},
    {"AfterPartMissingBehindLaterBeforePart", 10, "x<b>y</b><b>z", "<b*>", 0, 0},
    {"BeforePartMissing", 1, "xyz", "a*b", 0, 0},
};

class WildMatchTest : public ::testing::TestWithParam<WildMatchCase> {};

TEST_P(WildMatchTest, FindsStartAndLengthOfTheNextMatch) {
  const WildMatchCase& c = GetParam();
  const std::int64_t start = WildMatchStart(c.start, c.text, c.pattern);
  EXPECT_EQ(start, c.want_start);
  if (start != 0) {
    EXPECT_EQ(WildMatchLength(start, c.text, c.pattern), c.want_length);
  }
}

INSTANTIATE_TEST_SUITE_P(Wild, WildMatchTest, ::testing::ValuesIn(kWildMatchCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FindReplace, EmptyPatternChangesNothingInEveryMode) {
  for (std::int64_t selector = 0; selector < 4; ++selector) {
    EXPECT_EQ(FindReplaceText("abc", "", "x", selector % 2, selector / 2), "abc") << selector;
  }
  EXPECT_EQ(ReplaceLiteral("abc", "abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceWild("abc", "abc", "", "x"), "abc");
}

TEST(FindReplace, CaseInsensitiveModesHandlePagesOfAnyLength) {
  const std::string filler(40000, 'q');
  const std::string page = filler + "End" + filler + "eND" + filler + "!";
  const std::string want = filler + "fin" + filler + "fin" + filler + "!";
  EXPECT_EQ(FindReplaceText(page, "END", "fin", 0, 0), want);
  EXPECT_EQ(FindReplaceText(page, "E*D", "fin", 0, 1), want);
}

// A match of the last character is not taken, and the survey looks at the page as the job
// reads it: without the line breaks that end it.
TEST(FindReplace, SurveyLooksAtThePageWithoutItsLastLineBreaks) {
  Tool tool;
  tool.job.FindTxt = "x";
  const PageSurvey survey = FindReplaceSurvey(tool);
  EXPECT_TRUE(Clear(survey, "abc x\r\n\r\n"));
  EXPECT_FALSE(Clear(survey, "abc xy\r\n"));
}

// A page that holds the find text only as the other encoding writes it is counted for the
// summary: it is not clear.
TEST(FindReplace, SurveyLooksForTheFindTextInTheOtherEncodingToo) {
  Tool tool;
  tool.job.FindTxt = "caf\xC3\xA9";
  tool.job.FindTxtOther = "caf\xE9";
  const PageSurvey survey = FindReplaceSurvey(tool);
  EXPECT_FALSE(Clear(survey, "un caf\xE9 noir\n"));
  EXPECT_FALSE(Clear(survey, "un caf\xC3\xA9 noir\n"));
  EXPECT_TRUE(Clear(survey, "un the noir\n"));
}

TEST(FindReplace, KeepsNulAndHighBytesOfThePage) {
  const std::string page("a\0b\xFF" "cat\xFF", 8);
  EXPECT_EQ(FindReplaceText(page, "CAT", "dog", 0, 0), std::string("a\0b\xFF" "dog\xFF", 8));
}

}  // namespace
}  // namespace ts2

namespace ts2 {
namespace {

// A case-insensitive search looks at a large page a part at a time: matches that straddle
// the parts, and wildcard matches that span several, come out as from a search of the whole
// page in upper case.
TEST(FindReplace, CaseInsensitiveMatchesAcrossTheWholeOfALargePage) {
  // Runs of twelve b in mixed case a few x apart: more than half of the places where a part
  // ends fall inside a run.
  std::mt19937 random(11);
  std::string page;
  while (page.size() < 3'500'000) {
    page.append(1 + random() % 10, random() % 2 == 0 ? 'x' : 'a');
    page.append("bBbBbBbBbBbB");
  }
  struct Case {
    std::string find;
    std::int64_t wilds;
  };
  for (const Case& c : {Case{"BBBBBBBBBBBB", 0}, Case{"xbb", 0}, Case{"bbbbbb*bbbbbA", 1},
                        Case{"Ab*x", 1}, Case{"*b", 1}}) {
    const std::string upper_page = ConvertCase(page, kUpperCase);
    const std::string upper_find = ConvertCase(c.find, kUpperCase);
    const std::string want = c.wilds == 0
                                 ? ReplaceLiteral(upper_page, page, upper_find, "<>")
                                 : ReplaceWild(upper_page, page, upper_find, "<>");
    // Compared as a whole: a failure names the pattern, not megabytes of text.
    EXPECT_TRUE(FindReplaceText(page, c.find, "<>", 0, c.wilds) == want) << c.find;
  }
}

}  // namespace
}  // namespace ts2
