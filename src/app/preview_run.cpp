/*
 * Runs a previewed command on a worker thread and keeps what it produced. Run hands the runner a
 * splitter as its sink, then moves the entries, problems and summaries into members and emits
 * finished. The members have no lock, so read them only after Wait has joined the thread.
 */
#include "app/preview_run.h"

#include <exception>
#include <utility>

#include "app/thread_host.h"
#include "preview/preview_report.h"
#include "process/preview.h"
#include "walk/caption.h"

namespace ts2 {
namespace {

// The window cuts the text into pages itself: the entries' own ends are not needed.
class TextOnly : public PreviewSink {
 public:
  explicit TextOnly(DiffSink& text) : text_(text) {}
  DiffSink& EntryText() override { return text_; }
  void EntryDone(const PreviewEntry&) override {}

 private:
  DiffSink& text_;
};

}  // namespace

std::int64_t PreviewCommand(Tool& tool, JobHost& host, const PreviewedCommand& command,
                            DiffSink& sink) {
  TextOnly entries(sink);
  const std::optional<PreviewSummary> summary =
      command.rename
          ? PreviewAllFilesJob(tool, host, command.request.FldrData, *command.rename, entries)
          : PreviewProcess(tool, host, command.request, entries);
  return summary ? summary->matches : 0;
}

PreviewRun::PreviewRun(Tool& tool, PreviewRunner runner, PreviewedCommand command,
                       QObject* parent)
    : QObject(parent), tool_(tool), runner_(std::move(runner)), command_(std::move(command)) {}

// Run uses the members, so the join must come before they are destroyed.
PreviewRun::~PreviewRun() { Wait(); }

// Needs a thread_ that is not joinable: assigning over a joinable std::thread terminates the
// program.
void PreviewRun::Start() { thread_ = std::thread([this] { Run(); }); }

void PreviewRun::Wait() {
  if (thread_.joinable()) thread_.join();
}

void PreviewRun::Run() {
  ThreadHost host([this](const QString& caption) { emit progress(caption); },
                  command_.delete_matches, command_.link_update);
  PreviewEntrySplitter splitter;
  // Nothing may leave the thread but its signals: an exception would end the program.
  try {
    matches_ = runner_(tool_, host, command_, splitter);
  } catch (const std::exception& e) {
    host.ReportProblem(kIdleTitle, e.what());
    host.SetTitle(kIdleTitle);
  }
  // Reached after an exception too: the entries cut so far are kept, and matches_ stays 0 in a new
  // run.
  entries_ = splitter.Finish();
  problems_ = std::move(host.Problems());
  summaries_ = std::move(host.Summaries());
  emit finished();
}

}  // namespace ts2
