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

}  // namespace
}  // namespace ts2::reliability
