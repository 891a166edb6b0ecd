// Another program that edits a page while a command runs keeps its edit: the page is named and
// left as that program made it, and the command ends with status 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reliability/cli_runner.h"
#include "reliability/tree.h"
#include "support/test_support.h"

namespace ts2::reliability {
namespace {

// What the fault shim's TS2_FAULT_APPEND_ON_OPEN appends.
constexpr const char* kEdit = "<P>an edit by another program</P>\n";

TEST(AnotherProgram, AppendingToAPageBetweenItsReadAndItsWriteKeepsItsEditAndNamesThePage) {
  testing::TempDir dir;
  const std::string site = dir / "site";
  const std::string page = "<P>old</P>\r\n";
  PutFile(site + "/a.htm", page);
  PutFile(site + "/b.htm", page);
  PutFile(site + "/c.htm", page);
  RunOptions options;
  options.preload_faults = true;
  // a.htm is read and its change journaled; the read of b.htm, which comes next, lets the other
  // program append to a.htm before a.htm is written.
  options.environment = {{"TS2_FAULT_APPEND_ON_OPEN", site + "/b.htm\t" + site + "/a.htm"},
                         {"TS2_FAULT_LOG", dir / "faults.log"}};
  RunResult run = RunProgram({"--set", "CaseSens=1", "process", site, "--replace", "old",
                              "--with", "new"},
                             dir.path(), options);
  ASSERT_NE(Bytes(dir / "faults.log").find("append " + site + "/a.htm"), std::string::npos)
      << Bytes(dir / "faults.log");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find(site + "/a.htm: changed by another program during the command; not "
                                "rewritten"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Bytes(site + "/a.htm"), page + kEdit);
  EXPECT_EQ(Bytes(site + "/b.htm"), "<P>new</P>\r\n");
  EXPECT_EQ(Bytes(site + "/c.htm"), "<P>new</P>\r\n");

  // Undo gives back the pages the command changed, and leaves the edited one alone.
  RunResult undo = RunProgram({"undo", site}, dir.path());
  EXPECT_EQ(Bytes(site + "/a.htm"), page + kEdit) << undo.err;
}

// A page edited by another program after a rename's first walk read its links, before the
// links are rewritten (the edit comes as the rewrite opens the first page it fixes): its links
// are left, the edit kept, and the page named; the other pages are fixed. With readers that
// read the pages ahead and without.
TEST(AnotherProgram, APageEditedBeforeItsLinksAreRewrittenKeepsItsEditAndItsLinks) {
  for (const char* readers : {"0", "4"}) {
    SCOPED_TRACE(std::string("readers ") + readers);
    testing::TempDir dir;
    const std::string site = dir / "site";
    PutFile(site + "/a.htm", "<A HREF=\"x.gif\">a</A>\r\n");
    PutFile(site + "/m.htm", "<A HREF=\"x.gif\">m</A>\r\n");
    PutFile(site + "/z.htm", "<A HREF=\"x.gif\">z</A>\r\n");
    PutFile(site + "/x.gif", "GIF89a");
    RunOptions options;
    options.preload_faults = true;
    // The first walk opens a.htm by that name; only the rewrite opens A.HTM.
    options.environment = {{"TS2_FAULT_APPEND_ON_OPEN", site + "/A.HTM\t" + site + "/Z.HTM"},
                           {"TS2_FAULT_LOG", dir / "faults.log"},
                           {"TESSARINE2_READERS", readers}};
    RunResult run = RunProgram({"upper", site, "--fix-links"}, dir.path(), options);
    ASSERT_NE(Bytes(dir / "faults.log").find("append " + site + "/Z.HTM"), std::string::npos)
        << Bytes(dir / "faults.log") << run.err;
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(site + "/Z.HTM: changed since its links were read; its links are "
                                  "left as they were"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Bytes(site + "/Z.HTM"), std::string("<A HREF=\"x.gif\">z</A>\r\n") + kEdit);
    EXPECT_EQ(Bytes(site + "/A.HTM"), "<A HREF=\"X.GIF\">a</A>\r\n");
    EXPECT_EQ(Bytes(site + "/M.HTM"), "<A HREF=\"X.GIF\">m</A>\r\n");
  }
}

// A folder of the site renamed away and replaced by a link to a folder outside it while the
// command runs: nothing outside the site is written, and the pages it would have been are named.
TEST(AnotherProgram, AFolderSwappedForALinkOutsideMidCommandLeadsNoWriteOutOfTheSite) {
  testing::TempDir dir;
  const std::string site = dir / "site";
  const std::string page = "<P>old</P>\r\n";
  PutFile(site + "/a.htm", page);
  PutFile(site + "/sub/b.htm", page);
  PutFile(site + "/sub/c.htm", page);
  PutFile(dir / "outside/b.htm", "outside " + page);
  PutFile(dir / "outside/c.htm", "outside " + page);
  const Tree outside = Snapshot(dir / "outside");
  RunOptions options;
  options.preload_faults = true;
  options.environment = {
      {"TS2_FAULT_SWAP_ON_OPEN", site + "/sub/b.htm\t" + site + "/sub\t" + (dir / "outside")},
      {"TS2_FAULT_LOG", dir / "faults.log"}};
  RunResult run = RunProgram({"--set", "CaseSens=1", "process", site, "--replace", "old",
                              "--with", "new"},
                             dir.path(), options);
  ASSERT_NE(Bytes(dir / "faults.log").find("swap " + site + "/sub"), std::string::npos)
      << Bytes(dir / "faults.log");
  EXPECT_EQ(Differences(outside, Snapshot(dir / "outside")), "");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find(site + "/sub/b.htm: lies outside the site"), std::string::npos) << run.err;
  EXPECT_EQ(Bytes(site + "/a.htm"), "<P>new</P>\r\n");
  EXPECT_EQ(Bytes(site + "/sub.moved/b.htm"), page);
}

}  // namespace
}  // namespace ts2::reliability
