// Temporary files: a command removes only those it recorded in its journal before it made
// them, never a user's file for the shape of its name; one that a killed command left is
// removed by the next start.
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

using Args = std::vector<std::string>;

// Files of the user that look like ours: the exact shape of a temporary name, and a longer one.
const std::vector<std::string> kUsersFiles = {".ts2-backup", ".ts2-Ab12Cd", "sub/.ts2-Ab12Cd",
                                              "sub/.ts2-backup.htm"};

struct CommandCase {
  const char* name;
  Args args;  // "SITE" stands for the site's folder
};

void PrintTo(const CommandCase& command, std::ostream* out) { *out << command.name; }

const std::vector<CommandCase> kCommands = {
    {"Stats", {"stats", "SITE"}},
    {"Links", {"links", "SITE"}},
    {"ProcessWithEveryJob",
     {"process", "SITE", "--replace", "old", "--with", "new", "--tag-case", "--alt-text",
      "--new-lines", "--stamps", "--validation", "--index"}},
    {"Upper", {"upper", "SITE"}},
    {"Lower", {"lower", "SITE"}},
    {"Undo", {"undo", "SITE"}},
};

class UsersTemporaryLookingFiles : public ::testing::TestWithParam<CommandCase> {};

TEST_P(UsersTemporaryLookingFiles, SurviveEveryCommand) {
  testing::TempDir dir;
  const std::string site = dir / "site";
  PutFile(site + "/a.htm", "<P>old</P>\r\n");
  PutFile(site + "/sub/b.htm", "<P>old</P>\r\n");
  for (const std::string& name : kUsersFiles) PutFile(site + "/" + name, "the user's " + name);
  ASSERT_EQ(RunProgram({"process", site, "--replace", "old", "--with", "older"}, dir.path()).status,
            0);
  Args args = GetParam().args;
  for (std::string& arg : args) {
    if (arg == "SITE") arg = site;
  }
  RunResult run = RunProgram(args, dir.path());
  EXPECT_FALSE(run.signaled) << run.err;
  for (const std::string& name : kUsersFiles) {
    EXPECT_EQ(Bytes(site + "/" + name), "the user's " + name) << name << "\n" << run.err;
  }
}

std::string CommandName(const ::testing::TestParamInfo<CommandCase>& command) {
  return command.param.name;
}

INSTANTIATE_TEST_SUITE_P(Commands, UsersTemporaryLookingFiles, ::testing::ValuesIn(kCommands),
                         CommandName);

// The temporary files of ours in the site, by name below it.
std::vector<std::string> OursIn(const std::string& site) {
  std::vector<std::string> ours;
  for (const std::string& path : Temporaries(site)) {
    bool users = false;
    for (const std::string& name : kUsersFiles) users = users || path == name;
    if (!users) ours.push_back(path);
  }
  return ours;
}

struct KilledCase {
  const char* name;
  bool outside_link;  // a.htm has a hard link outside the site: the command's write goes
                      // through a temporary file
  Args args;
};

void PrintTo(const KilledCase& killed, std::ostream* out) { *out << killed.name; }

const std::vector<KilledCase> kKilled = {
    {"ProcessOfAPageWithALinkOutside", true,
     {"process", "SITE", "--replace", "old", "--with", "new"}},
};

class KilledBeforeItsRename : public ::testing::TestWithParam<KilledCase> {};

TEST_P(KilledBeforeItsRename, LeavesATemporaryThatTheNextStartRemoves) {
  const KilledCase& killed = GetParam();
  testing::TempDir dir;
  const std::string site = dir / "site";
  PutFile(site + "/a.htm", "<P>old</P>\r\n");
  for (const std::string& name : kUsersFiles) PutFile(site + "/" + name, "the user's " + name);
  if (killed.outside_link) {
    ASSERT_EQ(link((site + "/a.htm").c_str(), (dir / "copy.htm").c_str()), 0);
  } else {
    ASSERT_EQ(RunProgram({"process", site, "--replace", "old", "--with", "new"}, dir.path()).status,
              0);
  }
  const std::string before = Bytes(site + "/a.htm");

  Args args = killed.args;
  for (std::string& arg : args) {
    if (arg == "SITE") arg = site;
  }
  RunOptions options;
  options.preload_faults = true;
  options.environment = {{"TS2_FAULT_KILL_ON_RENAME", site + "/a.htm"},
                         {"TS2_FAULT_LOG", dir / "faults.log"}};
  RunResult run = RunProgram(args, dir.path(), options);
  ASSERT_TRUE(run.signaled) << run.err;
  ASSERT_NE(Bytes(dir / "faults.log").find("kill " + site + "/a.htm"), std::string::npos);
  ASSERT_EQ(OursIn(site).size(), 1u) << "the kill came before the temporary file was made";

  RunResult next = RunProgram({"stats", site}, dir.path());
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(OursIn(site), std::vector<std::string>{});
  EXPECT_EQ(Bytes(site + "/a.htm"), before);
  for (const std::string& name : kUsersFiles) {
    EXPECT_EQ(Bytes(site + "/" + name), "the user's " + name) << name;
  }
}

std::string KilledName(const ::testing::TestParamInfo<KilledCase>& killed) {
  return killed.param.name;
}

INSTANTIATE_TEST_SUITE_P(Killed, KilledBeforeItsRename, ::testing::ValuesIn(kKilled),
                         KilledName);

}  // namespace
}  // namespace ts2::reliability
