#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/preview_entries.h"
#include "app/widgets.h"
#include "preview/diff_sink.h"
#include "process/process.h"
#include "walk/job_host.h"
#include "walk/operation.h"
#include "walk/tool.h"

namespace ts2 {

// The command that a preview shows and that Process then runs: the ticked jobs as the main
// window gave them, or one filename case over the site of the same folder label.
struct PreviewedCommand {
  ProcessRequest request;
  std::optional<Operation> rename;  // kUpperName, kLowerName or kProperName
  bool delete_matches = false;      // the answer to the deletion question, asked beforehand
  // The answer to a rename's question about the links to its files: the preview shows the
  // renames; Process then asks as the filename buttons do.
  LinkUpdate link_update = LinkUpdate::kRenameOnly;
};

// Runs command as a preview: every job as it would run, nothing written to the site, the
// changes in `diff -u` form to sink. Returns the number of matches of find and replace.
using PreviewRunner =
    std::function<std::int64_t(Tool&, JobHost&, const PreviewedCommand&, DiffSink&)>;

// The window's runner: the command's own dry run (process/preview.h), its text to sink.
std::int64_t PreviewCommand(Tool& tool, JobHost& host, const PreviewedCommand& command,
                            DiffSink& sink);

// One preview on a thread of its own, as LinkCheckRun runs a link check: the thread has the
// Tool to itself until finished, the window stays disabled meanwhile, and progress and the end
// reach the window through queued signals.
class PreviewRun : public QObject {
  Q_OBJECT

 public:
  PreviewRun(Tool& tool, PreviewRunner runner, PreviewedCommand command,
             QObject* parent = nullptr);
  // Waits for the thread, if it still runs.
  ~PreviewRun() override;

  void Start();
  // Waits for the thread to end; after finished it returns at once.
  void Wait();

  const PreviewedCommand& Command() const { return command_; }
  // After Wait: the changed pages or files in output order, the matches, every problem the
  // preview reported and its summary lines.
  PreviewEntries& Entries() { return entries_; }
  std::int64_t Matches() const { return matches_; }
  const std::vector<Problem>& Problems() const { return problems_; }
  const std::vector<std::string>& Summaries() const { return summaries_; }

 signals:
  // The progress caption, at most every few tens of milliseconds and at each new job.
  void progress(const QString& caption);
  // The preview is over; Wait then returns at once.
  void finished();

 private:
  void Run();

  Tool& tool_;
  PreviewRunner runner_;
  PreviewedCommand command_;
  PreviewEntries entries_;
  std::int64_t matches_ = 0;
  std::vector<Problem> problems_;
  std::vector<std::string> summaries_;
  std::thread thread_;
};

}  // namespace ts2
