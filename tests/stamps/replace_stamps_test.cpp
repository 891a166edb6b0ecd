/*
 * Feeds small pages to ReplaceStamps and compares the whole page that comes back, so text outside
 * the stamps is checked as well as the text inside. A table covers single marker shapes, and
 * separate tests cover the order of value requests, long pages and random mixes of marker pieces.
 * FakeValue stands in for real sizes and dates, so no test here touches the disk. StampPairFits
 * and StampRegionText are then tested directly on the two positions that decide a pair: where the
 * marker end " -->" starts and where the closing marker starts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "stamps/stamps.h"

namespace ts2 {
namespace {

// The not-found result of a search, passed as a position in the fit cases below.
constexpr std::size_t kNone = std::string_view::npos;

// Every argument shows as "=" + argument, except "empty", which shows nothing.
std::string FakeValue(std::string_view argument) {
  // An empty value has to clear the region: "old" between the markers goes and both markers stay.
  if (argument == "empty") return {};
  // The equals sign makes the value differ from the argument, so a region showing "=a" is
  // recognisably current for the argument "a".
  return "=" + std::string(argument);
}

// One row of the table. The name becomes part of the test's name, so it must be unique and hold
// just letters, digits and underscores.
struct ReplaceCase {
  const char* name;
  std::string_view stamp;
  std::string_view page;
  std::string_view want;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReplaceCase. Failures then show the row's name instead of a dump of the struct's bytes.
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }


// A region may hold 0 to 26 characters, counted from the marker end to the first closing marker
// after the opening. In the Near case, opening a has 1 + 19 + 3 = 23 characters before the
// closing, so it takes the closing and swallows opening b. In the Far case the dots push that past
// 26, so a is kept and b gets its own turn. After a replacement the closing name and the next four
// characters are copied and the search resumes behind them, which is why an opening that begins
// within those four is missed.
constexpr ReplaceCase kReplaceCases[] = {
    {"PageWithoutMarkersIsKept", "FileSize", "<p>plain page</p>", "<p>plain page</p>"},
    {"EmptyRegionIsFilled", "FileSize", "<!-- FileSize:a --><!-- /FileSize -->",
     "<!-- FileSize:a -->=a<!-- /FileSize -->"},
    {"OldRegionIsReplaced", "FileSize", "x <!-- FileSize:a -->12 Kbytes<!-- /FileSize --> y",
     "x <!-- FileSize:a -->=a<!-- /FileSize --> y"},
    {"RegionOf26CharactersIsUpdated", "FileSize",
     "<!-- FileSize:a -->abcdefghijklmnopqrstuvwxyz<!-- /FileSize -->",
     "<!-- FileSize:a -->=a<!-- /FileSize -->"},
    {"RegionOf27CharactersIsKept", "FileSize",
     "<!-- FileSize:a -->abcdefghijklmnopqrstuvwxyz0<!-- /FileSize -->",
     "<!-- FileSize:a -->abcdefghijklmnopqrstuvwxyz0<!-- /FileSize -->"},
    {"CurrentRegionIsKept", "FileSize", "<!-- FileSize:a -->=a<!-- /FileSize -->",
     "<!-- FileSize:a -->=a<!-- /FileSize -->"},
    {"NameInOtherLetterCaseIsNoStamp", "FileSize", "<!-- filesize:a -->old<!-- /filesize -->",
     "<!-- filesize:a -->old<!-- /filesize -->"},
    {"OpeningNameInOtherLetterCaseIsNoStamp", "FileSize", "<!-- FILESIZE:a -->old<!-- /FileSize -->",
     "<!-- FILESIZE:a -->old<!-- /FileSize -->"},
    {"OpeningWithoutBlankAfterCommentIsNoStamp", "FileSize", "<!--FileSize:a -->old<!-- /FileSize -->",
     "<!--FileSize:a -->old<!-- /FileSize -->"},
    {"OpeningWithTwoBlanksIsNoStamp", "FileSize", "<!--  FileSize:a -->old<!-- /FileSize -->",
     "<!--  FileSize:a -->old<!-- /FileSize -->"},
    {"BlankBeforeColonIsNoStamp", "FileSize", "<!-- FileSize :a -->old<!-- /FileSize -->",
     "<!-- FileSize :a -->old<!-- /FileSize -->"},
    {"ClosingWithoutBlankBeforeSlashIsNoClosing", "FileSize", "<!-- FileSize:a -->old<!--/FileSize -->",
     "<!-- FileSize:a -->old<!--/FileSize -->"},
    {"ClosingNameInOtherLetterCaseIsNoClosing", "FileSize", "<!-- FileSize:a -->old<!-- /filesize -->",
     "<!-- FileSize:a -->old<!-- /filesize -->"},
    {"SeveralPairsAreEachHandled", "FileSize",
     "x<!-- FileSize:a -->1<!-- /FileSize -->y<!-- FileSize:b -->2<!-- /FileSize -->z",
     "x<!-- FileSize:a -->=a<!-- /FileSize -->y<!-- FileSize:b -->=b<!-- /FileSize -->z"},
    {"AdjacentPairsAreEachHandled", "FileSize",
     "<!-- FileSize:a --><!-- /FileSize --><!-- FileSize:b --><!-- /FileSize -->",
     "<!-- FileSize:a -->=a<!-- /FileSize --><!-- FileSize:b -->=b<!-- /FileSize -->"},
    {"CurrentPairBesideOldPair", "FileSize",
     "<!-- FileSize:a -->=a<!-- /FileSize --> <!-- FileSize:b -->old<!-- /FileSize -->",
     "<!-- FileSize:a -->=a<!-- /FileSize --> <!-- FileSize:b -->=b<!-- /FileSize -->"},
    {"OnlyClosingNameIsTestedAndNextFourCopied", "FileSize",
     "<!-- FileSize:a -->old<!-- /FileSizeXYZW rest", "<!-- FileSize:a -->=a<!-- /FileSizeXYZW rest"},
    {"ClosingAtEndOfPageIsCopiedAsFarAsItGoes", "FileSize", "<!-- FileSize:a -->old<!-- /FileSize",
     "<!-- FileSize:a -->=a<!-- /FileSize"},
    {"ClosingWithTwoCharactersLeft", "FileSize", "<!-- FileSize:a -->old<!-- /FileSize -",
     "<!-- FileSize:a -->=a<!-- /FileSize -"},
    {"SizeWalkLeavesDateStamps", "FileSize", "<!-- FileUpdate:a -->old<!-- /FileUpdate -->",
     "<!-- FileUpdate:a -->old<!-- /FileUpdate -->"},
    {"DateWalkLeavesSizeStamps", "FileUpdate", "<!-- FileSize:a -->old<!-- /FileSize -->",
     "<!-- FileSize:a -->old<!-- /FileSize -->"},
    {"SizeWalkOnMixedPage", "FileSize",
     "<!-- FileUpdate:a -->old<!-- /FileUpdate --><!-- FileSize:b -->old<!-- /FileSize -->",
     "<!-- FileUpdate:a -->old<!-- /FileUpdate --><!-- FileSize:b -->=b<!-- /FileSize -->"},
    {"DateWalkOnMixedPage", "FileUpdate",
     "<!-- FileUpdate:a -->old<!-- /FileUpdate --><!-- FileSize:b -->old<!-- /FileSize -->",
     "<!-- FileUpdate:a -->=a<!-- /FileUpdate --><!-- FileSize:b -->old<!-- /FileSize -->"},
    {"ArgumentKeepsBlanksAndQuotes", "FileSize", "<!-- FileSize: \"x y\" --><!-- /FileSize -->",
     "<!-- FileSize: \"x y\" -->= \"x y\"<!-- /FileSize -->"},
    {"EmptyArgument", "FileSize", "<!-- FileSize: -->old<!-- /FileSize -->",
     "<!-- FileSize: -->=<!-- /FileSize -->"},
    {"ArgumentMayHoldArrowWithoutBlank", "FileSize", "<!-- FileSize:a-->b -->old<!-- /FileSize -->",
     "<!-- FileSize:a-->b -->=a-->b<!-- /FileSize -->"},
    {"RegionMayHoldMarkerEnd", "FileSize", "<!-- FileSize:a --> x -->old<!-- /FileSize -->",
     "<!-- FileSize:a -->=a<!-- /FileSize -->"},
    {"EmptyValueEmptiesRegion", "FileSize", "<!-- FileSize:empty -->old<!-- /FileSize -->",
     "<!-- FileSize:empty --><!-- /FileSize -->"},
    {"OpeningWithoutMarkerEndIsKept", "FileSize", "<!-- FileSize:a<!-- /FileSize",
     "<!-- FileSize:a<!-- /FileSize"},
    {"OpeningAtEndOfPageIsKept", "FileSize", "text <!-- FileSize:", "text <!-- FileSize:"},
    {"OpeningWithoutClosingIsKept", "FileSize", "<!-- FileSize:a -->old", "<!-- FileSize:a -->old"},
    {"ClosingBeforeMarkerEndFailsTheGuard", "FileSize", "<!-- FileSize:a--><!-- /FileSize -->tail",
     "<!-- FileSize:a--><!-- /FileSize -->tail"},
    {"ClosingBeforeMarkerEndThenGoodPair", "FileSize",
     "<!-- FileSize:a--><!-- /FileSize --> <!-- FileSize:b -->old<!-- /FileSize -->",
     "<!-- FileSize:a--><!-- /FileSize --> <!-- FileSize:b -->=b<!-- /FileSize -->"},
    {"FarOpeningWithoutClosingThenPair", "FileSize",
     "<!-- FileSize:a --> .............................. <!-- FileSize:b -->old<!-- /FileSize -->",
     "<!-- FileSize:a --> .............................. <!-- FileSize:b -->=b<!-- /FileSize -->"},
    {"NearOpeningWithoutClosingTakesTheNextClosing", "FileSize",
     "<!-- FileSize:a --> <!-- FileSize:b -->old<!-- /FileSize -->",
     "<!-- FileSize:a -->=a<!-- /FileSize -->"},
    {"OpeningInsideRewrittenRegionIsSkipped", "FileSize",
     "<!-- FileSize:a --><!-- FileSize:b -->x<!-- /FileSize --> end",
     "<!-- FileSize:a -->=a<!-- /FileSize --> end"},
    {"OpeningInsideCopiedClosingIsSkipped", "FileSize",
     "<!-- FileSize:a -->old<!-- /FileSize<!-- FileSize:b -->old<!-- /FileSize -->",
     "<!-- FileSize:a -->=a<!-- /FileSize<!-- FileSize:b -->old<!-- /FileSize -->"},
};

// Adds nothing to the base class; it exists to give the table's tests a suite name.
class ReplaceStampsTable : public ::testing::TestWithParam<ReplaceCase> {};

// Compares the full page, so a lost or doubled character beside a stamp fails the row too.
TEST_P(ReplaceStampsTable, GivesPage) {
  const ReplaceCase& c = GetParam();
  EXPECT_EQ(ReplaceStamps(c.page, c.stamp, FakeValue), c.want);
}

// Names each test after its row instead of its index, so inserting a row does not rename the tests
// behind it.
INSTANTIATE_TEST_SUITE_P(Stamps, ReplaceStampsTable, ::testing::ValuesIn(kReplaceCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// The value function is called even for a region that already holds the right text, because the
// comparison needs the value first. Pairs that fail the length limit, or that carry the other
// name, cause no call.
TEST(ReplaceStamps, AsksForEveryFittingPairInTextOrderAlsoWhenCurrent) {
  std::vector<std::string> asked;
  auto recording = [&](std::string_view argument) {
    // Stores a copy, so the list does not depend on how long the viewed text lives.
    asked.emplace_back(argument);
    return FakeValue(argument);
  };
  std::string page =
      "<!-- FileSize:one -->=one<!-- /FileSize -->"          // current
      "<!-- FileSize:two -->old<!-- /FileSize -->"           // out of date
      "<!-- FileSize:bad -->abcdefghijklmnopqrstuvwxyz0<!-- /FileSize -->"  // 27: fails
      "<!-- FileUpdate:date -->x<!-- /FileUpdate -->"        // other name
      "<!-- FileSize:three --><!-- /FileSize -->";
  // The returned page is dropped, since the table covers it; what counts here is the list of
  // calls.
  ReplaceStamps(page, "FileSize", recording);
  EXPECT_EQ(asked, (std::vector<std::string>{"one", "two", "three"}));
}

// Opening b starts inside the region of a, which is 19 + 1 = 20 characters long and therefore
// fits. The region is replaced as a whole, so b must not cost a lookup.
TEST(ReplaceStamps, SkippedOpeningIsNotAskedFor) {
  std::vector<std::string> asked;
  auto recording = [&](std::string_view argument) {
    asked.emplace_back(argument);
    return FakeValue(argument);
  };
  ReplaceStamps("<!-- FileSize:a --><!-- FileSize:b -->x<!-- /FileSize -->", "FileSize", recording);
  EXPECT_EQ(asked, (std::vector<std::string>{"a"}));
}

// The opening starts at 40,000, above the signed 16-bit limit of 32,767, and the second filler
// carries the page past 65,535 as well. A position kept in 16 bits would cut or misplace text
// here.
TEST(ReplaceStamps, HandlesMarkersBeyondAnySixteenBitPosition) {
  const std::string filler(40000, 'f');
  const std::string page = filler + "<!-- FileSize:a -->old<!-- /FileSize -->" + filler;
  EXPECT_EQ(ReplaceStamps(page, "FileSize", FakeValue),
            filler + "<!-- FileSize:a -->=a<!-- /FileSize -->" + filler);
}

TEST(ReplaceStamps, HandlesAPairAcrossTheSixteenBitBoundary) {
  // The opening marker's " -->" ends just before 32,767 and the closing marker starts after it.
  const std::string head(32767 - 19 - 2, 'h');
  // The opening marker is 19 characters long, so the region begins at 32,746 + 19 = 32,765.
  const std::string page = head + "<!-- FileSize:a -->old<!-- /FileSize -->tail";
  // Guards the arithmetic for head: "old" fills 32,765 to 32,767, which puts the closing marker at
  // 32,768. If the marker text changes length, this stops the test before it checks the wrong
  // spot.
  ASSERT_EQ(page.find("old"), 32765u);
  EXPECT_EQ(ReplaceStamps(page, "FileSize", FakeValue),
            head + "<!-- FileSize:a -->=a<!-- /FileSize -->tail");
}

// The page is 20,000 * 19 = 380,000 characters with no closing marker at all. Searching to the end
// of the page again for each opening would take billions of steps, so a slow run here points at
// the search. No time limit is asserted.
TEST(ReplaceStamps, ManyOpeningsWithoutClosingAreKept) {
  std::string page;
  for (int i = 0; i < 20000; ++i) page += "<!-- FileSize:x -->";
  EXPECT_EQ(ReplaceStamps(page, "FileSize", FakeValue), page);
}

// Pages stitched from marker pieces: with every value empty, the result can only be the page
// with some stretches left out, never a character repeated or moved.
TEST(ReplaceStamps, EmptyValuesOnlyEverRemoveText) {
  // Holds whole markers as well as fragments that can join into one: "<!-- ", "FileSize" and ":"
  // in a row make an opening.
  const std::vector<std::string> pieces = {
      "<!-- FileSize:", "<!-- /FileSize", " -->", "-->", "a", " ", "<!-- ", "FileSize", ":",
      "<!-- FileUpdate:", "0123456789", "<!--", "\r\n", "/",
  };
  // The fixed seed makes a failing round repeatable. The standard fixes the numbers of this
  // generator but not those of the library's distributions, so the plain remainders below give the
  // same pages on each platform.
  std::mt19937 random(20240611);
  auto empty = [](std::string_view) { return std::string(); };
  for (int round = 0; round < 3000; ++round) {
    std::string page;
    // Gives 0 to 23 pieces, so the empty page comes up too.
    const int count = static_cast<int>(random() % 24);
    for (int i = 0; i < count; ++i) page += pieces[random() % pieces.size()];
    const std::string out = ReplaceStamps(page, "FileSize", empty);
    // Checks that out can be read off page from left to right with gaps. For page "abc", out "ac"
    // matches at 0 and 2, while "aa" fails because the second search starts at 1. Taking the
    // earliest match each time is enough, as it leaves the most text for the characters that
    // follow.
    std::size_t at = 0;
    for (char c : out) {
      at = page.find(c, at);
      ASSERT_NE(at, std::string::npos) << "page: " << page << "\nout: " << out;
      // Steps past the matched character, so one character of the page cannot account for two in
      // the result.
      ++at;
    }
    // Every marker that was there is still there.
    auto markers = [](const std::string& text, std::string_view marker) {
      std::size_t n = 0;
      for (std::size_t p = text.find(marker); p != std::string::npos; p = text.find(marker, p + 1)) ++n;
      return n;
    };
    // Openings may become fewer, since one lying inside a replaced region goes with it, but
    // cutting text must not create new ones.
    EXPECT_LE(markers(out, "<!-- FileSize:"), markers(page, "<!-- FileSize:"));
    // For closings the check is weaker than a count: if the page had one or more, at least one
    // must remain.
    EXPECT_GE(markers(out, "<!-- /FileSize"), markers(page, "<!-- /FileSize") > 0 ? 1u : 0u);
  }
}

// Here e is where the marker end " -->" starts and k is where the closing marker starts.
struct FitsCase {
  const char* name;
  std::size_t e;
  std::size_t k;
  bool fits;
};
void PrintTo(const FitsCase& c, std::ostream* os) { *os << c.name; }


// The region length is k - e - 4, the 4 being the length of " -->", and it must lie in 0 to 26: 40
// - 10 - 4 = 26 fits and 41 gives 27. Not-found positions need a test of their own before the sum:
// with e as npos, e + 4 wraps round to 3, and k = 20 would look like a region of 17.
constexpr FitsCase kFitsCases[] = {
    {"NoMarkerEnd", kNone, 20, false},
    {"NoClosing", 10, kNone, false},
    {"Neither", kNone, kNone, false},
    {"EmptyRegion", 10, 14, true},
    {"RegionOf26", 10, 40, true},
    {"RegionOf27", 10, 41, false},
    {"ClosingBeforeMarkerEnd", 10, 5, false},
    {"ClosingInsideMarkerEnd", 10, 13, false},
    {"FarBeyondSixteenBits", 100000, 100030, true},
};

class StampPairFitsTable : public ::testing::TestWithParam<FitsCase> {};

TEST_P(StampPairFitsTable, Decides) {
  EXPECT_EQ(StampPairFits(GetParam().e, GetParam().k), GetParam().fits);
}

INSTANTIATE_TEST_SUITE_P(Stamps, StampPairFitsTable, ::testing::ValuesIn(kFitsCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(StampRegionText, IsTheTextBetweenMarkerEndAndClosing) {
  const std::string_view page = "<!-- FileSize:a -->12 Kbytes<!-- /FileSize -->";
  const std::size_t e = page.find(" -->");
  const std::size_t k = page.find("<!-- /FileSize");
  // The fit comes first because the region's length means something just for a pair that fits.
  // Here e is 15 and k is 28, which leaves 28 - 15 - 4 = 9 characters.
  ASSERT_TRUE(StampPairFits(e, k));
  EXPECT_EQ(StampRegionText(page, e, k), "12 Kbytes");
  // The marker end covers 1 to 4, so the region would start at 5, where the closing already
  // stands: the result is empty, not an error.
  EXPECT_EQ(StampRegionText("a --><!-- /FileSize", 1, 5), "");
}

TEST(StampNameOf, NamesTheTwoStampCodes) {
  EXPECT_EQ(StampNameOf(Operation::kSizeStamps), "FileSize");
  EXPECT_EQ(StampNameOf(Operation::kDateStamps), "FileUpdate");
  // An operation without stamps gives an empty name, so callers can tell it from the two stamp
  // walks.
  EXPECT_EQ(StampNameOf(Operation::kNewLines), "");
}

}  // namespace
}  // namespace ts2
