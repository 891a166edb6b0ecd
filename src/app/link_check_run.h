#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/widgets.h"
#include "links/link_check.h"
#include "walk/tool.h"

namespace ts2 {

// One link check of a site on a thread of its own, so that the window keeps drawing itself
// while a large site is read. The thread has the Tool to itself until finished: the window
// stays disabled meanwhile. Progress and the end reach the window through queued signals.
class LinkCheckRun : public QObject {
  Q_OBJECT

 public:
  LinkCheckRun(Tool& tool, std::string folder_label, LinkCheckOptions options,
               QObject* parent = nullptr);
  // Waits for the thread, if it still runs.
  ~LinkCheckRun() override;

  // Starts the check.
  void Start();
  // Waits for the thread to end; after finished it returns at once.
  void Wait();

  // After Wait: the broken links, or nothing when the folder label named no site; and every
  // problem the check reported.
  const std::optional<std::vector<BrokenLink>>& Result() const { return result_; }
  const std::vector<Problem>& Problems() const { return problems_; }

 signals:
  // The progress caption, at most every few tens of milliseconds and at each new job.
  void progress(const QString& caption);
  // The check is over; Wait then returns at once.
  void finished();

 private:
  void Run();

  Tool& tool_;
  std::string folder_label_;
  LinkCheckOptions options_;
  std::optional<std::vector<BrokenLink>> result_;
  std::vector<Problem> problems_;
  std::thread thread_;
};

}  // namespace ts2
