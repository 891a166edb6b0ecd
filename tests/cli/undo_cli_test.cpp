// Undo through the command line: after every command that changes a site, undo gives back
// the site exactly as it was: names, bytes, modes and times of files and folders, and the
// names of one file as one file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace ts2 {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using testing::ModificationTimeNs;
using testing::ReadFile;
using testing::RunCli;
using testing::TempDir;
using testing::WriteFile;

// A file, folder or symbolic link as undo must give it back: bytes (a link's target), mode,
// time, and for a file with several names the first of them, so that two names of one file
// are told from two files.
struct FileShot {
  std::string bytes;
  unsigned mode = 0;
  std::int64_t mtime_ns = 0;
  std::string first_name;
  bool operator==(const FileShot&) const = default;
};
using SiteShot = std::map<std::string, FileShot>;

SiteShot Snapshot(const std::string& root) {
  SiteShot shot;
  std::map<std::pair<dev_t, ino_t>, std::vector<std::string>> names;  // of files with several
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string path = entry.path().string();
    const std::string relative = path.substr(root.size());
    struct stat st {};
    lstat(path.c_str(), &st);
    FileShot file{"", st.st_mode & 07777u,
                  static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                  ""};
    if (S_ISLNK(st.st_mode)) {
      file = {"-> " + fs::read_symlink(entry.path()).string(), 0, 0, ""};
    } else if (S_ISREG(st.st_mode)) {
      file.bytes = ReadFile(path);
      if (st.st_nlink > 1) names[{st.st_dev, st.st_ino}].push_back(relative);
    }
    shot[relative] = file;
  }
  for (const auto& [id, group] : names) {
    const std::string first = *std::min_element(group.begin(), group.end());
    for (const std::string& name : group) shot[name].first_name = first;
  }
  shot[""] = {"", 0, ModificationTimeNs(root), ""};
  return shot;
}

struct UndoCase {
  const char* name;
  std::vector<std::string> args;  // after "COMMAND SITE"
  const char* command;
};
void PrintTo(const UndoCase& c, std::ostream* os) { *os << c.name; }


class UndoAfterEachJob : public ::testing::TestWithParam<UndoCase> {};

TEST_P(UndoAfterEachJob, GivesBackTheSiteExactly) {
  const UndoCase& c = GetParam();
  TempDir dir;
  std::string site = dir / "site";
  fs::copy(TS2_EXAMPLES "/site", site, fs::copy_options::recursive);
  chmod((site + "/about.html").c_str(), 0604);
  // A page under a second name, and two links to pages of the site.
  ASSERT_EQ(link((site + "/about.html").c_str(), (site + "/news/about-us.html").c_str()), 0);
  ASSERT_EQ(symlink("../index.htm", (site + "/news/home.htm").c_str()), 0);
  ASSERT_EQ(symlink("news/water.html", (site + "/water.html").c_str()), 0);
  // Folder times of the past, so that any change of them shows.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(site)) {
    if (entry.is_directory() && !entry.is_symlink()) {
      testing::SetModificationTime(entry.path().string(), 1500000000);
    }
  }
  testing::SetModificationTime(site, 1500000000);
  SiteShot before = Snapshot(site);

  std::vector<std::string> args = {c.command, site};
  args.insert(args.end(), c.args.begin(), c.args.end());
  CliRun run = RunCli(args, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_NE(Snapshot(site), before) << "the command was to change the site";

  run = RunCli({"undo", site}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("undid the " + std::string(c.command) + " of "), std::string::npos)
      << run.err;
  EXPECT_EQ(Snapshot(site), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, UndoAfterEachJob,
    ::testing::Values(
        UndoCase{"FindAndReplace", {"--replace", "the", "--with", "THE"}, "process"},
        UndoCase{"TagCase", {"--tag-case"}, "process"},
        UndoCase{"AltText", {"--alt-text"}, "process"},
        UndoCase{"NewLines", {"--new-lines"}, "process"},
        UndoCase{"Stamps", {"--stamps"}, "process"},
        UndoCase{"ValidationPage", {"--validation"}, "process"},
        UndoCase{"Index", {"--index"}, "process"},
        UndoCase{"AllJobs",
                 {"--replace", "a", "--with", "b", "--tag-case", "--alt-text", "--new-lines",
                  "--stamps", "--validation", "--index"},
                 "process"},
        UndoCase{"Upper", {}, "upper"},
        UndoCase{"Proper", {}, "proper"}),
    [](const ::testing::TestParamInfo<UndoCase>& param) { return std::string(param.param.name); });

TEST(UndoCli, OverwrittenListPageComesBackAndLowerIsUndone) {
  TempDir dir;
  WriteFile(dir / "site/INDEX.HTM", "<P>one</P>");
  WriteFile(dir / "site/vld.html", "my own page");
  SiteShot before = Snapshot(dir / "site");
  ASSERT_EQ(RunCli({"process", dir / "site", "--validation"}, dir.path()).status, 0);
  EXPECT_NE(ReadFile(dir / "site/vld.html"), "my own page");
  ASSERT_EQ(RunCli({"lower", dir / "site"}, dir.path()).status, 0);
  ASSERT_EQ(RunCli({"undo", dir / "site"}, dir.path()).status, 0);
  ASSERT_EQ(RunCli({"undo", dir / "site"}, dir.path()).status, 0);
  EXPECT_EQ(Snapshot(dir / "site"), before);

  CliRun run = RunCli({"undo", dir / "site"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, dir / "site" + ": nothing to undo\n");
}

TEST(UndoCli, PageChangedSinceRefusesTheWholeUndo) {
  TempDir dir;
  WriteFile(dir / "site/a.htm", "one");
  WriteFile(dir / "site/b.htm", "one");
  ASSERT_EQ(RunCli({"process", dir / "site", "--replace", "one", "--with", "two"}, dir.path())
                .status,
            0);
  WriteFile(dir / "site/b.htm", "my edit");
  CliRun run = RunCli({"undo", dir / "site"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, dir / "site/b.htm" + ": changed since the command; nothing undone\n");
  EXPECT_EQ(ReadFile(dir / "site/a.htm"), "two\r\n");
}

// A command killed at a random moment is rolled back by the next one, and an undo then
// gives back the site as it was before the killed command.
TEST(UndoCli, KilledCommandIsRolledBackAndUndone) {
  TempDir dir;
  std::string site = dir / "site";
  for (int i = 0; i < 300; ++i) {
    WriteFile(site + "/d" + std::to_string(i % 7) + "/p" + std::to_string(i) + ".htm",
              std::string(2000 + i * 37, 'x') + " word " + std::string(500, 'y'));
  }
  SiteShot before = Snapshot(site);
  for (int round = 0; round < 5; ++round) {
    pid_t child = fork();
    if (child == 0) {
      chdir(dir.path().c_str());
      setenv("XDG_STATE_HOME", (dir.path() + "/.state").c_str(), 1);
      execl(TS2_CLI_PATH, TS2_CLI_PATH, "process", site.c_str(), "--replace", "word", "--with",
            "WORD", "--new-lines", static_cast<char*>(nullptr));
      _exit(127);
    }
    usleep(static_cast<useconds_t>(2000 + round * 7000));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    CliRun run = RunCli({"undo", site}, dir.path());
    if (run.status == 1 && run.err.find("nothing to undo") != std::string::npos) {
      EXPECT_EQ(Snapshot(site), before) << "killed before it changed anything";
      continue;
    }
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Snapshot(site), before) << "round " << round;
  }
}

}  // namespace
}  // namespace ts2
