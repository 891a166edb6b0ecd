/*
 * Fixed pages are run through the index collectors, and the entries are compared with tables
 * written by hand. Most cases go through Collect, which turns source bits into settings, fills an
 * emptied table and reads it back along its chain in label order. A separate test reads the slots
 * instead, since they keep the order of adding. The helpers that trim spaces, cut out a region and
 * clean an anchor's label are also tested alone. Entries here are pairs of label and link, in that
 * order.
 */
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

// One bit for each source, so a case can join them with |; kAll is 1 + 2 + 4.
enum Sources { kAnchors = 1, kKeywords = 2, kRegions = 4, kAll = 7 };

// Starts at Head and follows Next until -1. A slot number tells when an entry was added and not
// where it sorts, so the chain is the one way to see the label order.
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
  // The three source settings are set on each call, so a case does not depend on their defaults.
  Prefs prefs;
  prefs.IdxAnc = (sources & kAnchors) ? 1 : 0;
  prefs.IdxMet = (sources & kKeywords) ? 1 : 0;
  prefs.IdxIdx = (sources & kRegions) ? 1 : 0;
  IndexTable table;
  // Empties the table first, so that the chain holds the entries of this one page.
  ResetIndex(table);
  CollectIndexOfText(prefs, table, page, page_link);
  return ChainOf(table);
}

// One page, the sources switched on for it and the entries wanted from it.
struct CollectCase {
  const char* name;
  std::string_view page;
  int sources;
  // Equal labels must stand in the order their sources run, because the whole list is compared in
  // sequence.
  Entries want;  // in label order
};
// GoogleTest finds this by the argument's type and prints the name in a failure, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const CollectCase& c, std::ostream* os) { *os << c.name; }


// Holds no state; it ties the rows to the test below.
class CollectIndexTable : public ::testing::TestWithParam<CollectCase> {};

TEST_P(CollectIndexTable, GivesTheEntriesInLabelOrder) {
  const CollectCase& c = GetParam();
  // The page link is the same for every row. Anchors add # and their name to it, while keywords
  // and regions use it as it is.
  EXPECT_EQ(Collect(c.page, c.sources, "sub/page.htm"), c.want);
}

// Three notions of white space meet here. An anchor's label has its runs collapsed to one space, a
// keyword loses only outer spaces, so a tab stays, and a region is kept to the byte. Empty results
// differ too: a,,b gives an empty keyword, but an anchor or a region without text gives no entry.
// In the row of equal labels the page has region, keyword and anchor in that order, yet anchor,
// keyword and region are wanted, so an equal label must go in behind those already there.
const CollectCase kCollectCases[] = {
    // Anchors.
    {"AnchorGivesItsTextLinkedToItsName", "x<A NAME=\"top\">Top</A>y", kAnchors,
     {{"Top", "sub/page.htm#top"}}},
    {"LowerCaseAnchorClosedByLowerCaseTag", "<p><a name=\"top\">Top</a></p>", kAnchors,
     {{"Top", "sub/page.htm#top"}}},
    {"SingleQuotedName", "<a name='fig21'>Figure 21</a>", kAnchors,
     {{"Figure 21", "sub/page.htm#fig21"}}},
    {"UnquotedName", "<A NAME=top>Top</A>", kAnchors, {{"Top", "sub/page.htm#top"}}},
    {"WhiteSpaceAroundTheEquals", "<a  name = \"top\"\t>Top</a >", kAnchors,
     {{"Top", "sub/page.htm#top"}}},
    {"AttributesOnSeveralLines", "<a\r\n class=\"x\"\r\n NaMe=top\r\n>Top</a>", kAnchors,
     {{"Top", "sub/page.htm#top"}}},
    {"IdWhenThereIsNoName", "<a id=\"accesscontrol\">Access control</a>", kAnchors,
     {{"Access control", "sub/page.htm#accesscontrol"}}},
    {"NameRatherThanIdAndOneEntryPerTag", "<a id=\"i\" name=\"n\">Both</a>", kAnchors,
     {{"Both", "sub/page.htm#n"}}},
    {"EmptyNameGivesWayToId", "<a name=\"\" id=\"i\">Id</a>", kAnchors,
     {{"Id", "sub/page.htm#i"}}},
    {"LinkWithAnIdIsAnAnchor", "<a href=\"#x\" id=\"back\">Back</a>", kAnchors,
     {{"Back", "sub/page.htm#back"}}},
    {"GreaterThanInAQuotedValueIsNoTagEnd", "<a title=\"a>b\" name=\"t\">T</a>", kAnchors,
     {{"T", "sub/page.htm#t"}}},
    {"LabelLosesTagsAndCollapsesWhiteSpace",
     "<A NAME=\"n\">\r\n  <B>two</B>\r\n\tlines <img src='a>b.gif'>here </A>", kAnchors,
     {{"two lines here", "sub/page.htm#n"}}},
    {"LabelLosesComments", "<a name=n>A<!-- b > c -->B</a>", kAnchors,
     {{"AB", "sub/page.htm#n"}}},
    {"LoneLessThanInALabelIsText", "<a name=n>a < b</a>", kAnchors,
     {{"a < b", "sub/page.htm#n"}}},
    {"EntitiesStayAsWritten", "<a name=n>More &amp; less</a>", kAnchors,
     {{"More &amp; less", "sub/page.htm#n"}}},
    {"LowerCaseCloseEndsTheLabelBeforeALaterUpperCaseOne", "<a name=\"x\">Lower</a> more </A>",
     kAnchors, {{"Lower", "sub/page.htm#x"}}},
    {"UpperCaseCloseEndsTheLabelToo", "<a name=\"x\">one</A>two</a>", kAnchors,
     {{"one", "sub/page.htm#x"}}},
    {"BackToBackAnchorsBothGiveEntries", "<A NAME=\"b\">Two</A><A NAME=\"a\">One</A>", kAnchors,
     {{"One", "sub/page.htm#a"}, {"Two", "sub/page.htm#b"}}},
    {"AnchorWithEmptyTextGivesNothing", "<a name='fig21'></a><p>Figure 21</p>", kAnchors, {}},
    {"AnchorOfOnlyTagsAndSpaceGivesNothing", "<a name=x> <img src=a.gif>\r\n</a>", kAnchors, {}},
    {"AnchorWithoutClosingTagGivesNothing", "<A NAME=\"e\">text", kAnchors, {}},
    {"AnchorThatTheNextAnchorMeetsGivesNothing", "<a name=a>one <a name=b>two</a>", kAnchors,
     {{"two", "sub/page.htm#b"}}},
    {"AnchorWithoutNameOrIdGivesNothing", "<a>plain</a><a class=x>c</a>", kAnchors, {}},
    {"OnlyHrefLinksGiveNothing", "<A HREF=\"a.htm\">a</A> <a href=\"b.htm\">b</a>", kAll, {}},
    {"IdsOfOtherElementsStayOut",
     "<section id=\"intro\"><h1>Intro<a class=\"headerlink\" href=\"#intro\">\xB6</a></h1>"
     "<span id=\"s\">S</span><abbr id=\"ab\">AB</abbr><area name=\"m\">",
     kAnchors, {}},
    {"NameInAnotherAttributesValueIsNoName", "<a title=\"name=x\">t</a>", kAnchors, {}},
    {"AnchorTagAtTheVeryEndGivesNothing", "text<A NAME=\"", kAnchors, {}},
    {"AnchorTagThatThePageEndsInGivesNothing", "<a name=x title=\"y>T</a><a name=z>Z</a>",
     kAnchors, {}},

    // META keywords.
    {"LowerCaseMetaTagGivesTrimmedKeywords",
     "<meta name=\"keywords\" content=\"red, green ,blue,\">", kKeywords,
     {{"blue", "sub/page.htm"}, {"green", "sub/page.htm"}, {"red", "sub/page.htm"}}},
    {"ContentBeforeName", "<meta content=\"a, b\" name=\"Keywords\">", kKeywords,
     {{"a", "sub/page.htm"}, {"b", "sub/page.htm"}}},
    {"SingleQuotesAndWhiteSpace", "<META\r\n NAME = 'KEYWORDS'\r\n CONTENT= 'x, y' />",
     kKeywords, {{"x", "sub/page.htm"}, {"y", "sub/page.htm"}}},
    {"UnquotedValues", "<meta name=keywords content=x,y>", kKeywords,
     {{"x", "sub/page.htm"}, {"y", "sub/page.htm"}}},
    {"GreaterThanInsideTheQuotedValueBelongsToIt", "<META NAME=\"KEYWORDS\" CONTENT=\"a,b>c\">",
     kKeywords, {{"a", "sub/page.htm"}, {"b>c", "sub/page.htm"}}},
    {"TwoCommasInARowGiveAnEmptyLabel", "<META NAME=\"KEYWORDS\" CONTENT=\"a,,b\">", kKeywords,
     {{"", "sub/page.htm"}, {"a", "sub/page.htm"}, {"b", "sub/page.htm"}}},
    {"PieceOfSpacesGivesAnEmptyLabel", "<META NAME=\"KEYWORDS\" CONTENT=\"a,   ,b\">", kKeywords,
     {{"", "sub/page.htm"}, {"a", "sub/page.htm"}, {"b", "sub/page.htm"}}},
    {"EmptyContentGivesNothing", "<META NAME=\"KEYWORDS\" CONTENT=\"\">", kKeywords, {}},
    {"MissingContentGivesNothing", "<META NAME=\"KEYWORDS\">", kKeywords, {}},
    {"LeadingCommaGivesNoExtraPiece", "<META NAME=\"KEYWORDS\" CONTENT=\",a\">", kKeywords,
     {{"a", "sub/page.htm"}}},
    {"TabsAndBreaksAreNotTrimmed", "<META NAME=\"KEYWORDS\" CONTENT=\" \tx\r\n \">", kKeywords,
     {{"\tx\r\n", "sub/page.htm"}}},
    {"EveryMetaTagOfThePageIsHandled",
     "<META NAME=\"KEYWORDS\" CONTENT=\"one\">\r\n<Meta Name=\"Keywords\" Content=\"two\">",
     kKeywords, {{"one", "sub/page.htm"}, {"two", "sub/page.htm"}}},
    {"OtherMetaNameGivesNothing",
     "<META NAME=\"DESCRIPTION\" CONTENT=\"x\"><meta http-equiv=keywords content=y>", kKeywords,
     {}},
    {"UnclosedValueGivesNothing", "<META NAME=\"KEYWORDS\" CONTENT=\"x, y", kKeywords, {}},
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

// The row names become test names, so a new row needs a name that is unique in the table and has
// no spaces or signs.
INSTANTIATE_TEST_SUITE_P(Lists, CollectIndexTable, ::testing::ValuesIn(kCollectCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The slots hold the entries in the order added, so they show which source ran first.
TEST(CollectIndex, SourcesRunAnchorsThenKeywordsThenRegions) {
  Prefs prefs;
  prefs.IdxAnc = prefs.IdxMet = prefs.IdxIdx = 1;
  IndexTable table;
  // The page holds the sources in the reverse of the order they run in, so a collector that took
  // entries as they stand in the page would put R first.
  CollectIndexOfText(prefs, table,
                     "<!-- Index -->R<!-- /Index --><META NAME=\"KEYWORDS\" CONTENT=\"K\">"
                     "<A NAME=\"a\">A</A>",
                     "p.htm");
  // An ASSERT, since the lines below index the slots and must not run when there are fewer than
  // three.
  ASSERT_EQ(table.Count, 3);
  EXPECT_EQ(table.Slots[0].Label, "A");
  EXPECT_EQ(table.Slots[1].Label, "K");
  EXPECT_EQ(table.Slots[2].Label, "R");
}

// A text and what is left of it after trimming.
struct TrimCase {
  const char* name;
  std::string_view text;
  std::string_view want;
};
// Prints the row's name in a failure, as for the collect cases.
void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.name; }


class TrimSpacesTable : public ::testing::TestWithParam<TrimCase> {};

// Calls the helper directly, without a page around it, so a failure here points at the trimming
// and not at the tag scan.
TEST_P(TrimSpacesTable, RemovesOnlyOuterSpaces) {
  EXPECT_EQ(TrimSpaces(GetParam().text), GetParam().want);
}

// The space is the only character removed. In the row BreaksStay the line breaks stand inside the
// outer spaces: the spaces go, the breaks stay and also end the trimming. Text of spaces alone
// becomes empty.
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
  // The start marker begins at 2 and is 14 long, so the text runs from 16 up to the end marker at
  // 20.
  std::string_view page = "ab<!-- Index -->text<!-- /Index -->";
  // The first number is where the start marker begins and not where the text does; the second is
  // where the end marker begins.
  EXPECT_EQ(RegionText(page, 2, 20), "text");
  // An end at 16 lies right behind the start marker, which is an empty region and must not give a
  // negative length.
  EXPECT_EQ(RegionText(page, 2, 16), "");
}

// The text between an anchor's tags, and the label it should give.
struct LabelCase {
  const char* name;
  std::string_view text;
  std::string_view want;
};
// Without this a failing row would be shown as raw bytes.
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }


// Ties the label rows to their test and has no members of its own.
class AnchorLabelTable : public ::testing::TestWithParam<LabelCase> {};

// Here the text is already cut out, so these rows test the cleaning apart from the search for the
// closing tag.
TEST_P(AnchorLabelTable, RemovesTagsAndCollapsesWhiteSpace) {
  EXPECT_EQ(AnchorLabel(GetParam().text), GetParam().want);
}

// A removed tag leaves no space, so Big</b>ger gives Bigger, and white space on both sides of one
// joins into a single space, as in a <br> b. In the row UnfinishedTagEndsTheLabel the quote is
// never closed, so the tag takes the rest of the text, and the space before it goes as outer white
// space, leaving "kept". A < before a space or a digit is text.
const LabelCase kLabelCases[] = {
    {"PlainTextStays", "Access control", "Access control"},
    {"OuterWhiteSpaceGoes", " \r\n\tx\f ", "x"},
    {"InnerRunsBecomeOneSpace", "a \r\n\t b", "a b"},
    {"TagsGoWithoutASpace", "<b>Big</b>ger", "Bigger"},
    {"SpaceAroundATagStaysOne", "a <br> b", "a b"},
    {"QuotedGreaterThanStaysInsideItsTag", "<img alt=\"a > b\" src=x>Pic", "Pic"},
    {"CommentGoesWhole", "a<!-- <b> -> c -->b", "ab"},
    {"DeclarationAndProcessingInstructionGo", "<!DOCTYPE html><?php x ?>t", "t"},
    {"LessThanBeforeSpaceOrDigitIsText", "1 < 2 <3", "1 < 2 <3"},
    {"UnfinishedTagEndsTheLabel", "kept <b class=\"x>lost", "kept"},
    {"OnlyTagsGiveNothing", "<img src=a.gif> <br/>", ""},
};

// The prefix may be shared with the other tables, because GoogleTest joins it with the fixture's
// name and the pair is what must be unique.
INSTANTIATE_TEST_SUITE_P(Lists, AnchorLabelTable, ::testing::ValuesIn(kLabelCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace ts2
