// One command at a time per site: while a command holds a site, a second one that would change
// it, from either front end, stops at once, names the site and changes nothing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/descriptor.h"
#include "platform/journal_home.h"
#include "reliability/cli_runner.h"
#include "reliability/tree.h"
#include "support/test_support.h"

namespace ts2::reliability {
namespace {

using Args = std::vector<std::string>;

// The name becomes the last part of the test's name, so it must be unique in the table and hold
// only characters that GoogleTest accepts there.
struct LockedCase {
  const char* name;
  Args args;  // "SITE" stands for the site's folder
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LockedCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const LockedCase& locked, std::ostream* out) { *out << locked.name; }

const std::vector<LockedCase> kLockedCases = {
    {"Process", {"process", "SITE", "--replace", "old", "--with", "new", "--index"}},
    {"Upper", {"upper", "SITE"}},
    {"Undo", {"undo", "SITE"}},
    {"ThroughAnotherNameOfTheSite", {"process", "SITE/sub/..", "--replace", "old", "--with", "new"}},
    // A preview reads what the other command is changing: it would show neither state.
    {"ProcessPreview", {"process", "SITE", "--replace", "old", "--with", "new", "--dry-run"}},
    {"UpperPreview", {"upper", "SITE", "-n"}},
};

class SecondCommand : public ::testing::TestWithParam<LockedCase> {};

// The test process itself holds the lock while the program runs as a second process, so the clash
// doesn't depend on timing.
TEST_P(SecondCommand, StopsAtOnceWhileAnotherCommandRunsOnTheSite) {
  testing::TempDir dir;
  const std::string site = dir / "site";
  PutFile(site + "/a.htm", "<P>old</P>\r\n");
  // The sub folder must exist for the case that names the site as SITE/sub/.. to resolve.
  PutFile(site + "/sub/b.htm", "<P>old</P>\r\n");
  // A command before, so that undo would have something to do.
  ASSERT_EQ(RunProgram({"process", site, "--replace", "old", "--with", "older"}, dir.path()).status,
            0);
  // Taken after the first command, so that its own changes don't count as a difference.
  const Tree before = Snapshot(site);

  // Must come before LockSite: the lock taken here has to lie in the state folder that the program
  // started in dir uses, or the two would not meet.
  StateHomeIn state(dir.path());
  Descriptor held;
  ASSERT_EQ(LockSite(site, held), "");
  Args args = GetParam().args;
  for (std::string& arg : args) {
    // Replaces only the four letters of the marker and keeps the rest: "SITE/sub/.." becomes the
    // site's path followed by "/sub/..".
    if (arg.starts_with("SITE")) arg = site + arg.substr(4);
  }
  RunResult run = RunProgram(args, dir.path());
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("another command is running on "), std::string::npos) << run.err;
  EXPECT_EQ(Differences(before, Snapshot(site)), "");

  // Assigning an empty descriptor lets go of the lock. The same arguments must now succeed, which
  // shows that the lock alone stopped them before.
  held = Descriptor();
  RunResult after = RunProgram(args, dir.path());
  EXPECT_EQ(after.status, 0) << after.err;
}

std::string LockedName(const ::testing::TestParamInfo<LockedCase>& locked) {
  return locked.param.name;
}

INSTANTIATE_TEST_SUITE_P(Locked, SecondCommand, ::testing::ValuesIn(kLockedCases), LockedName);

TEST(SiteLock, ACommandThatChangesTheSiteStopsWhileAPreviewReadsIt) {
  testing::TempDir dir;
  const std::string site = dir / "site";
  PutFile(site + "/a.htm", "<P>old</P>\r\n");
  ASSERT_EQ(RunProgram({"process", site, "--replace", "old", "--with", "older"}, dir.path()).status,
            0);
  const Tree before = Snapshot(site);
  StateHomeIn state(dir.path());
  Descriptor shared;
  // A shared hold stands in for a running preview: it keeps out a command that writes but admits
  // another reader.
  ASSERT_EQ(ShareSiteLock(site, shared), "");
  RunResult run = RunProgram({"process", site, "--replace", "old", "--with", "new"}, dir.path());
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("another command is running on "), std::string::npos) << run.err;
  EXPECT_EQ(Differences(before, Snapshot(site)), "");
  // Two previews may read the site together.
  RunResult preview =
      RunProgram({"process", site, "--replace", "old", "--with", "new", "-n"}, dir.path());
  EXPECT_EQ(preview.status, 0) << preview.err;
}

TEST(SiteLock, StatisticsStillLookAtASiteThatAnotherCommandChanges) {
  testing::TempDir dir;
  const std::string site = dir / "site";
  PutFile(site + "/a.htm", "<P>old</P>\r\n");
  StateHomeIn state(dir.path());
  Descriptor held;
  // Held until the test ends, so stats runs wholly under another holder's exclusive lock.
  ASSERT_EQ(LockSite(site, held), "");
  RunResult run = RunProgram({"stats", site}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST(SiteLock, ALockIsTakenOncePerSiteWithinOneProgramToo) {
  testing::TempDir dir;
  const std::string site = dir / "site";
  PutFile(site + "/a.htm", "x");
  StateHomeIn state(dir.path());
  Descriptor first;
  ASSERT_EQ(LockSite(site, first), "");
  Descriptor second;
  // The other spelling must meet the same lock, while the message repeats the path as the caller
  // gave it.
  EXPECT_EQ(LockSite(site + "/.", second), "another command is running on " + site + "/.");
  EXPECT_FALSE(second.IsOpen());
}

}  // namespace
}  // namespace ts2::reliability
