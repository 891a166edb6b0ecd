#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lists/index.h"
#include "lists/index_collect.h"
#include "lists/index_table.h"
#include "settings/prefs.h"

namespace ts2 {
namespace {

using Entry = std::pair<std::string, std::string>;  // label, link
using Entries = std::vector<Entry>;

enum Sources { kAnchors = 1, kKeywords = 2, kRegions = 4, kAll = 7 };

Entries ChainOf(const IndexTable& table) {
  Entries out;
  for (std::int64_t slot = table.Head; slot != -1;) {
    const IndexEntry& entry = table.Slots[static_cast<std::size_t>(slot)];
    out.emplace_back(entry.Label, entry.Link);
    slot = entry.Next;
  }
  return out;
}

Entries Collect(std::string_view page, int sources, std::string_view page_link) {
  Prefs prefs;
  prefs.IdxAnc = (sources & kAnchors) ? 1 : 0;
  prefs.IdxMet = (sources & kKeywords) ? 1 : 0;
  prefs.IdxIdx = (sources & kRegions) ? 1 : 0;
  IndexTable table;
  ResetIndex(table);
  CollectIndexOfText(prefs, table, page, page_link);
  return ChainOf(table);
}

struct CollectCase {
  const char* name;
  std::string_view page;
  int sources;
  Entries want;  // in label order
};

class CollectIndexTable : public ::testing::TestWithParam<CollectCase> {};

TEST_P(CollectIndexTable, GivesTheEntriesInLabelOrder) {
  const CollectCase& c = GetParam();
  EXPECT_EQ(Collect(c.page, c.sources, "sub/page.htm"), c.want);
}

const CollectCase kCollectCases[] = {
    // Named anchors.
    {"AnchorGivesItsTextLinkedToItsName", "x<A NAME=\"top\">Top</A>y", kAnchors,
     {{"Top", "sub/page.htm#top"}}},
    {"LowerCaseAnchorClosedByLowerCaseTag", "<p><a name=\"top\">Top</a></p>", kAnchors,
     {{"Top", "sub/page.htm#top"}}},
    {"TwoSpacesBetweenAAndNameGiveNothing", "<a  name=\"top\">Top</a>", kAnchors, {}},
    {"SpaceBeforeEqualsGivesNothing", "<a name =\"top\">Top</a>", kAnchors, {}},
    {"UnquotedNameLosesItsFirstCharacterAndSoDoesTheText", "<A NAME=top>Top</A>", kAnchors,
     {{"op", "sub/page.htm#op"}}},
    {"BackToBackAnchorsBothGiveEntries", "<A NAME=\"b\">Two</A><A NAME=\"a\">One</A>", kAnchors,
     {{"One", "sub/page.htm#a"}, {"Two", "sub/page.htm#b"}}},
    {"LowerCaseCloseRunsToALaterUpperCaseClose", "<a name=\"x\">Lower</a> more </A> rest",
     kAnchors, {{"Lower</a> more ", "sub/page.htm#x"}}},
    {"UpperCaseCloseIsTakenEvenAfterALowerCaseOne", "<A NAME=\"x\">one</a>two</A>", kAnchors,
     {{"one</a>two", "sub/page.htm#x"}}},
    {"AnchorWithEmptyTextGivesNothing", "<A NAME=\"e\"></A>", kAnchors, {}},
    {"AnchorWithoutClosingTagGivesNothing", "<A NAME=\"e\">text", kAnchors, {}},
    {"AnchorTextKeepsItsBreaksAndTags", "<A NAME=\"n\"> <B>two\r\nlines</B></A>", kAnchors,
     {{" <B>two\r\nlines</B>", "sub/page.htm#n"}}},
    {"OnlyHrefLinksGiveNothing", "<A HREF=\"a.htm\">a</A> <a href=\"b.htm\">b</a>", kAll, {}},
    {"AnchorTagAtTheVeryEndGivesNothing", "text<A NAME=\"", kAnchors, {}},

    // META keywords.
    {"LowerCaseMetaTagGivesTrimmedKeywords",
     "<meta name=\"keywords\" content=\"red, green ,blue,\">", kKeywords,
     {{"blue", "sub/page.htm"}, {"green", "sub/page.htm"}, {"red", "sub/page.htm"}}},
    {"TwoCommasInARowGiveAnEmptyLabel", "<META NAME=\"KEYWORDS\" CONTENT=\"a,,b\">", kKeywords,
     {{"", "sub/page.htm"}, {"a", "sub/page.htm"}, {"b", "sub/page.htm"}}},
    {"PieceOfSpacesGivesAnEmptyLabel", "<META NAME=\"KEYWORDS\" CONTENT=\"a,   ,b\">", kKeywords,
     {{"", "sub/page.htm"}, {"a", "sub/page.htm"}, {"b", "sub/page.htm"}}},
    {"EmptyContentGivesNothing", "<META NAME=\"KEYWORDS\" CONTENT=\"\">", kKeywords, {}},
    {"LeadingCommaGivesNoExtraPiece", "<META NAME=\"KEYWORDS\" CONTENT=\",a\">", kKeywords,
     {{"a", "sub/page.htm"}}},
    {"TabsAndBreaksAreNotTrimmed", "<META NAME=\"KEYWORDS\" CONTENT=\" \tx\r\n \">", kKeywords,
     {{"\tx\r\n", "sub/page.htm"}}},
    {"ValueEndsAtAnEarlierGreaterThan", "<META NAME=\"KEYWORDS\" CONTENT=\"a,b>c\">", kKeywords,
     {{"a", "sub/page.htm"}, {"b", "sub/page.htm"}}},
    {"EveryMetaTagOfThePageIsHandled",
     "<META NAME=\"KEYWORDS\" CONTENT=\"one\">\r\n<Meta Name=\"Keywords\" Content=\"two\">",
     kKeywords, {{"one", "sub/page.htm"}, {"two", "sub/page.htm"}}},
    {"TwoSpacesAfterMetaGiveNothing", "<META  NAME=\"KEYWORDS\" CONTENT=\"x\">", kKeywords, {}},
    {"SingleQuotesGiveNothing", "<META NAME='KEYWORDS' CONTENT='x'>", kKeywords, {}},
    {"OtherMetaNameGivesNothing", "<META NAME=\"DESCRIPTION\" CONTENT=\"x\">", kKeywords, {}},
    {"TagEndingRightAfterContentQuoteGivesNothing", "<META NAME=\"KEYWORDS\" CONTENT=\"",
     kKeywords, {}},

    // Index regions.
    {"RegionGivesItsTextUnchanged", "a<!-- Index --> Widgets <!-- /Index -->b", kRegions,
     {{" Widgets ", "sub/page.htm"}}},
    {"EmptyRegionGivesNothing", "<!-- Index --><!-- /Index -->", kRegions, {}},
    {"StartWithoutEndEndsTheScan",
     "<!-- Index -->b<!-- /Index --> <!-- Index -->c <!-- Index -->d<!-- /Index", kRegions,
     {{"b", "sub/page.htm"}}},
    {"MarkerInOtherCaseIsNoMarker", "<!-- index -->a<!-- /index --><!-- INDEX -->b<!-- /INDEX -->",
     kRegions, {}},
    {"EndInOtherCaseIsNoEnd", "<!-- Index -->a<!-- /index -->", kRegions, {}},
    {"StartMarkerInsideARegionIsPartOfItsText",
     "<!-- Index -->a<!-- Index -->b<!-- /Index -->", kRegions,
     {{"a<!-- Index -->b", "sub/page.htm"}}},
    {"RegionKeepsTagsAndBreaks", "<!-- Index --><B>x</B>\r\ny<!-- /Index -->", kRegions,
     {{"<B>x</B>\r\ny", "sub/page.htm"}}},
    {"EveryRegionOfThePageIsTaken", "<!-- Index -->z<!-- /Index --><!-- Index -->y<!-- /Index -->",
     kRegions, {{"y", "sub/page.htm"}, {"z", "sub/page.htm"}}},

    // The settings choose the sources; equal labels of one page: anchor, keyword, region.
    {"EqualLabelsOfOnePageStandAnchorKeywordRegion",
     "<!-- Index -->Same<!-- /Index --><META NAME=\"KEYWORDS\" CONTENT=\"Same\">"
     "<A NAME=\"s\">Same</A>",
     kAll, {{"Same", "sub/page.htm#s"}, {"Same", "sub/page.htm"}, {"Same", "sub/page.htm"}}},
    {"AnchorsOffGivesNoAnchor",
     "<A NAME=\"s\">a</A><!-- Index -->r<!-- /Index --><META NAME=\"KEYWORDS\" CONTENT=\"k\">",
     kKeywords | kRegions, {{"k", "sub/page.htm"}, {"r", "sub/page.htm"}}},
    {"KeywordsOffGivesNoKeyword",
     "<A NAME=\"s\">a</A><!-- Index -->r<!-- /Index --><META NAME=\"KEYWORDS\" CONTENT=\"k\">",
     kAnchors | kRegions, {{"a", "sub/page.htm#s"}, {"r", "sub/page.htm"}}},
    {"RegionsOffGivesNoRegion",
     "<A NAME=\"s\">a</A><!-- Index -->r<!-- /Index --><META NAME=\"KEYWORDS\" CONTENT=\"k\">",
     kAnchors | kKeywords, {{"a", "sub/page.htm#s"}, {"k", "sub/page.htm"}}},
};

INSTANTIATE_TEST_SUITE_P(Lists, CollectIndexTable, ::testing::ValuesIn(kCollectCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The slots hold the entries in the order added, so they show which source ran first.
TEST(CollectIndex, SourcesRunAnchorsThenKeywordsThenRegions) {
  Prefs prefs;
  prefs.IdxAnc = prefs.IdxMet = prefs.IdxIdx = 1;
  IndexTable table;
  CollectIndexOfText(prefs, table,
                     "<!-- Index -->R<!-- /Index --><META NAME=\"KEYWORDS\" CONTENT=\"K\">"
                     "<A NAME=\"a\">A</A>",
                     "p.htm");
  ASSERT_EQ(table.Count, 3);
  EXPECT_EQ(table.Slots[0].Label, "A");
  EXPECT_EQ(table.Slots[1].Label, "K");
  EXPECT_EQ(table.Slots[2].Label, "R");
}

// Positions count from 0 in the helpers; each case names the text and where it starts.
struct HelperCase {
  const char* name;
  std::string (*routine)(std::string_view, std::size_t);
  std::string_view text;
  std::size_t start;
  std::string_view want;
};

std::string AnchorNameOf(std::string_view text, std::size_t start) { return AnchorName(text, start); }
std::string AnchorTextOf(std::string_view text, std::size_t start) { return AnchorText(text, start); }
std::string ContentValueOf(std::string_view text, std::size_t start) {
  return ContentValue(text, start);
}

class IndexHelperTable : public ::testing::TestWithParam<HelperCase> {};

TEST_P(IndexHelperTable, GivesTheTextThatBeginsAtStart) {
  const HelperCase& c = GetParam();
  EXPECT_EQ(c.routine(c.text, c.start), c.want);
}

const HelperCase kHelperCases[] = {
    {"AnchorNameStopsAtQuote", AnchorNameOf, "<A NAME=\"top\">", 9, "top"},
    {"AnchorNameStopsAtGreaterThan", AnchorNameOf, "<A NAME=top>", 9, "op"},
    {"AnchorNameIsEmptyAtAQuote", AnchorNameOf, "<A NAME=\"\">", 9, ""},
    {"AnchorNameWithoutEndRunsToTheEndOfText", AnchorNameOf, "<A NAME=\"abc", 9, "abc"},
    {"AnchorNameBeyondTheTextIsEmpty", AnchorNameOf, "<A NAME=", 9, ""},
    {"AnchorTextUpToUpperCaseClose", AnchorTextOf, "Top</A>", 0, "Top"},
    {"AnchorTextPrefersALaterUpperCaseClose", AnchorTextOf, "a</a>b</A>", 0, "a</a>b"},
    {"AnchorTextFallsBackToLowerCaseClose", AnchorTextOf, "a</a>b", 0, "a"},
    {"AnchorTextLooksOnlyAfterStart", AnchorTextOf, "x</A>y</a>", 5, "y"},
    {"AnchorTextWithoutCloseIsEmpty", AnchorTextOf, "no close", 0, ""},
    {"ContentValueStopsAtQuote", ContentValueOf, "a, b\">", 0, "a, b"},
    {"ContentValueStopsAtTheNearerGreaterThan", ContentValueOf, "a>b\"", 0, "a"},
    {"ContentValueWithOnlyAQuoteStopsThere", ContentValueOf, "a, b\" rest", 0, "a, b"},
    {"ContentValueWithOnlyGreaterThanStopsThere", ContentValueOf, "a, b> rest", 0, "a, b"},
    {"ContentValueWithoutEndRunsToTheEndOfText", ContentValueOf, "a, b", 0, "a, b"},
};

INSTANTIATE_TEST_SUITE_P(Lists, IndexHelperTable, ::testing::ValuesIn(kHelperCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CollectIndex, ValueWithoutTerminatorRunsToTheEndOfThePage) {
  EXPECT_EQ(Collect("<META NAME=\"KEYWORDS\" CONTENT=\"x, y", kKeywords, "p.htm"),
            (Entries{{"x", "p.htm"}, {"y", "p.htm"}}));
}

struct TrimCase {
  const char* name;
  std::string_view text;
  std::string_view want;
};

class TrimSpacesTable : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimSpacesTable, RemovesOnlyOuterSpaces) {
  EXPECT_EQ(TrimSpaces(GetParam().text), GetParam().want);
}

const TrimCase kTrimCases[] = {
    {"BothEnds", "  a b  ", "a b"},
    {"OnlySpaces", "   ", ""},
    {"Empty", "", ""},
    {"TabsStay", "\t a \t", "\t a \t"},
    {"BreaksStay", " \r\na\r\n ", "\r\na\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Lists, TrimSpacesTable, ::testing::ValuesIn(kTrimCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CollectIndex, RegionTextIsBetweenTheMarkers) {
  std::string_view page = "ab<!-- Index -->text<!-- /Index -->";
  EXPECT_EQ(RegionText(page, 2, 20), "text");
  EXPECT_EQ(RegionText(page, 2, 16), "");
}

TEST(CollectIndex, IsAnchorAtIgnoresLetterCaseOnly) {
  EXPECT_TRUE(IsAnchorAt("x<a name=", 1));
  EXPECT_TRUE(IsAnchorAt("<A nAmE=\"", 0));
  EXPECT_FALSE(IsAnchorAt("<A NAME", 0));
  EXPECT_FALSE(IsAnchorAt("<A NAME:", 0));
  EXPECT_FALSE(IsAnchorAt("<A NAME=", 1));
}

}  // namespace
}  // namespace ts2
