/*
 * Three parts of the statistics are tested: the figures worked out from the totals, the kind that
 * a file's extension gives it, and the job that walks a site and adds its files up. The first two
 * run from tables of cases through parameterized tests. The last builds a real folder, runs the
 * job and reads the sums from the Tool and the progress titles from the host.
 */
#include "stats/statistics.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "process/process.h"
#include "support/test_support.h"

namespace ts2 {
namespace {

using testing::RecordingHost;
using testing::TempDir;
using testing::WriteFile;

// Holds the three numbers of a row, without its captions, so that a wanted table can be written as
// plain braces.
struct Figures {
  std::int64_t files;
  std::int64_t bytes;
  std::int64_t percent;
};

// EXPECT_EQ needs this operator to compare two Figures.
bool operator==(const Figures& a, const Figures& b) {
  return a.files == b.files && a.bytes == b.bytes && a.percent == b.percent;
}

// googletest finds this by argument type and uses it in failure messages; without it the struct
// would be printed as raw bytes.
void PrintTo(const Figures& f, std::ostream* out) {
  *out << "{" << f.files << ", " << f.bytes << ", " << f.percent << "}";
}

// Rows in the window's order: jpg, gif, png, images, zip, arc, compressed, html, other, total.
using Rows = std::array<Figures, 10>;

// All fourteen parameters have the same type, so a swapped pair would compile. Arc comes before
// zip here, while in the wanted rows zip comes before arc.
StatTotals Totals(std::int64_t q_htm, std::int64_t s_htm, std::int64_t q_jpg, std::int64_t s_jpg,
                  std::int64_t q_gif, std::int64_t s_gif, std::int64_t q_png, std::int64_t s_png,
                  std::int64_t q_arc, std::int64_t s_arc, std::int64_t q_zip, std::int64_t s_zip,
                  std::int64_t q_oth, std::int64_t s_oth) {
  StatTotals t;
  t.q_htm = q_htm;
  t.s_htm = s_htm;
  t.q_jpg = q_jpg;
  t.s_jpg = s_jpg;
  t.q_gif = q_gif;
  t.s_gif = s_gif;
  t.q_png = q_png;
  t.s_png = s_png;
  t.q_arc = q_arc;
  t.s_arc = s_arc;
  t.q_zip = q_zip;
  t.s_zip = s_zip;
  t.q_oth = q_oth;
  t.s_oth = s_oth;
  return t;
}

// In a case like OneGifAndOnePageRoundHalvesToEven, 1 of 8 bytes is 12.5 percent and gives 12,
// while 7 of 8 is 87.5 and gives 88. The name becomes part of the test's name, so it must be
// unique in the table and made of letters and digits.
struct FillCase {
  const char* name;
  StatTotals totals;
  Rows want;
};
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }


// Totals are given in the record's order: htm, jpg, gif, png, arc, zip, oth (files, bytes).
const FillCase kFillCases[] = {
    {"OneGifAndOnePageRoundHalvesToEven",
     Totals(1, 7, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0),
     {{{0, 0, 0}, {1, 1, 12}, {0, 0, 0}, {1, 1, 12}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
       {1, 7, 88}, {0, 0, 0}, {2, 8, 100}}}},
    {"ThreeEqualImagesGiveTheMissingOneToJpeg",
     Totals(0, 0, 1, 10, 1, 10, 1, 10, 0, 0, 0, 0, 0, 0),
     {{{1, 10, 34}, {1, 10, 33}, {1, 10, 33}, {3, 30, 100}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
       {0, 0, 0}, {0, 0, 0}, {3, 30, 100}}}},
    {"SharesOf101LoseOneFromTheLargest",
     Totals(0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 2, 4),
     {{{1, 1, 17}, {1, 1, 17}, {0, 0, 0}, {2, 2, 34}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
       {0, 0, 0}, {2, 4, 66}, {4, 6, 100}}}},
    {"SharesOf98GainTwoOnTheFirstOfEqualLargest",
     Totals(1, 144, 1, 144, 1, 144, 1, 144, 1, 144, 1, 144, 1, 136),
     {{{1, 144, 16}, {1, 144, 14}, {1, 144, 14}, {3, 432, 44}, {1, 144, 14}, {1, 144, 14},
       {2, 288, 28}, {1, 144, 14}, {1, 136, 14}, {7, 1000, 100}}}},
    {"ZipComesBeforeArcAmongEqualLargest",
     Totals(1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0),
     {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 34}, {1, 1, 33}, {2, 2, 67},
       {1, 1, 33}, {0, 0, 0}, {3, 3, 100}}}},
    {"ArcComesBeforeHtmlAmongEqualLargest",
     Totals(1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1),
     {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 34}, {1, 1, 34},
       {1, 1, 33}, {1, 1, 33}, {3, 3, 100}}}},
    {"HalvesGoToTheEvenNeighbour",
     Totals(0, 0, 1, 3, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0),
     {{{1, 3, 38}, {1, 5, 62}, {0, 0, 0}, {2, 8, 100}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
       {0, 0, 0}, {0, 0, 0}, {2, 8, 100}}}},
    {"ManySmallPagesBesideOneLargeImageShowZero",
     Totals(50, 100, 1, 1000000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
     {{{1, 1000000, 100}, {0, 0, 0}, {0, 0, 0}, {1, 1000000, 100}, {0, 0, 0}, {0, 0, 0},
       {0, 0, 0}, {50, 100, 0}, {0, 0, 0}, {51, 1000100, 100}}}},
    {"OnlyEmptyFilesShowZeroEverywhere",
     Totals(3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0),
     {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
       {3, 0, 0}, {2, 0, 0}, {5, 0, 0}}}},
    {"NothingWalked", StatTotals{},
     {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
       {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}},
    {"CountsAndBytesBeyondTheOldRanges",
     Totals(0, 0, 40000, 3000000000, 1, 1000000000, 0, 0, 0, 0, 0, 0, 0, 0),
     {{{40000, 3000000000, 75}, {1, 1000000000, 25}, {0, 0, 0}, {40001, 4000000000, 100},
       {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {40001, 4000000000, 100}}}},
};

// Shares are rounded one by one and then made to add up to 100 by changing the largest. Three
// equal images give 33 each, 99 in all, so jpg gets 34. Shares of 17, 17 and 67 make 101, so the
// 67 drops to 66. Among equal largest shares the first in row order takes the difference: six of
// 14.4 and one of 13.6 percent round to 98 in all, and jpg goes from 14 to 16.
class FillStatisticsTable : public ::testing::TestWithParam<FillCase> {};

// The rows for images and compressed files add up the corrected shares of their members, so 16, 14
// and 14 give 44. If there are no bytes at all, each percentage is 0, even that of the total row,
// though the files are still counted.
TEST_P(FillStatisticsTable, GivesAllThirtyFigures) {
  const std::array<StatisticsRow, 10> rows = FillStatistics(GetParam().totals);
  // All rows are compared even after a mismatch, and the caption in the message tells which row
  // was wrong.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ((Figures{rows[i].files, rows[i].bytes, rows[i].percent}), GetParam().want[i])
        << rows[i].caption;
  }
}

// The lambda names each test after its case instead of a number, so a single case can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(Stats, FillStatisticsTable, ::testing::ValuesIn(kFillCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// Rows are matched by position, so this also fixes their order. The total flag is set for the two
// subtotals and for the last row.
TEST(FillStatistics, RowsCarryTheWindowsCaptionsNamesAndShading) {
  struct Want {
    std::string_view caption_name;
    std::string_view kind;
    std::string_view caption;
    bool total;
  };
  // The names don't all follow one pattern: the row for other files is Total_oth, where the rest
  // begin with Ttl_.
  constexpr Want kWant[] = {
      {"Ttl_jpg", "jpg", "JPEGs (.jpg/.jpeg):", false},
      {"Ttl_gif", "gif", "GIFs (.gif):", false},
      {"Ttl_png", "png", "PNGs (.png):", false},
      {"Ttl_gfx", "gfx", "Total Images:", true},
      {"Ttl_zip", "zip", "Zips (.zip):", false},
      {"Ttl_arc", "arc", "Archives (.arc):", false},
      {"Ttl_cmp", "cmp", "Total Compressed:", true},
      {"Ttl_htm", "htm", "HTML (.html/.htm):", false},
      {"Total_oth", "oth", "Other:", false},
      {"Ttl_fls", "fls", "TOTAL FILES:", true},
  };
  // Empty totals will do, because all ten rows are there even when nothing was counted.
  const std::array<StatisticsRow, 10> rows = FillStatistics(StatTotals{});
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].caption_name, kWant[i].caption_name);
    EXPECT_EQ(rows[i].kind, kWant[i].kind);
    EXPECT_EQ(rows[i].caption, kWant[i].caption);
    EXPECT_EQ(rows[i].total, kWant[i].total) << kWant[i].caption;
  }
}

// The extension is the text wanted after the last dot, without the dot and in capitals; kind is
// what that text must lead to.
struct ExtensionCase {
  const char* name;
  std::string_view path;
  std::string_view extension;
  FileKind kind;
};
void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.name; }


// The last dot of the whole path decides, even if it belongs to a folder: "/s/my.site/README"
// gives "SITE/README", which matches no kind. A missing dot and a dot at the end both give an
// empty extension. The byte E9 must come through unchanged, since capitals are made from ASCII
// letters alone.
constexpr ExtensionCase kExtensionCases[] = {
    {"Html", "/s/index.html", "HTML", FileKind::kHtml},
    {"HtmUpper", "/s/A.HTM", "HTM", FileKind::kHtml},
    {"JpegMixedCase", "/s/photo.Jpeg", "JPEG", FileKind::kJpeg},
    {"JpgUpper", "/s/PHOTO.JPG", "JPG", FileKind::kJpeg},
    {"Gif", "/s/logo.gif", "GIF", FileKind::kGif},
    {"Png", "/s/a.pNg", "PNG", FileKind::kPng},
    {"Zip", "/s/b.zip", "ZIP", FileKind::kZip},
    {"Arc", "/s/c.Arc", "ARC", FileKind::kArc},
    {"TextPageIsOther", "/s/page.txt", "TXT", FileKind::kOther},
    {"OnlyTheLastDotCounts", "/s/archive.tar.gz", "GZ", FileKind::kOther},
    {"LastDotInAFolderName", "/s/my.site/README", "SITE/README", FileKind::kOther},
    {"EndsInADot", "/s/name.", "", FileKind::kOther},
    {"NoDotAnywhere", "/s/README", "", FileKind::kOther},
    {"OnlyAsciiLettersAreRaised", "/s/x.h\xe9m", "H\xe9M", FileKind::kOther},
    {"ExtensionLongerThanAKind", "/s/x.htmlx", "HTMLX", FileKind::kOther},
};

class ExtensionTable : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(ExtensionTable, UpperExtensionAndKind) {
  const ExtensionCase& c = GetParam();
  EXPECT_EQ(UpperExtension(std::string(c.path)), c.extension);
  // The kind is looked up from the raised extension, so mixed case such as "photo.Jpeg" is settled
  // before this step.
  EXPECT_EQ(KindOfExtension(UpperExtension(std::string(c.path))), c.kind);
}

INSTANTIATE_TEST_SUITE_P(Stats, ExtensionTable, ::testing::ValuesIn(kExtensionCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// The sizes differ from file to file, so a file put under the wrong kind changes the sums of two
// kinds. Other, for example, must be 13 + 17 + 19 + 23 = 72 bytes in four files.
TEST(AddFileStats, CountsEveryFileOfTheSiteByKind) {
  TempDir site;
  const std::pair<std::string_view, std::size_t> files[] = {
      {"index.html", 7},   {"x.HTM", 3},      {"empty.htm", 0},       {"photo.Jpeg", 4},
      {"PHOTO.JPG", 6},    {"logo.gif", 1},   {"a.PNG", 2},           {"b.zip", 9},
      {"c.ARC", 11},       {"page.txt", 13},  {"archive.tar.gz", 17}, {"my.site/README", 19},
      {"trailing.", 23},   {"sub/deep.gif", 29},
  };
  for (const auto& [name, size] : files) WriteFile(site / name, std::string(size, 'x'));
  // A hidden file is not counted. If it were, gif would have three files and 36 bytes, and the
  // titles would run to 15.
  WriteFile(site / ".hidden.gif", "hidden");
  Tool tool;
  RecordingHost host;
  // The path of one page is enough to name the site: the job also reaches the files beside it and
  // those in subfolders.
  RunAllFilesJob(tool, host, site / "index.html", Operation::kFileStats, true);
  const StatTotals& t = tool.stats;
  using Tally = std::pair<std::int64_t, std::int64_t>;  // files, bytes
  EXPECT_EQ(Tally(t.q_htm, t.s_htm), Tally(3, 10));
  EXPECT_EQ(Tally(t.q_jpg, t.s_jpg), Tally(2, 10));
  EXPECT_EQ(Tally(t.q_gif, t.s_gif), Tally(2, 30));
  EXPECT_EQ(Tally(t.q_png, t.s_png), Tally(1, 2));
  EXPECT_EQ(Tally(t.q_zip, t.s_zip), Tally(1, 9));
  EXPECT_EQ(Tally(t.q_arc, t.s_arc), Tally(1, 11));
  EXPECT_EQ(Tally(t.q_oth, t.s_oth), Tally(4, 72));
  EXPECT_TRUE(host.problems.empty());
  // A fatal check, since the lines below read titles by index. Titles 0 to 13 come from the
  // counting, so 14 is the first of the tally.
  ASSERT_EQ(host.titles.size(), 29u);  // 14 counted, 14 tallied, then the idle title
  EXPECT_EQ(host.titles[14], "Tessarine 2: Getting File Stats ( 1 / 14 )");
  EXPECT_EQ(host.titles[host.titles.size() - 2], "Tessarine 2: Getting File Stats ( 14 / 14 )");
  EXPECT_EQ(host.titles.back(), "Tessarine 2");
}

}  // namespace
}  // namespace ts2
