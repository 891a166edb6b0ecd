// A folder of the site renamed away and replaced by a symbolic link to a folder outside it, by a
// hostile user of a shared folder: no rename, list page, roll-back or undo then writes, makes,
// renames or removes anything outside the site. Each names what it did not do.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "reliability/cli_runner.h"
#include "reliability/tree.h"
#include "support/test_support.h"

namespace ts2::reliability {
namespace {

constexpr const char* kOld = "<P>old</P>\r\n";
constexpr const char* kNew = "<P>new</P>\r\n";
constexpr const char* kOutside = "<P>outside, old</P>\r\n";

std::string Contains(const std::string& text, const std::string& part) {
  return text.find(part) == std::string::npos ? "missing \"" + part + "\" in:\n" + text : "";
}

// Replaces folder by a link to target, keeping it as folder.moved, as the shim's swap does.
void Swap(const std::string& folder, const std::string& target) {
  ASSERT_EQ(rename(folder.c_str(), (folder + ".moved").c_str()), 0);
  ASSERT_EQ(symlink(target.c_str(), folder.c_str()), 0);
}

// The target of the symbolic link at path, or "(none)".
std::string Target(const std::string& path) {
  char buffer[4096];
  const ssize_t length = readlink(path.c_str(), buffer, sizeof buffer);
  return length < 0 ? "(none)" : std::string(buffer, static_cast<std::size_t>(length));
}

void SwapBack(const std::string& folder) {
  ASSERT_EQ(unlink(folder.c_str()), 0);
  ASSERT_EQ(rename((folder + ".moved").c_str(), folder.c_str()), 0);
}

using Args = std::vector<std::string>;

class SwappedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    PutFile(site + "/a.htm", kOld);
    PutFile(site + "/sub/b.htm", kOld);
    PutFile(site + "/sub/c.htm", kOld);
    PutFile(outside + "/a.htm", kOutside);
    PutFile(outside + "/b.htm", kOutside);
    PutFile(outside + "/c.htm", kOutside);
    PutFile(outside + "/vld.html", "the validation page of another site");
  }

  // Runs the program; the opening number at of trigger first swaps folder for a link outside.
  RunResult RunSwapping(const Args& args, const std::string& trigger, int at,
                        const std::string& folder) {
    RunOptions options;
    options.preload_faults = true;
    options.environment = {{"TS2_FAULT_SWAP_ON_OPEN", trigger + "\t" + folder + "\t" + outside},
                           {"TS2_FAULT_SWAP_AT", std::to_string(at)},
                           {"TS2_FAULT_LOG", dir / "faults.log"}};
    RunResult run = RunProgram(args, dir.path(), options);
    EXPECT_EQ(Contains(Bytes(dir / "faults.log"), "swap " + folder), "");
    return run;
  }

  testing::TempDir dir;
  const std::string site = dir / "site";
  const std::string outside = dir / "outside";
};

// sub/d.htm has a second name outside the site, so it is written through a temporary file
// and a rename, after the walk has queued it: site/sub becomes a link at the read of a page in a
// later folder. No temporary is made outside, nothing is renamed over an outside page.
TEST_F(SwappedFolder, WritesNoPageThroughATemporaryFileOutsideTheSite) {
  PutFile(site + "/sub/d.htm", kOld);
  ASSERT_EQ(link((site + "/sub/d.htm").c_str(), (dir / "copy.htm").c_str()), 0);
  PutFile(site + "/zz/e.htm", kOld);
  PutFile(outside + "/d.htm", kOutside);
  const Tree before = Snapshot(outside);
  RunResult run = RunSwapping({"--set", "CaseSens=1", "process", site, "--replace", "old",
                               "--with", "new"},
                              site + "/zz/e.htm", 1, site + "/sub");
  EXPECT_EQ(Differences(before, Snapshot(outside)), "");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(Contains(run.err, site + "/sub/d.htm: lies outside the site as it was opened at the "
                              "start (a folder on its path is a link, or was moved); not "
                              "rewritten"),
            "");
  EXPECT_EQ(Bytes(site + "/sub.moved/d.htm"), kOld);
  EXPECT_EQ(Bytes(dir / "copy.htm"), kOld);
  EXPECT_EQ(Bytes(site + "/zz/e.htm"), kNew);
}

// upper lists site/sub to rename its files (after a first listing that counts them) just as it
// becomes a link: the names it finds there are not renamed.
TEST_F(SwappedFolder, RenamesNoFileOutsideTheSite) {
  const Tree before = Snapshot(outside);
  RunResult run = RunSwapping({"upper", site}, site + "/sub", 2, site + "/sub");
  EXPECT_EQ(Differences(before, Snapshot(outside)), "");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(Contains(run.err, site + "/sub/b.htm: lies outside the site as it was opened at the "
                              "start (a folder on its path is a link, or was moved); not renamed"),
            "");
  EXPECT_EQ(Bytes(site + "/A.HTM"), kOld);
  EXPECT_EQ(Bytes(site + "/sub.moved/b.htm"), kOld);
}

// The site's top folder itself becomes a link at the first read of a page: the validation page
// the command then writes goes into the top folder it opened, never over the outside one.
TEST_F(SwappedFolder, WritesNoListPageOutsideTheSite) {
  const Tree before = Snapshot(outside);
  RunResult run = RunSwapping({"--set", "CaseSens=1", "process", site, "--replace", "old",
                               "--with", "new", "--validation"},
                              site + "/a.htm", 1, site);
  EXPECT_EQ(Differences(before, Snapshot(outside)), "");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(Contains(run.err, site + "/a.htm: lies outside the site"), "");
  EXPECT_EQ(Contains(run.err, site + "/vld.html: is no longer the file journaled"), "");
  EXPECT_EQ(Bytes(site + ".moved/a.htm"), kOld);
}

// A command killed before it ends; site/sub becomes a link before the next start. The roll-back
// restores nothing outside, names the pages, and keeps the journal: once the folder is back,
// the next start rolls the command back.
TEST_F(SwappedFolder, RollsNothingBackOutsideTheSiteAndTriesAgainAtTheNextStart) {
  // z/a.htm has a second name outside the site, so its write goes through a temporary file
  // and a rename, at which the command is killed; every change is journaled by then.
  PutFile(site + "/z/a.htm", kOld);
  ASSERT_EQ(link((site + "/z/a.htm").c_str(), (dir / "copy.htm").c_str()), 0);
  RunOptions options;
  options.preload_faults = true;
  options.environment = {{"TS2_FAULT_KILL_ON_RENAME", site + "/z/a.htm"},
                         {"TS2_FAULT_LOG", dir / "faults.log"}};
  RunResult killed = RunProgram({"--set", "CaseSens=1", "process", site, "--replace", "old",
                                 "--with", "new"},
                                dir.path(), options);
  ASSERT_TRUE(killed.signaled) << killed.err;
  ASSERT_EQ(Contains(Bytes(dir / "faults.log"), "kill " + site + "/z/a.htm"), "");

  Swap(site + "/sub", outside);
  const Tree before = Snapshot(outside);
  RunResult next = RunProgram({"stats", site}, dir.path());
  EXPECT_EQ(Differences(before, Snapshot(outside)), "");
  EXPECT_EQ(next.status, 1) << next.err;
  EXPECT_EQ(Contains(next.err, site + "/sub/b.htm: lies outside the site as it was opened at the "
                               "start (a folder on its path is a link, or was moved); not "
                               "restored; tried again at the next start"),
            "");

  SwapBack(site + "/sub");
  RunResult again = RunProgram({"stats", site}, dir.path());
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(Contains(again.out + again.err, "rolled back the unfinished process"), "");
  EXPECT_EQ(Bytes(site + "/z/a.htm"), kOld);
  EXPECT_EQ(Bytes(dir / "copy.htm"), kOld);
  for (const char* page : {"/a.htm", "/sub/b.htm", "/sub/c.htm"}) {
    const std::string bytes = Bytes(site + page);
    EXPECT_TRUE(bytes == kOld || bytes == kNew) << page << ": " << bytes;
  }
}

// After a command, site/sub becomes a link to a folder whose pages hold what the command wrote:
// undo gives back nothing, outside or inside, and names them; with the folder back it works.
TEST_F(SwappedFolder, UndoesNothingOutsideTheSite) {
  ASSERT_EQ(RunProgram({"--set", "CaseSens=1", "process", site, "--replace", "old", "--with",
                        "new"},
                       dir.path())
                .status,
            0);
  PutFile(outside + "/b.htm", kNew);
  PutFile(outside + "/c.htm", kNew);
  Swap(site + "/sub", outside);
  const Tree before = Snapshot(outside);
  RunResult undo = RunProgram({"undo", site}, dir.path());
  EXPECT_EQ(Differences(before, Snapshot(outside)), "");
  EXPECT_EQ(undo.status, 1) << undo.err;
  EXPECT_EQ(Contains(undo.err, site + "/sub/b.htm: lies outside the site as it was opened at the "
                               "start (a folder on its path is a link, or was moved); nothing "
                               "undone"),
            "");
  EXPECT_EQ(Bytes(site + "/a.htm"), kNew) << "undo is all or nothing";

  SwapBack(site + "/sub");
  RunResult again = RunProgram({"undo", site}, dir.path());
  EXPECT_EQ(again.status, 0) << again.err;
  for (const char* page : {"/a.htm", "/sub/b.htm", "/sub/c.htm"}) {
    EXPECT_EQ(Bytes(site + page), kOld) << page;
  }
}

// upper --fix-links points site/ln/LINK.HTM at the new name of the page it leads to; site/ln
// becomes a link to an outside folder with a link of the same name while the pages' links are
// rewritten, after the walk that read the link: the outside link is not re-pointed.
TEST_F(SwappedFolder, RepointsNoLinkOutsideTheSite) {
  PutFile(site + "/t/b.htm", kOld);
  PutFile(site + "/a.htm", "<A HREF=\"t/b.htm\">b</A>\r\n");
  ASSERT_EQ(mkdir((site + "/ln").c_str(), 0755), 0);
  ASSERT_EQ(symlink("../t/b.htm", (site + "/ln/LINK.HTM").c_str()), 0);
  ASSERT_EQ(symlink("../t/b.htm", (outside + "/LINK.HTM").c_str()), 0);
  const Tree before = Snapshot(outside);
  RunResult run = RunSwapping({"upper", site, "--fix-links"}, site + "/A.HTM", 1, site + "/ln");
  EXPECT_EQ(Differences(before, Snapshot(outside)), "");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(Contains(run.err, site + "/ln/LINK.HTM: lies outside the site as it was opened at "
                              "the start (a folder on its path is a link, or was moved); not "
                              "re-pointed"),
            "");
  EXPECT_EQ(Bytes(site + "/A.HTM"), "<A HREF=\"t/B.HTM\">b</A>\r\n");
  EXPECT_EQ(Target(site + "/ln.moved/LINK.HTM"), "../t/b.htm");
}

// After upper --fix-links, site/ln becomes a link to an outside folder whose link of the same
// name leads where the command pointed the site's: undo re-points nothing there, undoes
// nothing in the site, and names the link; with the folder back it undoes the command.
TEST_F(SwappedFolder, UndoesNoLinkOutsideTheSite) {
  PutFile(site + "/t/b.htm", kOld);
  ASSERT_EQ(mkdir((site + "/ln").c_str(), 0755), 0);
  ASSERT_EQ(symlink("../t/b.htm", (site + "/ln/LINK.HTM").c_str()), 0);
  ASSERT_EQ(RunProgram({"upper", site, "--fix-links"}, dir.path()).status, 0);
  ASSERT_EQ(Target(site + "/ln/LINK.HTM"), "../t/B.HTM");
  ASSERT_EQ(symlink("../t/B.HTM", (outside + "/LINK.HTM").c_str()), 0);
  Swap(site + "/ln", outside);
  const Tree before = Snapshot(outside);
  RunResult undo = RunProgram({"undo", site}, dir.path());
  EXPECT_EQ(Differences(before, Snapshot(outside)), "");
  EXPECT_EQ(undo.status, 1) << undo.err;
  EXPECT_EQ(Contains(undo.err, site + "/ln/LINK.HTM: lies outside the site as it was opened at "
                               "the start (a folder on its path is a link, or was moved); "
                               "nothing undone"),
            "");
  EXPECT_EQ(Bytes(site + "/t/B.HTM"), kOld) << "undo is all or nothing";

  SwapBack(site + "/ln");
  RunResult again = RunProgram({"undo", site}, dir.path());
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(Target(site + "/ln/LINK.HTM"), "../t/b.htm");
  EXPECT_EQ(Bytes(site + "/t/b.htm"), kOld);
}

// A folder of the site moved away mid-walk, at the opening of its first page (by the walk, or by
// a reader ahead of it), and put back as a link outside or as a link to nothing, with pages a
// second old that readers read ahead: no page in the folder moved away or outside is changed.
struct MidWalkCase {
  std::string name;
  std::string readers;
  bool to_nothing;
};

class FolderSwappedMidWalk : public SwappedFolder,
                             public ::testing::WithParamInterface<MidWalkCase> {};

TEST_P(FolderSwappedMidWalk, ChangesNoPageInTheFolderMovedAwayNorOutside) {
  PutFile(site + "/zz/e.htm", kOld);
  // Pages are read ahead only once their last change lies a second back.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const Tree before = Snapshot(outside);
  RunOptions options;
  options.preload_faults = true;
  const std::string target = GetParam().to_nothing ? dir / "nowhere" : outside;
  options.environment = {{"TESSARINE2_READERS", GetParam().readers},
                         {"TS2_FAULT_SWAP_ON_OPEN",
                          site + "/sub/b.htm\t" + site + "/sub\t" + target},
                         {"TS2_FAULT_LOG", dir / "faults.log"}};
  RunResult run = RunProgram({"--set", "CaseSens=1", "process", site, "--replace", "old",
                              "--with", "new"},
                             dir.path(), options);
  ASSERT_EQ(Contains(Bytes(dir / "faults.log"), "swap " + site + "/sub"), "");
  ASSERT_FALSE(run.signaled) << run.err;
  EXPECT_EQ(Differences(before, Snapshot(outside)), "");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(Bytes(site + "/sub.moved/b.htm"), kOld);
  EXPECT_EQ(Bytes(site + "/sub.moved/c.htm"), kOld);
  EXPECT_EQ(Bytes(site + "/a.htm"), kNew);
  EXPECT_EQ(Bytes(site + "/zz/e.htm"), kNew);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderSwappedMidWalk,
    ::testing::ValuesIn(std::vector<MidWalkCase>{
        {"WalkAloneLinkOutside", "0", false},
        {"WalkAloneLinkToNothing", "0", true},
        {"ReadersLinkOutside", "4", false},
        {"ReadersLinkToNothing", "4", true},
    }),
    [](const ::testing::TestParamInfo<MidWalkCase>& param) { return param.param.name; });

}  // namespace
}  // namespace ts2::reliability
