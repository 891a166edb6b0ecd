// Where the journals go: never inside the site, nor the site inside their folder, and a setting
// that says where or how much is named when it cannot be followed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "reliability/cli_runner.h"
#include "reliability/tree.h"
#include "support/test_support.h"

namespace ts2::reliability {
namespace {

// Each row pairs a state folder with a site folder that must not be used together. The
// parameterised test builds both in a fresh temporary folder, runs three commands there and checks
// exit status, message and an unchanged tree. A separate test covers a malformed size limit, where
// the command still does its work.
struct PlacementCase {
  const char* name;
  const char* state_home;  // XDG_STATE_HOME; "CWD" stands for the test's folder
  const char* site;        // the site's folder below CWD
  const char* said;        // what the one line says
  const char* not_said;    // what it must not say, or nullptr
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PlacementCase; without it a failure would show the row as raw bytes.
void PrintTo(const PlacementCase& placement, std::ostream* out) { *out << placement.name; }

const std::vector<PlacementCase> kPlacementCases = {
    {"StateFolderInsideTheSite", "CWD/site/.state", "site", "lies inside the site", nullptr},
    {"StateFolderIsTheSite", "CWD/site", "site", "lies inside the site", nullptr},
    {"StateFolderThroughALinkIntoTheSite", "CWD/into/.state", "site", "lies inside the site",
     nullptr},
    {"SiteInsideTheJournalFolder", "CWD/state", "state/tessarine2/site",
     "the site lies inside the journal folder", nullptr},
    {"StateFolderBelowAFile", "CWD/file/sub", "site", "is not a folder", "File exists"},
};

class JournalPlacement : public ::testing::TestWithParam<PlacementCase> {};

// Only a leading CWD is replaced: with cwd "/tmp/x", "CWD/site/.state" becomes
// "/tmp/x/site/.state".
std::string Expanded(const std::string& text, const std::string& cwd) {
  return text.starts_with("CWD") ? cwd + text.substr(3) : text;
}

TEST_P(JournalPlacement, IsRefusedWithOneLineAndNothingIsWalked) {
  const PlacementCase& placement = GetParam();
  testing::TempDir dir;
  const std::string site = dir / placement.site;
  PutFile(site + "/a.htm", "<P>old</P>\r\n");
  PutFile(site + "/sub/b.htm", "<P>old</P>\r\n");
  PutFile(dir / "file", "not a folder");
  // Through this link "CWD/into/.state" lands in the site though its text does not begin with the
  // site's path, so comparing plain strings would miss it.
  ASSERT_EQ(symlink(site.c_str(), (dir / "into").c_str()), 0);
  // Taken after all the setup and shared by the three commands, so a file left behind by any of
  // them shows as a difference.
  const Tree before = Snapshot(dir.path());
  RunOptions options;
  options.environment = {{"XDG_STATE_HOME", Expanded(placement.state_home, dir.path())}};

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"upper", site},
        std::vector<std::string>{"process", site, "--replace", "old", "--with", "new"},
        std::vector<std::string>{"undo", site}}) {
    RunResult run = RunProgram(args, dir.path(), options);
    EXPECT_EQ(run.status, 1) << args[0] << "\n" << run.err;
    EXPECT_NE(run.err.find(placement.said), std::string::npos) << args[0] << "\n" << run.err;
    // Searching for a null pointer is undefined, hence the guard.
    if (placement.not_said != nullptr) {
      EXPECT_EQ(run.err.find(placement.not_said), std::string::npos) << run.err;
    }
    EXPECT_EQ(Differences(before, Snapshot(dir.path())), "") << args[0];
  }
}

// GoogleTest needs these names unique and made of letters, digits or underscores.
std::string PlacementName(const ::testing::TestParamInfo<PlacementCase>& placement) {
  return placement.param.name;
}

INSTANTIATE_TEST_SUITE_P(Refused, JournalPlacement, ::testing::ValuesIn(kPlacementCases),
                         PlacementName);

TEST(JournalLimitSetting, ThatIsNoNumberIsNamedAndTheCommandStillRuns) {
  testing::TempDir dir;
  const std::string site = dir / "site";
  PutFile(site + "/a.htm", "<P>old</P>\r\n");
  RunOptions options;
  options.environment = {{"TESSARINE2_JOURNAL_LIMIT", "2GB"}};
  RunResult run = RunProgram({"process", site, "--replace", "old", "--with", "new"}, dir.path(),
                             options);
  // Status 1 here does not mean refusal: the file below must still be rewritten.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("TESSARINE2_JOURNAL_LIMIT: not a number of bytes: \"2GB\""),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Bytes(site + "/a.htm"), "<P>new</P>\r\n");
}

}  // namespace
}  // namespace ts2::reliability
