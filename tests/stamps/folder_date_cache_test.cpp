#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

#include "platform/journal_writer.h"
#include "process/process.h"
#include "stamps/stamp_values.h"
#include "stamps/stamps.h"
#include "support/test_support.h"
#include "walk/page_io.h"

namespace ts2 {
namespace {

using testing::ReadFile;
using testing::RecordingHost;
using testing::SetModificationTime;
using testing::TempDir;
using testing::WriteFile;

constexpr std::int64_t k2001 = 978350400;  // 2001-01-01 12:00 UTC
constexpr std::int64_t k2099 = 4102401600;  // 2099-12-31 12:00 UTC

// Runs the stamps over the site whose top folder holds page, and expects no problem.
void RunStamps(const std::string& page) {
  Tool tool;
  RecordingHost host;
  ProcessRequest request;
  request.FldrData = page;
  request.DSSChk = true;
  Process(tool, host, request);
  EXPECT_TRUE(host.problems.empty());
}

LocalDate TodaysLocalDate() {
  time_t now = time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  return {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

std::int64_t Fresh(Tool& tool, JobHost& host, const std::string& folder) {
  tool.job.FolderDates.clear();
  return NewestPageDate(tool, host, folder);
}

TEST(FolderDates, StayExactAsTheWalkRewritesPages) {
  TempDir dir;
  WriteFile(dir / "a.htm", "a");
  WriteFile(dir / "sub/b.htm", "b");
  WriteFile(dir / "sub/deeper/c.htm", "c");
  SetModificationTime(dir / "a.htm", k2001);
  SetModificationTime(dir / "sub/b.htm", k2099);
  SetModificationTime(dir / "sub/deeper/c.htm", k2001);
  Tool tool;
  tool.job.Operations = &Operations();
  RecordingHost host;

  std::int64_t top = NewestPageDate(tool, host, dir.path());
  NewestPageDate(tool, host, dir / "sub/deeper");
  EXPECT_EQ(FolderDateText(top), "31st December, 2099");

  // The page that made the newest date becomes today's: the trees above it are walked afresh.
  WritePageIfChanged(tool, host, dir / "sub/b.htm", PageRead{}, "b", "B", "");
  NotePageRewritten(tool, dir / "sub/b.htm", 2099 * 416 + 12 * 32 + 31);
  std::int64_t cached = NewestPageDate(tool, host, dir.path());
  EXPECT_EQ(cached, Fresh(tool, host, dir.path()));

  NewestPageDate(tool, host, dir.path());
  NewestPageDate(tool, host, dir / "sub/deeper");
  WritePageIfChanged(tool, host, dir / "sub/deeper/c.htm", PageRead{}, "c", "C", "");
  NotePageRewritten(tool, dir / "sub/deeper/c.htm", 2001 * 416 + 32 + 1);
  std::int64_t deeper = NewestPageDate(tool, host, dir / "sub/deeper");
  cached = NewestPageDate(tool, host, dir.path());
  EXPECT_EQ(deeper, Fresh(tool, host, dir / "sub/deeper"));
  EXPECT_EQ(cached, Fresh(tool, host, dir.path()));
  EXPECT_TRUE(host.problems.empty());
}

// Every page stamps the top folder's date: the result must be the same as walking the folder
// for each stamp, which the rewritten dates of earlier pages in the same walk decide.
TEST(FolderDates, EveryPageStampingTheTopFolderGetsTheRecomputedText) {
  TempDir dir;
  const std::string stamp = "<!-- FileUpdate:.. -->x<!-- /FileUpdate -->";
  const std::string top_stamp = "<!-- FileUpdate:. -->x<!-- /FileUpdate -->";
  WriteFile(dir / "site/index.htm", top_stamp);
  for (int i = 0; i < 5; ++i) {
    std::string page = dir / ("site/sub/p" + std::to_string(i) + ".htm");
    WriteFile(page, stamp);
    SetModificationTime(page, k2001 + i * 86400);
  }
  SetModificationTime(dir / "site/index.htm", k2001);
  RunStamps(dir / "site/index.htm");

  std::string want = FolderDateText(PackDate(TodaysLocalDate()));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ReadFile(dir / ("site/sub/p" + std::to_string(i) + ".htm")),
              "<!-- FileUpdate:.. -->" + want + "<!-- /FileUpdate -->\r\n")
        << i;
  }
  EXPECT_EQ(ReadFile(dir / "site/index.htm"),
            "<!-- FileUpdate:. -->" + want + "<!-- /FileUpdate -->\r\n");
}

// The date walks pass over a page that the size walk found without a date stamp only while it
// is the same file still: a page edited between the walks, even to the same length, is read.
TEST(DateStampsSeen, PagesAreReadAgainOnceTheyChange) {
  TempDir dir;
  const std::string stamped = "<!-- FileUpdate: -->x<!-- /FileUpdate -->";
  const std::string plain = "<p>" + std::string(stamped.size() - 7, 'n') + "</p>";
  ASSERT_EQ(plain.size(), stamped.size());
  for (const char* name : {"same_length.htm", "longer.htm", "kept.htm"}) {
    WriteFile(dir / name, plain);
  }
  // Settled: far enough back for any later change to show in the change time.
  struct timespec pause = {0, 120'000'000};
  nanosleep(&pause, nullptr);
  Tool tool;
  tool.job.Operations = &Operations();
  RecordingHost host;
  for (const char* name : {"same_length.htm", "longer.htm", "kept.htm"}) {
    UpdatePageStamps(tool, host, dir / name, Operation::kSizeStamps);
  }
  ASSERT_EQ(tool.job.DateStamps.size(), 3u);
  for (const auto& [path, seen] : tool.job.DateStamps) EXPECT_FALSE(seen.held) << path;

  WriteFile(dir / "same_length.htm", stamped);
  WriteFile(dir / "longer.htm", stamped + "<p>more</p>");
  for (const char* name : {"same_length.htm", "longer.htm", "kept.htm"}) {
    UpdatePageStamps(tool, host, dir / name, Operation::kDateStamps);
  }
  EXPECT_TRUE(host.problems.empty());
  EXPECT_EQ(ReadFile(dir / "kept.htm"), plain);
  for (const char* name : {"same_length.htm", "longer.htm"}) {
    const std::string now = ReadFile(dir / name);
    EXPECT_EQ(now.find(stamped), std::string::npos) << name << " was passed over: " << now;
  }
}

// The second date walk passes over pages the first one wrote while their
// stamps still hold their values; whatever changed in between is still brought up to date.
TEST(DateStampsSeen, TheSecondDateWalkStillSeesWhatChangedAfterTheFirst) {
  TempDir dir;
  const std::string site = dir / "site";
  auto stamp = [](const std::string& argument) {
    return "<!-- FileUpdate:" + argument + " -->x<!-- /FileUpdate -->";
  };
  WriteFile(site + "/a.htm", "<p>" + stamp("ThisFile") + "</p>");
  WriteFile(site + "/b.htm", "<p>" + stamp("c.htm") + "</p>");   // c.htm changes after b.htm
  WriteFile(site + "/c.htm", "<p>" + stamp("ThisFile") + "</p>");
  WriteFile(site + "/d.htm", "<p>" + stamp("missing.htm") + stamp("sub") + "</p>");
  WriteFile(site + "/sub/e.htm", "<p>e</p>");
  for (const char* page : {"a.htm", "b.htm", "c.htm", "d.htm", "sub/e.htm"}) {
    SetModificationTime(site + "/" + page, k2001);
  }
  RunStamps(site + "/a.htm");
  const std::string today = FileDateText(TodaysLocalDate());
  auto stamped = [](const std::string& argument, const std::string& value) {
    return "<!-- FileUpdate:" + argument + " -->" + value + "<!-- /FileUpdate -->";
  };
  EXPECT_EQ(ReadFile(site + "/a.htm"), "<p>" + stamped("ThisFile", today) + "</p>\r\n");
  EXPECT_EQ(ReadFile(site + "/b.htm"), "<p>" + stamped("c.htm", today) + "</p>\r\n");
  EXPECT_EQ(ReadFile(site + "/c.htm"), "<p>" + stamped("ThisFile", today) + "</p>\r\n");
  EXPECT_EQ(ReadFile(site + "/d.htm"), "<p>" + stamped("missing.htm", "Not Found") +
                                           stamped("sub", FolderDateText(PackDate({1, 1, 2001}))) +
                                           "</p>\r\n");
}

// The first date walk writes a page whose stamps name the page itself as the second walk would
// make it. The second walk must still end with what it would have made of the first walk's
// own text, and date the page as it would have.
class GuessedPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tool.job.Operations = &Operations();
    tool.store = &journal;
  }
  void FirstWalk(const std::string& page) {
    tool.job.AnotherDateWalkFollows = true;
    UpdatePageStamps(tool, host, page, Operation::kDateStamps);
    tool.job.AnotherDateWalkFollows = false;
    journal.Flush();
  }
  static std::string Stamp(const std::string& argument, const std::string& value) {
    return "<!-- FileUpdate:" + argument + " -->" + value + "<!-- /FileUpdate -->";
  }
  static std::string Today() { return FileDateText(TodaysLocalDate()); }

  TempDir dir;
  Tool tool;
  RecordingHost host;
  JournalWriter journal{dir.path(), "process"};
};

TEST_F(GuessedPageTest, IsWrittenAgainWhenTheDayTurnedBetweenTheWalks) {
  const std::string page = dir / "p.htm";
  WriteFile(page, "<p>" + Stamp("ThisFile", "x") + "</p>");
  SetModificationTime(page, k2001);
  FirstWalk(page);
  const std::string guessed = "<p>" + Stamp("ThisFile", Today()) + "</p>\r\n";
  ASSERT_EQ(ReadFile(page), guessed);
  ASSERT_EQ(tool.job.DateStamps.count(page), 1u);
  ASSERT_TRUE(tool.job.DateStamps[page].held);
  ASSERT_FALSE(tool.job.DateStamps[page].held->guessed.empty());

  tool.job.DateStamps[page].held->guessed_day -= 1;  // as if written yesterday
  const std::int64_t first = testing::ModificationTimeNs(page);
  struct timespec pause = {0, 20'000'000};
  nanosleep(&pause, nullptr);
  UpdatePageStamps(tool, host, page, Operation::kDateStamps);
  journal.Flush();
  EXPECT_TRUE(host.problems.empty());
  EXPECT_EQ(ReadFile(page), guessed);
  EXPECT_GT(testing::ModificationTimeNs(page), first) << "the second walk's write was left out";
}

TEST_F(GuessedPageTest, EndsAsTheFirstWalksOwnTextWouldWhenAnotherValueChanged) {
  const std::string page = dir / "q.htm";
  const std::string other = dir / "other.htm";
  WriteFile(other, "<p>other</p>");
  SetModificationTime(other, k2001);
  WriteFile(page, "<p>" + Stamp("ThisFile", "x") + Stamp("other.htm", "x") + "</p>");
  SetModificationTime(page, k2001);
  FirstWalk(page);
  const std::string day_2001 = FileDateText({1, 1, 2001});
  ASSERT_EQ(ReadFile(page),
            "<p>" + Stamp("ThisFile", Today()) + Stamp("other.htm", day_2001) + "</p>\r\n");

  SetModificationTime(other, k2099);
  UpdatePageStamps(tool, host, page, Operation::kDateStamps);
  journal.Flush();
  EXPECT_TRUE(host.problems.empty());
  EXPECT_EQ(ReadFile(page), "<p>" + Stamp("ThisFile", Today()) +
                                Stamp("other.htm", FileDateText({31, 12, 2099})) + "</p>\r\n");
}

// The size walk holds back a page with date stamps until the first date walk: a size stamp
// after it still shows the length it has once the size walk changed it.
TEST(HeldPages, AreSeenAsTheSizeWalkChangedThem) {
  TempDir dir;
  const std::string site = dir / "site";
  const std::string b = "<!-- FileSize:ThisFile -->x<!-- /FileSize -->"
                        "<!-- FileUpdate:missing.htm -->x<!-- /FileUpdate -->";
  const std::string names_b = "<!-- FileSize:b.htm -->x<!-- /FileSize -->";
  WriteFile(site + "/a.htm", names_b);
  WriteFile(site + "/b.htm", b);
  WriteFile(site + "/c.htm", names_b);
  RunStamps(site + "/a.htm");

  const std::string b_sized = "<!-- FileSize:ThisFile -->" + SizeText(b.size()) +
                              "<!-- /FileSize --><!-- FileUpdate:missing.htm -->x"
                              "<!-- /FileUpdate -->";
  EXPECT_EQ(ReadFile(site + "/b.htm"), "<!-- FileSize:ThisFile -->" + SizeText(b.size()) +
                                           "<!-- /FileSize --><!-- FileUpdate:missing.htm -->"
                                           "Not Found<!-- /FileUpdate -->\r\n");
  EXPECT_EQ(ReadFile(site + "/a.htm"),
            "<!-- FileSize:b.htm -->" + SizeText(b.size()) + "<!-- /FileSize -->\r\n");
  EXPECT_EQ(ReadFile(site + "/c.htm"),
            "<!-- FileSize:b.htm -->" + SizeText(b_sized.size() + 2) + "<!-- /FileSize -->\r\n");
}

}  // namespace
}  // namespace ts2
