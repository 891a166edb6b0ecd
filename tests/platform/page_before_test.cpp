/*
 * Checks that the runs of old bytes kept at each change of a page suffice to bring back the page
 * as it was before the first change. KeptBytes stands in for the journal: its Change asks
 * ChangedRuns what to keep, writes those bytes to a file and adds the runs to before.kept.
 * TakeBackToBefore then rebuilds the page from a changed or half-written copy, reading through the
 * same descriptor. One PageBefore and one KeptBytes must stay together through a series of
 * changes, since the held runs point into that file.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/kept_runs.h"
#include "platform/page_before.h"
#include "support/test_support.h"

namespace ts2 {
namespace {

// A journal of kept bytes only: each change's runs are appended to a file as the command's
// journal appends them, and read back from it.
class KeptBytes {
 public:
  // O_TRUNC lets the random test reopen the same path in each trial: the file is empty again,
  // matching an end_ of 0.
  explicit KeptBytes(const std::string& path)
      : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {}
  ~KeptBytes() { close(fd_); }
  // A copy would close the same descriptor a second time.
  KeptBytes(const KeptBytes&) = delete;
  KeptBytes& operator=(const KeptBytes&) = delete;
  int Fd() const { return fd_; }

  // Journals the change from now to changed of before; returns the runs it kept.
  std::vector<KeptRun> Change(PageBefore& before, const std::string& now,
                              const std::string& changed) {
    std::string error;
    std::vector<KeptRun> runs = ChangedRuns(before, now, "", changed, "", error);
    EXPECT_EQ(error, "");
    // A few bytes of fields between records, as in the journal.
    end_ += 9;
    // By reference, so that the offsets reach both before.kept and the caller. With runs 9000+2
    // and 9100+2 as the first change, the offsets are 9 and 11, end_ becomes 13, and the next
    // change starts at 22.
    for (KeptRun& run : runs) {
      run.journal_offset = end_;
      // Taken from now, not from changed: the journal needs the bytes about to be overwritten.
      const std::string bytes = now.substr(static_cast<std::size_t>(run.at),
                                           static_cast<std::size_t>(run.length));
      EXPECT_EQ(pwrite(fd_, bytes.data(), bytes.size(), end_),
                static_cast<ssize_t>(bytes.size()));
      end_ += run.length;
    }
    // Added only once each run has its journal offset. From here on, the next ChangedRuns leaves
    // these bytes out.
    before.kept.Add(runs);
    return runs;
  }

 private:
  int fd_;
  std::int64_t end_ = 0;
};

std::vector<KeptRun> Held(const KeptRuns& kept) {
  std::vector<KeptRun> runs;
  KeptRuns::Reader reader(kept);
  for (KeptRun run; reader.Next(run);) runs.push_back(run);
  return runs;
}

// Writes runs as place+length, such as "9000+4 9020+4", and "" for none. Journal offsets are left
// out.
std::string Shape(const std::vector<KeptRun>& runs) {
  std::string shape;
  for (const KeptRun& run : runs) {
    shape += (shape.empty() ? "" : " ") + std::to_string(run.at) + "+" +
             std::to_string(run.length);
  }
  return shape;
}

std::string Page(std::size_t size) {
  std::string page;
  for (std::size_t i = 0; page.size() < size; ++i) page += "line " + std::to_string(i) + "\r\n";
  page.resize(size);
  return page;
}

// Overwrites in place, so the size stays the same as long as put ends within text.
std::string With(std::string text, std::size_t at, const std::string& put) {
  return text.replace(at, put.size(), put);
}

struct RunsCase {
  const char* name;
  std::string page;
  std::string changed;
  const char* runs;  // what the first change keeps
};

std::vector<RunsCase> RunsCases() {
  const std::string page = Page(20000);
  std::string every_line = page;
  // '#' does not occur in the page, so each one is a real change: 41 of them here, from 4096 to
  // 8096, against eight below.
  for (std::size_t at = 4096; at < 8192; at += 100) every_line[at] = '#';
  std::string eight = page;
  for (std::size_t at = 4100; at < 4900; at += 100) eight[at] = '#';
  // Words 8 equal bytes apart share a run, those 98 apart do not. When the size changes, all from
  // the first difference to the old end is kept: 20000 - 12345 = 7655.
  return {
      {"AWordInTheMiddleKeepsItsBytesOnly", page, With(page, 9000, "WORD"), "9000+4"},
      {"TwoWordsCloseTogetherAreOneRun", page, With(With(page, 9000, "AB"), 9010, "CD"),
       "9000+12"},
      {"TwoWordsFarApartAreTwoRuns", page, With(With(page, 9000, "AB"), 9100, "CD"),
       "9000+2 9100+2"},
      {"EightChangesInABlockAreEightRuns", page, eight,
       "4100+1 4200+1 4300+1 4400+1 4500+1 4600+1 4700+1 4800+1"},
      {"ABlockWithMoreChangesIsKeptWhole", page, every_line, "4096+4096"},
      {"AChangeAcrossABlockEdgeIsOneRun", page, With(page, 4094, "WXYZ"), "4094+4"},
      {"ALongerPageKeepsAllFromItsFirstChange", page,
       page.substr(0, 15000) + "more" + page.substr(15000), "15000+5000"},
      {"AShorterPageKeepsAllFromItsFirstChange", page, page.substr(0, 12345),
       "12345+7655"},
      {"TheSameBytesKeepNothing", page, page, ""},
  };
}

void PrintTo(const RunsCase& c, std::ostream* out) { *out << c.name; }

class ChangedRunsTest : public ::testing::TestWithParam<RunsCase> {};

TEST_P(ChangedRunsTest, KeepsOnlyWhatTheChangeAltersAndGivesThePageBack) {
  const RunsCase& c = GetParam();
  testing::TempDir dir;
  KeptBytes journal(dir / "journal");
  PageBefore before = StartPageBefore("p", static_cast<std::int64_t>(c.page.size()), 0, 0, 0);
  EXPECT_EQ(Shape(journal.Change(before, c.page, c.changed)), c.runs);
  std::string bytes = c.changed;
  ASSERT_EQ(TakeBackToBefore(journal.Fd(), before, bytes), "");
  // Compared inside EXPECT_TRUE so that a failure does not print two pages of 20000 bytes.
  EXPECT_TRUE(bytes == c.page);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedRunsTest, ::testing::ValuesIn(RunsCases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ChangedRuns, ALaterChangeKeepsOnlyBytesNotKeptYetAndNeverJoinsAcrossThem) {
  const std::string page = Page(20000);
  testing::TempDir dir;
  KeptBytes journal(dir / "journal");
  PageBefore before = StartPageBefore("p", static_cast<std::int64_t>(page.size()), 0, 0, 0);
  const std::string first = With(With(page, 9000, "AAAA"), 9020, "BBBB");
  EXPECT_EQ(Shape(journal.Change(before, page, first)), "9000+4 9020+4");
  // Over the kept bytes and the bytes beside them, and close on both sides of a kept run.
  const std::string second = With(With(first, 8998, "CCCCCCCCCC"), 9018, "DD");
  // The Cs cover 8998 to 9007, of which 9000 to 9003 are already kept. The rest, 9004 to 9007,
  // joins the DD at 9018 across ten equal bytes, giving 9004+16, which stops right at the kept run
  // at 9020.
  EXPECT_EQ(Shape(journal.Change(before, first, second)), "8998+2 9004+16");
  // Touching runs stay apart because their bytes lie apart in the journal: in this order at 26, 9,
  // 28 and 13.
  EXPECT_EQ(Shape(Held(before.kept)), "8998+2 9000+4 9004+16 9020+4");
  std::string bytes = second;
  ASSERT_EQ(TakeBackToBefore(journal.Fd(), before, bytes), "");
  EXPECT_TRUE(bytes == page);
}

TEST(ChangedRuns, APageShorterThanTheJournalKnowsIsRefused) {
  const std::string page = Page(10000);
  PageBefore before = StartPageBefore("p", static_cast<std::int64_t>(page.size()), 0, 0, 0);
  std::string error;
  const std::string now = page.substr(0, 9000);
  // The edit at 100 gives the call something to keep, so the empty result comes from the refusal.
  EXPECT_TRUE(ChangedRuns(before, now, "", With(now, 100, "X"), "", error).empty());
  EXPECT_EQ(error, "the page is shorter than the journal knows it");
}

// Any state a write of the command can leave: every byte as it was or as it becomes. With
// what the journal kept, each gives the page back as it was before the command, after each of
// several changes of any kind.
TEST(ChangedRuns, EveryStateAWriteCanLeaveComesBackToThePageBeforeTheCommand) {
  std::mt19937 random(12345);
  // Gives 0 to n - 1. n must not be 0, as n - 1 would wrap round; hence the check for an empty
  // page and the + 1 at the cut below.
  auto below = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  testing::TempDir dir;
  for (int trial = 0; trial < 200; ++trial) {
    const std::string original = Page(1 + below(30000));
    KeptBytes journal(dir / "journal");
    PageBefore before =
        StartPageBefore("p", static_cast<std::int64_t>(original.size()), 0, 0, 0);
    std::string now = original;
    for (int change = 0; change < 4; ++change) {
      std::string changed = now;
      const std::size_t edits = 1 + below(change == 0 ? 40 : 300);
      for (std::size_t e = 0; e < edits && !changed.empty(); ++e) {
        const std::size_t at = below(changed.size());
        // Two of the eight values shift the bytes behind them and mostly alter the size; the other
        // six overwrite one byte.
        switch (below(8)) {
          case 0:
            changed.insert(at, "ins");
            break;
          case 1:
            changed.erase(at, 1 + below(5));
            break;
          default:
            changed[at] = static_cast<char>('A' + below(26));
        }
      }
      journal.Change(before, now, changed);
      const std::vector<KeptRun> held = Held(before.kept);
      for (std::size_t i = 1; i < held.size(); ++i) {
        // Runs may touch but not overlap, or two kept versions would claim the same byte.
        ASSERT_GE(held[i].at, held[i - 1].at + held[i - 1].length) << "runs overlap";
      }
      // Written in place from the start, cut short anywhere, or with its sectors mixed.
      std::vector<std::string> states = {changed};
      // From 0, nothing written yet, to the full size. With now "abcdef", changed "XYZ" and a cut
      // at 2, the state is "XYcdef".
      const std::size_t cut = below(changed.size() + 1);
      std::string cut_short = changed.substr(0, cut);
      if (cut < now.size()) cut_short += now.substr(cut);
      states.push_back(cut_short);
      // Sectors can be mixed only while both pages have the same size; the last one may be shorter
      // than 512 bytes.
      if (changed.size() == now.size()) {
        std::string mixed = now;
        for (std::size_t s = 0; s < mixed.size(); s += 512) {
          if (below(2) == 0) mixed.replace(s, 512, changed.substr(s, 512));
        }
        states.push_back(mixed);
      }
      // A copy, since taking back rewrites it. The same before serves each state and the changes
      // that follow, so taking back must not use up the kept runs.
      for (std::string state : states) {
        ASSERT_EQ(TakeBackToBefore(journal.Fd(), before, state), "");
        ASSERT_TRUE(state == original) << "trial " << trial << ", change " << change;
      }
      now = changed;
    }
  }
}

TEST(KeptRuns, RunsAddedInAnyOrderAreHeldInTheOrderOfTheirPlace) {
  KeptRuns kept;
  // Each entry is place, length, journal offset.
  kept.Add(std::vector<KeptRun>{{100, 10, 5000}, {300, 1, 5010}});
  kept.Add(std::vector<KeptRun>{{400, 7, 6000}});
  // These land before, between and behind the runs already held.
  kept.Add(std::vector<KeptRun>{{0, 50, 7000}, {200, 20, 7050}, {1 << 30, 3, 7070}});
  const std::vector<KeptRun> held = Held(kept);
  ASSERT_EQ(Shape(held), "0+50 100+10 200+20 300+1 400+7 1073741824+3");
  // Each offset must move along with its run: 7000 belongs to the run at 0, 5000 to the one at
  // 100.
  const std::vector<std::int64_t> offsets = {7000, 5000, 7050, 5010, 6000, 7070};
  for (std::size_t i = 0; i < held.size(); ++i) EXPECT_EQ(held[i].journal_offset, offsets[i]);
  EXPECT_EQ(kept.FirstAt(), 0);
  EXPECT_FALSE(KeptRuns().FirstAt());
}

}  // namespace
}  // namespace ts2
