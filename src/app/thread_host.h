#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/widgets.h"
#include "walk/job_host.h"

namespace ts2 {

// The JobHost of a command that runs on a thread of its own. Captions go to progress, called on
// that thread, at most every few tens of milliseconds and at once for each new job; problems and
// summary lines are kept for the window to show once the thread is done. The thread cannot ask
// the window's questions: the answers are given beforehand.
class ThreadHost : public JobHost {
 public:
  ThreadHost(std::function<void(const QString&)> progress, bool delete_matches,
             LinkUpdate link_update);

  void SetTitle(std::string_view caption) override;
  bool ConfirmDeletion() override { return delete_matches_; }
  LinkUpdate AskLinkUpdate(const LinkUse&) override { return link_update_; }
  void ReportProblem(std::string_view path, std::string_view what) override;
  void ReportSummary(std::string_view line) override { summaries_.emplace_back(line); }

  std::vector<Problem>& Problems() { return problems_; }
  std::vector<std::string>& Summaries() { return summaries_; }

 private:
  std::function<void(const QString&)> progress_;
  bool delete_matches_;
  LinkUpdate link_update_;
  std::vector<Problem> problems_;
  std::vector<std::string> summaries_;
  std::chrono::steady_clock::time_point last_{};
  std::string job_;
  std::string caption_;
};

}  // namespace ts2
