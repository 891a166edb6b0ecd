// Pages in a read-only folder (0555, the pages writable) are rewritten in place, and roll-back
// and undo give them back in place. When that fails (the disk is full), the user is told which
// page, where its bytes are, and how it stays; the journal that can still mend it stays.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "reliability/cli_runner.h"
#include "reliability/tree.h"
#include "support/test_support.h"

namespace ts2::reliability {
namespace {

constexpr const char* kOld = "<P>old old old old</P>\r\n";
constexpr const char* kNew = "<P>n</P>\r\n";

std::string Contains(const std::string& text, const std::string& part) {
  return text.find(part) == std::string::npos ? "missing \"" + part + "\" in:\n" + text : "";
}

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The bytes of the saved file named in text after marker, up to the next ';'.
std::string SavedAfter(const std::string& text, const std::string& marker) {
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) return "<not named>";
  const std::size_t from = at + marker.size();
  return Bytes(text.substr(from, text.find(';', from) - from));
}

class ReadOnlyFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    PutFile(site + "/a.htm", kOld);
    PutFile(ro + "/b.htm", kOld);
    PutFile(ro + "/c.htm", kOld);
  }
  void TearDown() override { chmod(ro.c_str(), 0755); }

  // The shim's full disk under the read-only folder: three bytes of room in all.
  RunOptions FullDisk() const {
    RunOptions options;
    options.preload_faults = true;
    options.environment = {{"TS2_FAULT_WRITE", ro},
                           {"TS2_FAULT_WRITE_BYTES", "3"},
                           {"TS2_FAULT_LOG", dir / "faults.log"}};
    return options;
  }

  testing::TempDir dir;
  const std::string site = dir / "site";
  const std::string ro = dir / "site/ro";
};

// A command killed with a page of the folder cut short; the next start, on a full disk, cannot
// write the page back in full. It names the page, where its bytes before the command and its
// bytes now are, that it is left part written, and keeps the journal: the start after that
// gives the page back in place.
TEST_F(ReadOnlyFolder, ARollBackThatCannotWriteAPageBackNamesItAndTriesAgain) {
  // z/a.htm has a second name outside the site: its write goes through a temporary file and a
  // rename, at which the command is killed, every change journaled by then.
  PutFile(site + "/z/a.htm", kOld);
  ASSERT_EQ(link((site + "/z/a.htm").c_str(), (dir / "copy.htm").c_str()), 0);
  RunOptions kill;
  kill.preload_faults = true;
  kill.environment = {{"TS2_FAULT_KILL_ON_RENAME", site + "/z/a.htm"},
                      {"TS2_FAULT_LOG", dir / "kill.log"}};
  RunResult killed = RunProgram({"--set", "CaseSens=1", "process", site, "--replace",
                                 "old old old old", "--with", "n"},
                                dir.path(), kill);
  ASSERT_TRUE(killed.signaled) << killed.err;
  PutFile(ro + "/b.htm", "<P>n");  // as a write cut short leaves it
  const ino_t inode = InodeOf(ro + "/b.htm");
  ASSERT_EQ(chmod(ro.c_str(), 0555), 0);

  RunResult full = RunProgram({"stats", site}, dir.path(), FullDisk());
  ASSERT_EQ(Contains(Bytes(dir / "faults.log"), "write " + ro + "/b.htm"), "");
  EXPECT_EQ(full.status, 1) << full.err;
  EXPECT_EQ(Contains(full.err, ro + "/b.htm: cannot write: No space left on device"), "");
  EXPECT_EQ(Contains(full.err, "; the page is left part written, and tried again at the next "
                               "start"),
            "");
  EXPECT_EQ(SavedAfter(full.err, "; its bytes before the command are in "), kOld);
  EXPECT_EQ(SavedAfter(full.err, "; the bytes it had are in "), "<P>n");

  RunResult next = RunProgram({"stats", site}, dir.path());
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(Bytes(ro + "/b.htm"), kOld);
  EXPECT_EQ(InodeOf(ro + "/b.htm"), inode) << "given back in place";
}

// A command in the folder is done in place without a word; its undo, on a full disk, cannot
// write the folder's pages back. It names each such page as not undone and as the command left
// it, and the undo then runs again.
TEST_F(ReadOnlyFolder, AnUndoThatCannotWriteAPageBackNamesItAndLeavesItAsTheCommandLeftIt) {
  ASSERT_EQ(chmod(ro.c_str(), 0555), 0);
  const ino_t inode = InodeOf(ro + "/b.htm");
  RunResult process = RunProgram({"--set", "CaseSens=1", "process", site, "--replace",
                                  "old old old old", "--with", "n"},
                                 dir.path());
  EXPECT_EQ(process.status, 0) << process.err;
  EXPECT_EQ(Bytes(ro + "/b.htm"), kNew);
  EXPECT_EQ(InodeOf(ro + "/b.htm"), inode) << "written in place";

  RunResult full = RunProgram({"undo", site}, dir.path(), FullDisk());
  ASSERT_EQ(Contains(Bytes(dir / "faults.log"), "write " + ro + "/b.htm"), "");
  EXPECT_EQ(full.status, 1) << full.err;
  EXPECT_EQ(Contains(full.err, ro + "/b.htm: cannot write: No space left on device"), "");
  EXPECT_EQ(Contains(full.err, "; not undone: the page stays as the command left it, and the "
                               "undo can be run again"),
            "");
  EXPECT_EQ(Contains(full.err, "undid in part the process of "), "");
  EXPECT_EQ(Bytes(ro + "/b.htm"), kNew);

  // The pages of the folder stay as the command left them; a.htm, given back through a new
  // file in its writable folder, is undone.
  RunResult next = RunProgram({"stats", site}, dir.path());
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(Bytes(ro + "/b.htm"), kNew);
  EXPECT_EQ(Bytes(ro + "/c.htm"), kNew);
  EXPECT_EQ(Bytes(site + "/a.htm"), kOld);
  RunResult undo = RunProgram({"undo", site}, dir.path());
  EXPECT_EQ(undo.status, 0) << undo.err;
  for (const char* page : {"/a.htm", "/ro/b.htm", "/ro/c.htm"}) {
    EXPECT_EQ(Bytes(site + page), kOld) << page;
  }
  EXPECT_EQ(InodeOf(ro + "/b.htm"), inode) << "given back in place";
}

}  // namespace
}  // namespace ts2::reliability
