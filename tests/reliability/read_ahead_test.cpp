// Pages read ahead by the reader threads change nothing that a command does: every job leaves
// the same tree and names the same problems in the same order, whatever the number of readers,
// and a page whose read fails is named at its own turn.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "reliability/cli_runner.h"
#include "reliability/tree.h"
#include "support/test_support.h"

namespace ts2::reliability {
namespace {

std::string Page(int i) {
  const std::string n = std::to_string(i);
  return "<html><body><p>page " + n + " old words</p><img src=\"x" + n + ".gif\">\n" +
         "<!-- FileSize:p" + n + ".htm -->x<!-- /FileSize -->\n" +
         "<!-- FileUpdate:. -->x<!-- /FileUpdate -->\n</body></html>\n";
}

// A site of three folders of pages, markup and plain text, that every job has work in.
void MakeSite(const std::string& site) {
  for (const std::string folder : {"", "/sub", "/sub/deeper", "/zed"}) {
    for (int i = 0; i < 12; ++i) {
      PutFile(site + folder + "/p" + std::to_string(i) + ".htm", Page(i));
    }
    PutFile(site + folder + "/notes.txt", "old notes\r\n");
  }
}

// Every job in one command, as a user ticks them all.
std::vector<std::string> AllJobs(const std::string& site) {
  return {"--set", "TagCase=Upper", "--set", "NuLine=2", "--set", "FilFil=", "--set",
          "IdxMet=1", "process", site, "--replace", "old", "--with", "new", "--tag-case",
          "--alt-text", "--new-lines", "--stamps", "--validation", "--index"};
}

// text with every occurrence of from replaced by to.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

struct ReadersCase {
  const char* name;
  const char* readers;  // TESSARINE2_READERS
};

void PrintTo(const ReadersCase& c, std::ostream* out) { *out << c.name; }

class ReadAhead : public ::testing::TestWithParam<ReadersCase> {};

TEST_P(ReadAhead, EveryJobLeavesWhatTheWalkAloneLeavesAndNamesAFailedReadInTurn) {
  testing::TempDir dir;
  const std::string alone = dir / "alone";
  const std::string ahead = dir / "ahead";
  MakeSite(alone);
  MakeSite(ahead);
  // Pages are read ahead only once their last change lies a clock step back.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  std::vector<RunResult> runs;
  for (const auto& [site, readers] : {std::pair{alone, "0"}, std::pair{ahead, GetParam().readers}}) {
    RunOptions options;
    options.preload_faults = true;
    options.environment = {{"TESSARINE2_READERS", readers},
                           {"TS2_FAULT_READ", site + "/sub/p3.htm"},
                           {"TS2_FAULT_LOG", dir / (std::string(readers) + ".log")}};
    runs.push_back(RunProgram(AllJobs(site), dir.path(), options));
  }
  ASSERT_FALSE(runs[1].hung);
  ASSERT_FALSE(runs[1].signaled) << runs[1].err;
  EXPECT_EQ(runs[0].status, 1) << runs[0].err;
  EXPECT_NE(runs[0].err.find(alone + "/sub/p3.htm: "), std::string::npos) << runs[0].err;
  EXPECT_EQ(runs[1].status, runs[0].status);
  EXPECT_EQ(Replaced(runs[1].err, ahead, alone), runs[0].err);
  EXPECT_EQ(Differences(Snapshot(alone), Snapshot(ahead)), "");
}

const ReadersCase kReadersCases[] = {{"OneReader", "1"}, {"TwoReaders", "2"}, {"EightReaders", "8"}};

std::string CaseName(const ::testing::TestParamInfo<ReadersCase>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Readers, ReadAhead, ::testing::ValuesIn(kReadersCases), CaseName);

}  // namespace
}  // namespace ts2::reliability
