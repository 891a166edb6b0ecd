#pragma once

#include <QElapsedTimer>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/widgets.h"
#include "walk/job_host.h"

class QWidget;

namespace ts2 {

// The window's JobHost. The progress caption goes to the window's title, drawn at most every
// few tens of milliseconds so that a large site is not slowed by drawing; the title is always
// one exact caption. Problems are gathered for one summary after the command.
class WindowHost : public JobHost {
 public:
  explicit WindowHost(QWidget* window);

  void SetTitle(std::string_view caption) override;
  bool ConfirmDeletion() override;
  LinkUpdate AskLinkUpdate(const LinkUse& use) override;
  void ReportProblem(std::string_view path, std::string_view what) override;
  void ReportSummary(std::string_view line) override;

  // Starts a command: no problems yet, the next caption is drawn at once. A deletion answer
  // given here is the command's answer to the deletion question, which is then not asked.
  void Begin(std::optional<bool> deletion_answer = std::nullopt);
  // Draws the last caption if it is not on the screen yet.
  void Flush();

  // Adds a problem that a command on another thread met, with the job it named.
  void AddProblem(Problem problem) { problems_.push_back(std::move(problem)); }

  const std::vector<Problem>& Problems() const { return problems_; }
  const std::vector<std::string>& Summaries() const { return summaries_; }
  // The caption given last, whether drawn yet or not.
  const std::string& LastCaption() const { return caption_; }

 private:
  void Draw();

  QWidget* window_;
  std::string caption_;
  bool drawn_ = true;
  QElapsedTimer since_draw_;
  std::vector<Problem> problems_;
  std::vector<std::string> summaries_;
  std::optional<bool> deletion_answer_;
};

// Returns the job that a progress caption shows, without the program's name and the counts;
// "" for a caption of no job.
std::string JobOfCaption(std::string_view caption);

// The question asked before find and replace deletes the matches, as a message box over
// parent: Yes and No, Yes the default, no icon. Returns true for Yes.
bool AskDeletion(QWidget* parent);

// The text of the question asked before a rename that would leave links naming old names.
std::string LinkUpdateQuestion(const LinkUse& use);

// The question asked before a rename that would leave links naming old names, as a message box
// over parent: Yes (rename and update the links, the default), No (rename only) and Cancel.
LinkUpdate AskLinkUpdateBox(QWidget* parent, const LinkUse& use);

}  // namespace ts2
