// A page is journaled once per command, and only in the blocks the command changes: a command
// whose jobs change a long page in a few places keeps a journal of those blocks, a kill or a
// full disk in the middle of the second job's write gives the page back as it was before the
// command, and a command whose journal alone passes the limit keeps it and says so. Journals left by the
// build before, with one record per change, still roll back and undo.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/content_hash.h"
#include "platform/journal_file.h"
#include "platform/journal_format.h"
#include "platform/journal_home.h"
#include "platform/page_batches.h"
#include "reliability/cli_runner.h"
#include "reliability/tree.h"
#include "support/test_support.h"

namespace ts2::reliability {
namespace {

using testing::ModificationTimeNs;

// A page larger than a batch, so that each job writes it at once: the tag case's write comes
// after the find and replace's write is on disk. Both jobs change its first block; the tag
// case changes its last block too.
std::string LongPage() {
  std::string page = "<html><head><title>Widgets</title></head><body>\n";
  for (int line = 0; static_cast<std::int64_t>(page.size()) < kBatchBytes + (1 << 20); ++line) {
    page += "plain words with no tag in them, line " + std::to_string(line) + "\n";
  }
  return page + "<p>the end</p></body></html>\n";
}

const std::vector<std::string> kTwoJobs = {"--set", "TagCase=Upper", "process", "SITE",
                                           "--replace", "Widgets", "--with", "Gadgets",
                                           "--tag-case"};

std::vector<std::string> WithSite(std::vector<std::string> args, const std::string& site) {
  for (std::string& arg : args) {
    if (arg == "SITE") arg = site;
  }
  return args;
}

// The bytes of every journal the runner's state folder holds.
std::int64_t JournalBytes(const std::string& cwd) {
  std::int64_t bytes = 0;
  const std::filesystem::path home = std::filesystem::path(cwd) / ".state" / "tessarine2";
  if (!std::filesystem::exists(home)) return 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
    if (entry.is_regular_file() && entry.path().extension() == ".journal") {
      bytes += static_cast<std::int64_t>(entry.file_size());
    }
  }
  return bytes;
}

TEST(JournalSize, OneCommandKeepsOnlyTheBlocksItsJobsChangeOnceAndUndoesWhole) {
  testing::TempDir dir;
  const std::string site = dir / "site";
  const std::string page = site + "/long.htm";
  const std::string original = LongPage();
  PutFile(page, original);
  const std::int64_t time_before = ModificationTimeNs(page);

  RunResult run = RunProgram(WithSite(kTwoJobs, site), dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string changed = Bytes(page);
  ASSERT_NE(changed.find("<TITLE>Gadgets</TITLE>"), std::string::npos);
  ASSERT_NE(changed.find("</BODY></HTML>"), std::string::npos);
  // Three blocks of 4 KB changed (the first by both jobs, the last two by one); each job
  // journaled the whole page before.
  EXPECT_LT(JournalBytes(dir.path()), 64 * 1024) << "of a page of " << original.size();

  RunResult undo = RunProgram({"undo", site}, dir.path());
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_TRUE(Bytes(page) == original);
  EXPECT_EQ(ModificationTimeNs(page), time_before);
}

TEST(JournalSize, AKillInTheMiddleOfTheSecondJobsWriteRollsThePageBackToBeforeTheCommand) {
  testing::TempDir dir;
  const std::string site = dir / "site";
  const std::string page = site + "/long.htm";
  const std::string original = LongPage();
  PutFile(page, original);
  ASSERT_EQ(chmod(page.c_str(), 0640), 0);
  const std::int64_t time_before = ModificationTimeNs(page);

  RunOptions options;
  options.preload_faults = true;
  options.environment = {{"TS2_FAULT_KILL_ON_WRITE", page},
                         {"TS2_FAULT_KILL_ON_WRITE_COUNT", "2"},
                         {"TS2_FAULT_LOG", dir / "faults.log"}};
  RunResult run = RunProgram(WithSite(kTwoJobs, site), dir.path(), options);
  ASSERT_TRUE(run.signaled) << run.err;
  ASSERT_NE(Bytes(dir / "faults.log").find("kill " + page), std::string::npos);
  const std::string torn = Bytes(page);
  ASSERT_NE(torn.find("<TITLE>Gadgets</TITLE>"), std::string::npos) << "the second write began";
  ASSERT_NE(torn.find("Gadgets"), std::string::npos);
  ASSERT_EQ(torn.find("</BODY></HTML>"), std::string::npos) << "the second write was not cut";

  RunResult next = RunProgram({"stats", site}, dir.path());
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_TRUE(Bytes(page) == original) << "the page is not as it was before the command";
  EXPECT_EQ(ModificationTimeNs(page), time_before);
  struct stat st {};
  ASSERT_EQ(stat(page.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(JournalSize, AFullDiskInTheSecondJobsWriteGivesThePageBackAsItWasBeforeTheCommand) {
  testing::TempDir dir;
  const std::string site = dir / "site";
  const std::string page = site + "/long.htm";
  const std::string original = LongPage();
  PutFile(page, original);
  const std::int64_t time_before = ModificationTimeNs(page);

  // The find and replace keeps the page's length and needs no room; the line breaks grow it.
  RunOptions options;
  options.preload_faults = true;
  options.environment = {{"TS2_FAULT_WRITE", site}, {"TS2_FAULT_LOG", dir / "faults.log"}};
  RunResult run = RunProgram({"--set", "NuLine=2", "process", site, "--replace", "Widgets",
                              "--with", "Gadgets", "--new-lines"},
                             dir.path(), options);
  EXPECT_EQ(run.status, 1) << run.err;
  ASSERT_NE(Bytes(dir / "faults.log").find("write " + page), std::string::npos);
  EXPECT_NE(run.err.find(page + ": cannot write: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("; the page was given back as it was before the command"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(Bytes(page) == original) << "the page is not as it was before the command";
  EXPECT_EQ(ModificationTimeNs(page), time_before);

  RunResult undo = RunProgram({"undo", site}, dir.path());
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_TRUE(Bytes(page) == original);
}

TEST(JournalSize, ACommandWhoseJournalAlonePassesTheLimitKeepsItAndSaysSoOnce) {
  testing::TempDir dir;
  const std::string site = dir / "site";
  const std::string original = "<P>old</P>" + std::string(20000, 'x') + "\r\n";
  PutFile(site + "/a.htm", original);
  PutFile(site + "/b.htm", original);
  RunOptions options;
  options.environment = {{"TESSARINE2_JOURNAL_LIMIT", "4096"}};

  // Every x becomes a y: the journal keeps the pages' bytes, not only a word.
  RunResult run =
      RunProgram({"process", site, "--replace", "x", "--with", "y"}, dir.path(), options);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string notice = "passes the journal limit of 4096 bytes";
  const std::size_t at = run.err.find(notice);
  ASSERT_NE(at, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(notice, at + 1), std::string::npos) << run.err;
  EXPECT_GT(JournalBytes(dir.path()), 4096);

  RunResult undo = RunProgram({"undo", site}, dir.path(), options);
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(Bytes(site + "/a.htm"), original);
  EXPECT_EQ(Bytes(site + "/b.htm"), original);
}

// Appends a record of the build before: a change of page from `from` to `to`, the first keep
// bytes (whole blocks both share) left out.
void AppendOldChange(JournalFile& journal, const std::string& page, const std::string& from,
                     const std::string& to, std::int64_t keep, std::int64_t mtime_ns) {
  Record record;
  record.kind = keep > 0 ? RecordKind::kPageFromKept : RecordKind::kPage;
  record.path = page;
  record.original_length = static_cast<std::int64_t>(from.size());
  record.original_hash = ContentHash(from);
  record.mode = S_IFREG | 0644;
  record.mtime_sec = mtime_ns / 1'000'000'000;
  record.mtime_nsec = mtime_ns % 1'000'000'000;
  record.new_length = static_cast<std::int64_t>(to.size());
  record.new_hash = ContentHash(to);
  record.keep = keep;
  ASSERT_EQ(journal.Append(record.kind, RecordFields(record),
                           std::string_view(from).substr(static_cast<std::size_t>(keep))),
            "");
}

// Two changes of one page as the build before journaled them, the second from a kept start.
struct OldJournal {
  std::string original = std::string(8192, 'a') + "<P>one</P>";
  std::string first = std::string(8192, 'a') + "<P>two</P>";
  std::string second = std::string(8192, 'a') + "<P>three</P>";
};

void WriteOldJournal(const std::string& site, const std::string& page, const OldJournal& old,
                     std::int64_t time_before, bool ended) {
  const std::string folder = SiteJournalFolder(site);
  ASSERT_TRUE(MakeFolders(folder));
  JournalFile journal;
  ASSERT_EQ(journal.Create(folder, site, "process"), "");
  AppendOldChange(journal, page, old.original, old.first, 0, time_before);
  AppendOldChange(journal, page, old.first, old.second, 8192, time_before + 1000);
  ASSERT_EQ(journal.Sync(), "");
  if (ended) {
    journal.End();
  } else {
    journal.Close();
  }
}

TEST(OldJournals, AnUnfinishedOneStillRollsATornPageBackToBeforeItsLastChange) {
  testing::TempDir dir;
  const std::string site = std::filesystem::canonical(dir.path()).string() + "/site";
  const std::string page = site + "/a.htm";
  const OldJournal old;
  PutFile(page, old.first);
  {
    StateHomeIn state(dir.path());
    WriteOldJournal(site, page, old, ModificationTimeNs(page), false);
  }
  PutFile(page, std::string(8192, 'a') + "<P>th");  // the second write cut short

  RunResult next = RunProgram({"stats", site}, dir.path());
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(Bytes(page), old.first);
}

TEST(OldJournals, AFinishedOneStillUndoesThroughEveryChange) {
  testing::TempDir dir;
  const std::string site = std::filesystem::canonical(dir.path()).string() + "/site";
  const std::string page = site + "/a.htm";
  const OldJournal old;
  PutFile(page, old.original);
  const std::int64_t time_before = ModificationTimeNs(page);
  PutFile(page, old.second);
  {
    StateHomeIn state(dir.path());
    WriteOldJournal(site, page, old, time_before, true);
  }

  RunResult undo = RunProgram({"undo", site}, dir.path());
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(Bytes(page), old.original);
  EXPECT_EQ(ModificationTimeNs(page), time_before);
}

}  // namespace
}  // namespace ts2::reliability
