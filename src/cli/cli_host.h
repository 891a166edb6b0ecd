#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "walk/job_host.h"

namespace ts2 {

// How the command line answers the deletion question.
enum class DeletionAnswer { kAsk, kYes };

// The command line's JobHost: problems as "PATH: WHAT" lines on stderr, progress as one
// line rewritten in place when stderr is a terminal.
class CliHost : public JobHost {
 public:
  CliHost(bool quiet, DeletionAnswer answer);
  ~CliHost() override;

  void SetTitle(std::string_view caption) override;
  bool ConfirmDeletion() override;
  // Answered by the command's options, never asked: see AnswerLinkUpdates.
  LinkUpdate AskLinkUpdate(const LinkUse&) override { return link_answer_; }
  // --fix-links: a rename updates the links too.
  void AnswerLinkUpdates(LinkUpdate answer) { link_answer_ = answer; }
  void ReportProblem(std::string_view path, std::string_view what) override;
  // Printed as a warning is: unless quiet.
  void ReportSummary(std::string_view line) override {
    ++summaries_;
    Warn(line);
  }

  // Names root on a line of its own above the first progress line, so that a user sees which
  // folder a command that writes is walking before it has gone far.
  void ShowSiteFolder(std::string root) { site_folder_ = std::move(root); }

  // Prints a warning line unless quiet; warnings do not change the exit status.
  void Warn(std::string_view text);

  bool HadProblems() const { return problems_ > 0; }
  long Problems() const { return problems_; }
  // The summary lines reported so far.
  long Summaries() const { return summaries_; }

 private:
  void ClearProgress();

  bool quiet_;
  DeletionAnswer answer_;
  LinkUpdate link_answer_ = LinkUpdate::kRenameOnly;
  bool progress_ = false;      // stderr is a terminal and progress is wanted
  bool line_shown_ = false;    // a progress line is on the screen
  long problems_ = 0;
  long summaries_ = 0;
  std::string site_folder_;    // still to be shown, when not empty
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace ts2
