/*
 * Two fixtures bring the stamps of pages up to date and compare the pages byte for byte with the
 * text wanted. The first calls UpdatePageStamps on one page, with the job fields of a Tool filled
 * in by hand; the second sends a small site through Process with DSSChk set, so that the walks and
 * their order are under test too. Modification times are set in the past, which gives the date
 * stamps known answers and makes an unwanted rewrite visible. RecordingHost keeps the window
 * titles and the problems reported, and the tests read progress and failures from there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "process/process.h"
#include "stamps/stamp_values.h"
#include "stamps/stamps.h"
#include "support/test_support.h"

namespace ts2 {
namespace {

using testing::ModificationTimeNs;
using testing::ReadFile;
using testing::RecordingHost;
using testing::LocalNoon;
using testing::SetModificationTime;
using testing::TempDir;
using testing::WriteFile;

// The date text that a "FileUpdate:ThisFile" stamp of path shows now.
std::string DateTextOf(const std::string& path) {
  // The check is EXPECT and not ASSERT because a fatal gtest assertion can't stand in a function
  // that returns a value. Without a date the test is marked failed and gets an empty text.
  const std::optional<LocalDate> date = ModificationDate(path);
  EXPECT_TRUE(date) << path;
  return date ? FileDateText(*date) : std::string();
}

// The page text with filler appended so that the whole file has exactly length bytes.
std::string PageOfLength(std::string_view text, std::size_t length) {
  // The text must be at least two bytes shorter than length, since the subtraction below is
  // unsigned and would wrap. The 51 bytes of kSizeStamp in a page of 12345 get 12292 dots and then
  // CR LF.
  std::string page(text);
  page.append(length - page.size() - 2, '.');
  page += "\r\n";
  return page;
}

// The region between the two comments starts out empty, so the wanted page is this text with the
// size inserted before the closing comment, at offset 29.
constexpr std::string_view kSizeStamp = "<p><!-- FileSize:ThisFile --><!-- /FileSize --></p>";

class UpdatePageStampsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These fields stand in for what a job's walk would have set up. The title shown for a page is
    // built from the caption and the two numbers, here "( 3 / 12 )".
    tool.job.Operations = &Operations();
    tool.job.CaptionPfx = "Tessarine 2: File Size Checking";
    tool.job.FileCount = 3;
    tool.job.FileTotal = 12;
  }

  TempDir site;
  Tool tool;
  RecordingHost host;
};

// 12345 / 1024 is a little over 12, and the stamp shows whole Kbytes.
TEST_F(UpdatePageStampsTest, PageOf12345BytesGetsItsSizeInKbytes) {
  const std::string path = site / "page.htm";
  const std::string page = PageOfLength(kSizeStamp, 12345);
  WriteFile(path, page);
  UpdatePageStamps(tool, host, path, Operation::kSizeStamps);
  std::string want = page;
  // The offset is looked up in kSizeStamp but used in the page, which works because the page
  // begins with that very text.
  want.insert(kSizeStamp.find("<!-- /"), "12 Kbytes");
  EXPECT_EQ(ReadFile(path), want);
  EXPECT_EQ(host.titles, (std::vector<std::string>{"Tessarine 2: File Size Checking ( 3 / 12 )"}));
  EXPECT_TRUE(host.problems.empty());
}

// The two lengths lie on either side of the change from bytes to Kbytes. Filling the region makes
// the page longer: 4095 bytes become 4105 once "4095 bytes" stands in it. A size taken after the
// change would therefore read "4 Kbytes" and fail the first case.
TEST_F(UpdatePageStampsTest, SizeIsTheLengthOnDiskBeforeTheStampChangesIt) {
  struct Case {
    std::size_t length;
    std::string_view text;
  };
  for (const Case& c : {Case{4095, "4095 bytes"}, Case{4096, "4 Kbytes"}}) {
    const std::string path = site / "page.htm";
    const std::string page = PageOfLength(kSizeStamp, c.length);
    WriteFile(path, page);
    UpdatePageStamps(tool, host, path, Operation::kSizeStamps);
    std::string want = page;
    want.insert(kSizeStamp.find("<!-- /"), c.text);
    EXPECT_EQ(ReadFile(path), want) << c.length;
  }
}

// There are three reasons for no change: a page without stamps, a stamp that is already right
// (plain.htm has 17 bytes), and a date stamp met by the size operation, which must leave its old
// text alone.
TEST_F(UpdatePageStampsTest, PagesWithoutChangeAreNotWritten) {
  const std::string plain = site / "plain.htm";
  const std::string current = site / "current.htm";
  const std::string other_name = site / "other.htm";
  WriteFile(plain, "<p>no stamps</p>\n");
  WriteFile(current, "<!-- FileSize:plain.htm -->17 bytes<!-- /FileSize -->\n");
  WriteFile(other_name, "<!-- FileUpdate:plain.htm -->old<!-- /FileUpdate -->");
  for (const std::string& path : {plain, current, other_name}) {
    // With a time in the past, a rewrite shows even if it puts back the same bytes.
    SetModificationTime(path, LocalNoon(2001, 1, 5));
    const std::string before = ReadFile(path);
    UpdatePageStamps(tool, host, path, Operation::kSizeStamps);
    EXPECT_EQ(ReadFile(path), before) << path;
    EXPECT_EQ(ModificationTimeNs(path), LocalNoon(2001, 1, 5) * 1000000000) << path;
  }
}

// The folder news holds a picture from 2011, yet its date is that of a.htm from 2001, because
// pictures don't count towards a folder's date. A folder's day has no leading zero. The size of
// 5000 bytes is cut down to 4 Kbytes, not rounded to 5, and a folder has no size, so it gives "Not
// Found".
TEST_F(UpdatePageStampsTest, TargetsInSubfoldersAndFolderDates) {
  const std::string path = site / "index.htm";
  WriteFile(site / "news/pic.gif", std::string(5000, 'g'));
  SetModificationTime(site / "news/pic.gif", LocalNoon(2011, 11, 11));
  WriteFile(site / "news/a.htm", "a");
  SetModificationTime(site / "news/a.htm", LocalNoon(2001, 1, 5));
  WriteFile(site / "news/old/b.htm", "b");
  SetModificationTime(site / "news/old/b.htm", LocalNoon(1999, 3, 22));
  WriteFile(path,
            "<!-- FileSize:news/pic.gif -->?<!-- /FileSize -->\r\n"
            "<!-- FileUpdate:news/pic.gif -->?<!-- /FileUpdate -->\r\n"
            "<!-- FileUpdate:news\\old\\b.htm -->?<!-- /FileUpdate -->\r\n"
            "<!-- FileUpdate:news -->?<!-- /FileUpdate -->\r\n"
            "<!-- FileUpdate:\"news/old\" -->?<!-- /FileUpdate -->\r\n"
            "<!-- FileSize:news -->?<!-- /FileSize -->\r\n"
            "<!-- FileUpdate:gone -->?<!-- /FileUpdate -->\r\n");
  // One call handles one kind of stamp, so a page with both kinds needs both calls.
  UpdatePageStamps(tool, host, path, Operation::kSizeStamps);
  UpdatePageStamps(tool, host, path, Operation::kDateStamps);
  EXPECT_EQ(ReadFile(path),
            "<!-- FileSize:news/pic.gif -->4 Kbytes<!-- /FileSize -->\r\n"
            "<!-- FileUpdate:news/pic.gif -->11th November, 2011<!-- /FileUpdate -->\r\n"
            "<!-- FileUpdate:news\\old\\b.htm -->22nd March, 1999<!-- /FileUpdate -->\r\n"
            "<!-- FileUpdate:news -->5th January, 2001<!-- /FileUpdate -->\r\n"
            "<!-- FileUpdate:\"news/old\" -->22nd March, 1999<!-- /FileUpdate -->\r\n"
            "<!-- FileSize:news -->Not Found<!-- /FileSize -->\r\n"
            "<!-- FileUpdate:gone -->Not Found<!-- /FileUpdate -->\r\n");
  EXPECT_TRUE(host.problems.empty());
}

// A page that can't be written is left as it was and reported once, under its own path.
TEST_F(UpdatePageStampsTest, ReadOnlyPageIsReportedAndKept) {
  const std::string path = site / "locked.htm";
  const std::string page = "<!-- FileSize:ThisFile -->?<!-- /FileSize -->";
  WriteFile(path, page);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  UpdatePageStamps(tool, host, path, Operation::kSizeStamps);
  EXPECT_EQ(ReadFile(path), page);
  // This check is fatal because the next line reads the first element.
  ASSERT_EQ(host.problems.size(), 1u);
  EXPECT_EQ(host.problems[0].path, path);
}

// The page is 256 bytes long, well inside the range that is shown in bytes. Its stamps start out
// empty, outdated or as "?", so that each one has something to change.
constexpr std::string_view kIndex =
    "<p>This page: <!-- FileSize:ThisFile --><!-- /FileSize -->,"
    " <!-- FileUpdate:ThisFile -->01st January, 1990<!-- /FileUpdate --></p>\r\n"
    "<p>News: <!-- FileUpdate:news -->?<!-- /FileUpdate --></p>\r\n"
    "<p>Logo: <!-- FileSize:img/logo.gif -->?<!-- /FileSize --></p>\r\n";

// Process with the stamps box ticked, on a site of three pages and a picture.
class StampJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(site / "index.htm", kIndex);
    WriteFile(site / "news/spring.htm", "<p>spring</p>\r\n");
    // spring.htm is newer than notes.txt, so the folder news must show 5th January, 2001. Both
    // count as pages, which with index.htm makes the three of the titles.
    SetModificationTime(site / "news/spring.htm", LocalNoon(2001, 1, 5));
    WriteFile(site / "news/notes.txt", "notes\r\n");
    SetModificationTime(site / "news/notes.txt", LocalNoon(2000, 12, 31));
    WriteFile(site / "img/logo.gif", std::string(43, 'g'));
  }

  // Tool and host live as long as the fixture, so titles and problems of repeated runs in one test
  // pile up.
  void RunStamps() {
    ProcessRequest request;
    request.FldrData = site / "index.htm";
    request.DSSChk = true;
    Process(tool, host, request);
  }

  TempDir site;
  Tool tool;
  RecordingHost host;
};

// The size shown is the length before the run, 256, although the page has grown by the end. The
// wanted date is read back from the file, since it depends on the day the test runs.
TEST_F(StampJobTest, SizeWalkThenTwoDateWalksBringEveryStampUpToDate) {
  const std::int64_t before = ModificationTimeNs(site / "index.htm");
  RunStamps();
  const std::string page = ReadFile(site / "index.htm");
  EXPECT_GE(ModificationTimeNs(site / "index.htm"), before);
  // The size walk rewrote the page, so its own date stamp shows the day of the run.
  EXPECT_EQ(page,
            "<p>This page: <!-- FileSize:ThisFile -->" + std::to_string(kIndex.size()) +
                " bytes<!-- /FileSize -->, <!-- FileUpdate:ThisFile -->" +
                DateTextOf(site / "index.htm") +
                "<!-- /FileUpdate --></p>\r\n"
                "<p>News: <!-- FileUpdate:news -->5th January, 2001<!-- /FileUpdate --></p>\r\n"
                "<p>Logo: <!-- FileSize:img/logo.gif -->43 bytes<!-- /FileSize --></p>\r\n");
  // A page without stamps must keep its time as well, because the date of the folder news rests on
  // it.
  EXPECT_EQ(ReadFile(site / "news/spring.htm"), "<p>spring</p>\r\n");
  EXPECT_EQ(ModificationTimeNs(site / "news/spring.htm"), LocalNoon(2001, 1, 5) * 1000000000);
  EXPECT_TRUE(host.problems.empty());
  EXPECT_EQ(host.titles.back(), "Tessarine 2");
}

TEST_F(StampJobTest, EveryPageGoesThroughTheSizeWalkAndTwoDateWalks) {
  RunStamps();
  std::vector<std::string> jobs;
  for (const std::string& title : host.titles) {
    // Searching backwards from position 0 can match just at the start, so this tests for a prefix.
    // The counting titles and the idle title are dropped, and the walks remain in order.
    if (title.rfind("Tessarine 2: Counting Files", 0) != 0 && title != "Tessarine 2") {
      jobs.push_back(title);
    }
  }
  EXPECT_EQ(jobs, (std::vector<std::string>{
                      "Tessarine 2: File Size Checking ( 1 / 3 )",
                      "Tessarine 2: File Size Checking ( 2 / 3 )",
                      "Tessarine 2: File Size Checking ( 3 / 3 )",
                      "Tessarine 2: File Datestamp Checking ( 1 / 3 )",
                      "Tessarine 2: File Datestamp Checking ( 2 / 3 )",
                      "Tessarine 2: File Datestamp Checking ( 3 / 3 )",
                      "Tessarine 2: File Datestamp Checking ( 1 / 3 )",
                      "Tessarine 2: File Datestamp Checking ( 2 / 3 )",
                      "Tessarine 2: File Datestamp Checking ( 3 / 3 )",
                  }));
}

// The first run writes 256 and lengthens the page by doing so. The second writes the new length,
// which also has three digits, so the length then stays put and a third run finds nothing to do.
TEST_F(StampJobTest, OnceSettledAFurtherRunOnTheSameDayChangesNothing) {
  // The page's size of itself settles on the second run, once its digits stand in the region.
  RunStamps();
  RunStamps();
  const std::string page = ReadFile(site / "index.htm");
  // Another time of the same day, which a rewrite would move to now.
  const std::optional<LocalDate> day = ModificationDate(site / "index.htm");
  ASSERT_TRUE(day);
  // Noon of the page's own day leaves its date stamp correct, while a rewrite would still move the
  // time.
  const std::int64_t stamped = LocalNoon(day->year, day->month, day->day);
  SetModificationTime(site / "index.htm", stamped);
  RunStamps();
  EXPECT_EQ(ReadFile(site / "index.htm"), page);
  EXPECT_EQ(ModificationTimeNs(site / "index.htm"), stamped * 1000000000);
  EXPECT_TRUE(host.problems.empty());
}

}  // namespace
}  // namespace ts2
