/*
 * Checks how a stamp's argument becomes the text shown on the page. The first half tests the pure
 * steps from tables: day suffixes, size and date texts, the packed date and the path an argument
 * names. The second half builds a small site on disk for each test and asks StampValue for whole
 * answers, which joins those steps with file lookups and the folder walk. File dates and folder
 * dates have different formats, so the expected text also shows which of the two routes was taken.
 */
#include "stamps/stamp_values.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "process/process.h"
#include "stamps/stamps.h"
#include "support/test_support.h"

namespace ts2 {
namespace {

using testing::RecordingHost;
using testing::LocalNoon;
using testing::SetModificationTime;
using testing::TempDir;
using testing::WriteFile;

// The suffix carries its trailing blank, which separates the day from what follows in the date
// text.
struct SuffixCase {
  std::int64_t day;
  std::string_view suffix;
};

// 11, 12 and 13 take "th" although they end in 1, 2 and 3, while 21, 22, 23 and 31 follow their
// last digit. Day 0 is what a folder without pages yields.
constexpr SuffixCase kSuffixCases[] = {
    {1, "st "},  {2, "nd "},  {3, "rd "},  {4, "th "},  {5, "th "},  {6, "th "},  {7, "th "},
    {8, "th "},  {9, "th "},  {10, "th "}, {11, "th "}, {12, "th "}, {13, "th "}, {14, "th "},
    {15, "th "}, {16, "th "}, {17, "th "}, {18, "th "}, {19, "th "}, {20, "th "}, {21, "st "},
    {22, "nd "}, {23, "rd "}, {24, "th "}, {25, "th "}, {26, "th "}, {27, "th "}, {28, "th "},
    {29, "th "}, {30, "th "}, {31, "st "}, {0, "th "},
};

TEST(DaySuffix, EveryDayOfTheMonthAndTheEmptyFolderDay) {
  for (const SuffixCase& c : kSuffixCases) EXPECT_EQ(DaySuffix(c.day), c.suffix) << c.day;
}

// The length is 64 bits wide so that a row can go beyond 4 GB.
struct SizeCase {
  const char* name;
  std::int64_t bytes;
  std::string_view text;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }


// Below 4096 the count is shown in bytes; from there on it is divided by 1024 and rounded down. So
// 12345 gives 12, 1048575 gives 1023 rather than 1024, and 5000000000 gives 4882812. There is no
// larger unit.
constexpr SizeCase kSizeCases[] = {
    {"Empty", 0, "0 bytes"},
    {"Largest_in_bytes", 4095, "4095 bytes"},
    {"Smallest_in_kbytes", 4096, "4 Kbytes"},
    {"Rounded_down", 12345, "12 Kbytes"},
    {"Just_below_a_megabyte", 1048575, "1023 Kbytes"},
    {"Beyond_32_bits", 5000000000, "4882812 Kbytes"},
};

class SizeTextTable : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeTextTable, Gives) { EXPECT_EQ(SizeText(GetParam().bytes), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Stamps, SizeTextTable, ::testing::ValuesIn(kSizeCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// One date with both of its forms: file dates pad the day to two digits, folder dates do not.
struct DateCase {
  const char* name;
  LocalDate date;
  std::string_view file_text;
  std::string_view folder_text;
};
void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }


// Run in the C locale, so the file dates' month names are the English ones.
const DateCase kDateCases[] = {
    {"FifthOfJanuary2001", {5, 1, 2001}, "05th January, 2001", "5th January, 2001"},
    {"NinthHasLeadingZeroOnlyForFiles", {9, 3, 2003}, "09th March, 2003", "9th March, 2003"},
    {"First", {1, 2, 1999}, "01st February, 1999", "1st February, 1999"},
    {"Second", {2, 4, 2010}, "02nd April, 2010", "2nd April, 2010"},
    {"Third", {3, 5, 2020}, "03rd May, 2020", "3rd May, 2020"},
    {"Eleventh", {11, 6, 2021}, "11th June, 2021", "11th June, 2021"},
    {"Twelfth", {12, 7, 2022}, "12th July, 2022", "12th July, 2022"},
    {"Thirteenth", {13, 8, 2023}, "13th August, 2023", "13th August, 2023"},
    {"TwentyFirst", {21, 9, 2024}, "21st September, 2024", "21st September, 2024"},
    {"TwentySecond", {22, 10, 2025}, "22nd October, 2025", "22nd October, 2025"},
    {"TwentyThird", {23, 11, 2026}, "23rd November, 2026", "23rd November, 2026"},
    {"ThirtyFirst", {31, 12, 1998}, "31st December, 1998", "31st December, 1998"},
};

class DateTextTable : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateTextTable, FileDate) { EXPECT_EQ(FileDateText(GetParam().date), GetParam().file_text); }

// Packs the date and lets FolderDateText take it apart again, so an error in either direction
// shows up as a wrong day, month or year.
TEST_P(DateTextTable, FolderDateThroughThePackedValue) {
  EXPECT_EQ(FolderDateText(PackDate(GetParam().date)), GetParam().folder_text);
}

INSTANTIATE_TEST_SUITE_P(Stamps, DateTextTable, ::testing::ValuesIn(kDateCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// The day needs less than 32 and the month less than 13, and 13 * 32 = 416, so the parts cannot
// run into each other. 5 January 2001 packs to 5 + 32 + 832416 = 832453; dividing by 416 gives
// 2001 with 37 left, which is month 1 and day 5. Because the year weighs most, the newest date is
// simply the largest number.
TEST(PackDate, IsDayPlus32MonthsPlus416Years) {
  EXPECT_EQ(PackDate({5, 1, 2001}), 5 + 32 * 1 + 416 * 2001);
  // A later day always packs larger, across months and years.
  EXPECT_LT(PackDate({31, 12, 2002}), PackDate({1, 1, 2003}));
  // Within one year, 31 January adds 63 and 1 February adds 65.
  EXPECT_LT(PackDate({31, 1, 2003}), PackDate({1, 2, 2003}));
}

// Zero stands for a tree in which no page was found. It unpacks to day, month and year 0, and the
// month name drops out together with its comma.
TEST(FolderDateText, NoPageGivesDayZeroWithoutMonthName) {
  EXPECT_EQ(FolderDateText(0), "0th 0");
}

// Month 0 must not be used to look up a name; the day and the year are still shown.
TEST(FolderDateText, MonthZeroHasNoName) { EXPECT_EQ(FolderDateText(7 + 416 * 2000), "7th 2000"); }

struct TargetCase {
  const char* name;
  std::string_view argument;
  std::string_view target;
};
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }


// One quote is taken off each end, each on its own, so a quote at one end is enough and a doubled
// pair leaves one behind. A lone quote must leave an empty argument. ThisFile has to match in
// exact letter case to mean the page itself; other arguments have backslashes turned into slashes
// and are put behind the page's folder. Dots such as "../" stay in the path for the file system to
// resolve.
constexpr TargetCase kTargetCases[] = {
    {"ThisFile", "ThisFile", "/site/news/page.htm"},
    {"QuotedThisFile", "\"ThisFile\"", "/site/news/page.htm"},
    {"QuoteAtFrontOnly", "\"ThisFile", "/site/news/page.htm"},
    {"QuoteAtEndOnly", "ThisFile\"", "/site/news/page.htm"},
    {"OtherLetterCaseIsAFileBesideThePage", "thisfile", "/site/news/thisfile"},
    {"OnlyOneQuoteAtEachEnd", "\"\"ThisFile\"\"", "/site/news/\"ThisFile\""},
    {"SlashPath", "sub/page.htm", "/site/news/sub/page.htm"},
    {"BackslashPath", "sub\\page.htm", "/site/news/sub/page.htm"},
    {"FolderAbove", "../index.htm", "/site/news/../index.htm"},
    {"EmptyIsThePagesFolder", "", "/site/news/"},
    {"LoneQuoteIsEmpty", "\"", "/site/news/"},
    {"BlanksKept", "\"my page.htm\"", "/site/news/my page.htm"},
};

class StampTargetTable : public ::testing::TestWithParam<TargetCase> {};

TEST_P(StampTargetTable, Names) {
  // The page's folder, up to and including the last slash, is the base for relative arguments.
  EXPECT_EQ(StampTarget("/site/news/page.htm", GetParam().argument), GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(Stamps, StampTargetTable, ::testing::ValuesIn(kTargetCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// A small site whose files have known lengths and dates:
//   page.htm                          the page that holds the stamps
//   THISFILE (3 bytes)                "ThisFile" in other letter case is an ordinary name
//   sizes/{zero,b4095,b4096,b1048575}
//   sub/page.htm (5 bytes, 5 Jan 2001), sub/inner.htm asks for ../page.htm
//   tree/a.htm (2002-12-31), tree/deep/b.txt (2003-01-01, the newest page),
//   tree/pic.gif and tree/.hidden.htm (2010, neither counts)
//   nopages/pic.gif
//   link.htm -> sub/page.htm, treelink -> tree
class StampValueTest : public ::testing::Test {
 protected:
  // Each file is written before its date is set, because writing sets the modification time to
  // now. Files without a set date therefore carry the time of the test run.
  void SetUp() override {
    tool.job.Operations = &Operations();
    // These 11 characters are the "11 bytes" expected for ThisFile below.
    WriteFile(site / "page.htm", "<p>page</p>");
    WriteFile(site / "THISFILE", "abc");
    WriteFile(site / "sizes/zero", "");
    WriteFile(site / "sizes/b4095", std::string(4095, 'x'));
    WriteFile(site / "sizes/b4096", std::string(4096, 'x'));
    WriteFile(site / "sizes/b1048575", std::string(1048575, 'x'));
    WriteFile(site / "sub/page.htm", "hello");
    // LocalNoon takes year, month, day, the reverse of LocalDate. Noon in local time keeps the
    // date well clear of midnight.
    SetModificationTime(site / "sub/page.htm", LocalNoon(2001, 1, 5));
    WriteFile(site / "sub/inner.htm", "inner");
    WriteFile(site / "tree/a.htm", "a");
    SetModificationTime(site / "tree/a.htm", LocalNoon(2002, 12, 31));
    WriteFile(site / "tree/deep/b.txt", "b");
    SetModificationTime(site / "tree/deep/b.txt", LocalNoon(2003, 1, 1));
    WriteFile(site / "tree/pic.gif", "GIF");
    // Dated later than the pages in the tree, so the folder's date would jump to 2010 if the
    // picture, or the hidden page below, were counted.
    SetModificationTime(site / "tree/pic.gif", LocalNoon(2010, 6, 6));
    WriteFile(site / "tree/.hidden.htm", "h");
    SetModificationTime(site / "tree/.hidden.htm", LocalNoon(2010, 6, 6));
    WriteFile(site / "nopages/pic.gif", "GIF");
    // A relative link target is resolved from the folder that holds the link, so it is written
    // without the site path.
    ASSERT_EQ(symlink("sub/page.htm", (site / "link.htm").c_str()), 0);
    ASSERT_EQ(symlink("tree", (site / "treelink").c_str()), 0);
  }

  // The page is given relative to the site and serves as the base for the argument, so the same
  // argument can name different files.
  std::string Value(std::string_view name, std::string_view argument,
                    std::string_view page = "page.htm") {
    return StampValue(tool, host, site / page, name, argument);
  }

  // GoogleTest builds a new fixture object for each test, so files, dates and job state changed by
  // one test do not reach the next.
  TempDir site;
  Tool tool;
  RecordingHost host;
};

TEST_F(StampValueTest, SizesOfFiles) {
  struct Case {
    std::string_view argument;
    std::string_view want;
  };
  // THISFILE is an ordinary file here, with its own 3 bytes. The link reports the 5 bytes of the
  // file it leads to, not the length of its own path.
  const Case cases[] = {
      {"ThisFile", "11 bytes"},
      {"\"ThisFile\"", "11 bytes"},
      {"THISFILE", "3 bytes"},
      {"sizes/zero", "0 bytes"},
      {"sizes/b4095", "4095 bytes"},
      {"sizes\\b4096", "4 Kbytes"},
      {"\"sizes/b1048575\"", "1023 Kbytes"},
      {"sub/page.htm", "5 bytes"},
      {"sub\\page.htm", "5 bytes"},
      {"link.htm", "5 bytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(Value("FileSize", c.argument), c.want) << c.argument;
  EXPECT_EQ(Value("FileSize", "../page.htm", "sub/inner.htm"), "11 bytes");
}

TEST_F(StampValueTest, MissingTargetsAndFoldersHaveNoSize) {
  // The wrong-case names need a file system that tells letter case apart. A folder has no size
  // even though it exists, and a file's name followed by a slash must not be accepted as the file.
  for (std::string_view argument : {"missing.htm", "thisfile", "SUB/page.htm", "sub/PAGE.HTM",
                                    "sub", "", "page.htm/x", "sub/page.htm/"}) {
    EXPECT_EQ(Value("FileSize", argument), "Not Found") << argument;
  }
}

TEST_F(StampValueTest, AnArgumentHoldingANulNamesNoFile) {
  // The explicit length of 14 keeps the NUL and the x in the argument. Read as a C string it would
  // end after "sub/page.htm", which exists, and would wrongly give 5 bytes.
  EXPECT_EQ(Value("FileSize", std::string_view("sub/page.htm\0x", 14)), "Not Found");
  EXPECT_EQ(Value("FileUpdate", std::string_view("tree\0", 5)), "Not Found");
}

TEST_F(StampValueTest, DateOfAFile) {
  EXPECT_EQ(Value("FileUpdate", "sub/page.htm"), "05th January, 2001");
  EXPECT_EQ(Value("FileUpdate", "link.htm"), "05th January, 2001");
  EXPECT_EQ(Value("FileUpdate", "ThisFile", "sub/page.htm"), "05th January, 2001");
  // Asked for by name, the picture has a date like any other file; being no page matters just for
  // the folder walk.
  EXPECT_EQ(Value("FileUpdate", "tree/pic.gif"), "06th June, 2010");
  EXPECT_EQ(Value("FileUpdate", "missing.htm"), "Not Found");
}

TEST_F(StampValueTest, DateOfAFolderIsItsNewestPageFoundInTheWholeTree) {
  // The newest page is tree/deep/b.txt, one level down, one day later than tree/a.htm. It shows
  // that subfolders are walked and that a .txt file counts as a page.
  EXPECT_EQ(Value("FileUpdate", "tree"), "1st January, 2003");
  EXPECT_EQ(Value("FileUpdate", "tree/"), "1st January, 2003");
  EXPECT_EQ(Value("FileUpdate", "\"tree\""), "1st January, 2003");
  EXPECT_EQ(Value("FileUpdate", "treelink"), "1st January, 2003");
  // Reads the date back from the file instead of the clock, so a midnight between the set-up and
  // this line does not change the expected text.
  const std::optional<LocalDate> today = ModificationDate(site / "page.htm");
  ASSERT_TRUE(today);
  EXPECT_EQ(Value("FileUpdate", "..", "sub/inner.htm"), FolderDateText(PackDate(*today)));
  EXPECT_EQ(Value("FileUpdate", "Tree"), "Not Found");
  EXPECT_TRUE(host.problems.empty());
}

TEST_F(StampValueTest, FolderWithoutPagesShowsDayZero) {
  EXPECT_EQ(Value("FileUpdate", "nopages"), "0th 0");
}

TEST_F(StampValueTest, EmptyArgumentIsThePagesOwnFolder) {
  WriteFile(site / "only/old.htm", "o");
  SetModificationTime(site / "only/old.htm", LocalNoon(2000, 2, 2));
  WriteFile(site / "only/x.htm", "x");
  SetModificationTime(site / "only/x.htm", LocalNoon(2004, 11, 9));
  // "9th" without a leading zero is the folder form; the date of x.htm as a file would read
  // "09th".
  EXPECT_EQ(Value("FileUpdate", "", "only/x.htm"), "9th November, 2004");
}

TEST_F(StampValueTest, TheFolderWalkNeitherCountsNorShowsACaption) {
  // Values other than zero reveal a reset as well as an increment.
  tool.job.FileCount = 7;
  tool.job.FileTotal = 9;
  EXPECT_EQ(Value("FileUpdate", "tree"), "1st January, 2003");
  EXPECT_EQ(tool.job.FileCount, 7);
  EXPECT_EQ(tool.job.FileTotal, 9);
  // A caption set during the walk would have been recorded by the host.
  EXPECT_TRUE(host.titles.empty());
}

}  // namespace
}  // namespace ts2
