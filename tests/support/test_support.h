#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "walk/job_host.h"

namespace ts2::testing {

// A JobHost that records every call, and answers the deletion question as told.
class RecordingHost : public JobHost {
 public:
  struct Problem {
    std::string path;
    std::string what;
  };

  void SetTitle(std::string_view caption) override { titles.emplace_back(caption); }
  bool ConfirmDeletion() override {
    ++questions;
    return answer;
  }
  LinkUpdate AskLinkUpdate(const LinkUse& use) override {
    link_questions.push_back(use);
    return link_answer;
  }
  void ReportProblem(std::string_view path, std::string_view what) override {
    problems.push_back({std::string(path), std::string(what)});
  }
  void ReportSummary(std::string_view line) override { summaries.emplace_back(line); }

  bool answer = true;
  int questions = 0;
  LinkUpdate link_answer = LinkUpdate::kRenameOnly;
  std::vector<LinkUse> link_questions;
  std::vector<std::string> titles;
  std::vector<Problem> problems;
  std::vector<std::string> summaries;
};

// A fresh folder under the system's temporary folder, removed (made writable first) at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Returns path() joined with relative.
  std::string operator/(std::string_view relative) const;

 private:
  std::string path_;
};

// Writes bytes to path, creating its folders.
void WriteFile(const std::string& path, std::string_view bytes);

// Returns the bytes of path; fails the test when it cannot be read.
std::string ReadFile(const std::string& path);

// Sets path's modification time to seconds since the epoch.
void SetModificationTime(const std::string& path, std::int64_t seconds);

// The names in folder, sorted by their bytes.
std::vector<std::string> NamesIn(const std::string& folder);

// Seconds since the epoch of local noon on a day, so that the local date is that day.
std::int64_t LocalNoon(int year, int month, int day);

// Returns path's modification time in nanoseconds since the epoch.
std::int64_t ModificationTimeNs(const std::string& path);

// Copies the fixture folder tests/fixtures/name into folder.
void CopyFixture(std::string_view name, const std::string& folder);

// Returns true if and only if every line of err is one of the program's own
// ("tessarine2-cli: ..."), as the summary lines are: no line names a problem.
bool OnlyOwnLines(std::string_view err);

// The result of running the command-line program.
struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs tessarine2-cli with args in working folder cwd, stdin from /dev/null.
CliRun RunCli(const std::vector<std::string>& args, const std::string& cwd,
              std::string_view input = {});

// Runs tessarine2-cli as RunCli does, but with stderr on a pseudo-terminal, as a user at a
// terminal sees it; err holds what the terminal showed.
CliRun RunCliOnTerminal(const std::vector<std::string>& args, const std::string& cwd);

}  // namespace ts2::testing
