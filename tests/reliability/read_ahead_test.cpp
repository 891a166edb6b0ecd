// Pages read ahead by the reader threads change nothing that a command does: every job leaves
// the same tree and names the same problems in the same order, whatever the number of readers,
// and a page whose read fails is named at its own turn.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "reliability/cli_runner.h"
#include "reliability/tree.h"
#include "platform/file_system.h"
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

RunResult RunAllJobs(const std::string& site, const std::string& readers,
                     const std::string& log) {
  RunOptions options;
  options.preload_faults = true;
  options.environment = {{"TESSARINE2_READERS", readers},
                         {"TS2_FAULT_READ", site + "/sub/p3.htm"},
                         {"TS2_FAULT_LOG", log}};
  return RunProgram(AllJobs(site), FolderOfPath(site), options);
}

TEST(ReadAhead, EveryJobLeavesWhatTheWalkAloneLeavesAndNamesAFailedReadInTurn) {
  testing::TempDir dir;
  const std::vector<std::string> readers = {"0", "1", "2", "8"};
  for (const std::string& count : readers) MakeSite(dir / ("site" + count));
  // Pages are read ahead only once their last change lies a second back.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const std::string alone = dir / "site0";
  const RunResult reference = RunAllJobs(alone, "0", dir / "faults0.log");
  EXPECT_EQ(reference.status, 1) << reference.err;
  EXPECT_NE(reference.err.find(alone + "/sub/p3.htm: "), std::string::npos) << reference.err;
  const Tree expected = Snapshot(alone);
  for (const std::string& count : readers) {
    if (count == "0") continue;
    SCOPED_TRACE("TESSARINE2_READERS=" + count);
    const std::string site = dir / ("site" + count);
    const RunResult run = RunAllJobs(site, count, dir / ("faults" + count + ".log"));
    ASSERT_FALSE(run.hung);
    ASSERT_FALSE(run.signaled) << run.err;
    EXPECT_EQ(run.status, reference.status);
    EXPECT_EQ(Replaced(run.err, site, alone), reference.err);
    EXPECT_EQ(Differences(expected, Snapshot(site)), "");
  }
}

// Pages whose names already read in upper case, settled, that link to files the rename
// changes: the rewrite after the renames reads them ahead. Pages renamed too, which it reads
// at their turn.
void MakeLinkedSite(const std::string& site) {
  for (const std::string folder : {"", "/sub", "/sub/deeper"}) {
    for (int i = 0; i < 6; ++i) {
      const std::string n = std::to_string(i);
      PutFile(site + folder + "/P" + n + ".HTM",
              "<html><body><a href=\"low" + n + ".htm\">low</a><img src=\"pic" + n +
                  ".gif\"><a href=\"../P0.HTM#top\">up</a>\n<img src='pic" + n +
                  ".gif'></body></html>\n");
      PutFile(site + folder + "/low" + n + ".htm",
              "<html><body><a href=\"P" + n + ".HTM\">back</a><img src=\"pic" + n +
                  ".gif\"></body></html>\n");
      PutFile(site + folder + "/pic" + n + ".gif", "GIF89a");
    }
  }
}

TEST(ReadAhead, TheLinksRewrittenAfterARenameAreTheSameAndUndoGivesTheSiteBack) {
  testing::TempDir dir;
  const std::vector<std::string> readers = {"0", "1", "2", "8"};
  for (const std::string& count : readers) MakeLinkedSite(dir / ("site" + count));
  // Read ahead only once their change time lies more than a whole second back.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  const Tree original = Snapshot(dir / "site0");
  auto upper = [&](const std::string& site, const std::string& count) {
    RunOptions options;
    options.environment = {{"TESSARINE2_READERS", count}};
    return RunProgram({"upper", site, "--fix-links"}, FolderOfPath(site), options);
  };
  const std::string alone = dir / "site0";
  const RunResult reference = upper(alone, "0");
  EXPECT_EQ(reference.status, 0) << reference.err;
  EXPECT_NE(reference.err.find("updated "), std::string::npos) << reference.err;
  const Tree expected = Snapshot(alone);
  for (const std::string& count : readers) {
    if (count == "0") continue;
    SCOPED_TRACE("TESSARINE2_READERS=" + count);
    const std::string site = dir / ("site" + count);
    const RunResult run = upper(site, count);
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.status, reference.status);
    EXPECT_EQ(Replaced(run.out, site, alone), reference.out);
    EXPECT_EQ(Replaced(run.err, site, alone), reference.err);
    EXPECT_EQ(Differences(expected, Snapshot(site)), "");
    const RunResult undo = RunProgram({"undo", site}, FolderOfPath(site));
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(Differences(original, Snapshot(site)), "");
  }
}

}  // namespace
}  // namespace ts2::reliability
