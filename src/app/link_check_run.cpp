#include "app/link_check_run.h"

#include <chrono>
#include <exception>

#include "process/process.h"
#include "walk/caption.h"

namespace ts2 {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(40);

// The JobHost of the check's thread: captions become progress signals, problems are kept for
// the window to show once the thread is done.
class ThreadHost : public JobHost {
 public:
  ThreadHost(LinkCheckRun& run, std::vector<Problem>& problems)
      : run_(run), problems_(problems) {}

  void SetTitle(std::string_view caption) override {
    const auto now = std::chrono::steady_clock::now();
    // A new job is shown at once, so that every step of the command reaches the title.
    const std::string_view job = caption.substr(0, caption.find('('));
    if (now - last_ < kProgressInterval && job == job_ && caption != kIdleTitle) return;
    last_ = now;
    job_.assign(job);
    emit run_.progress(QString::fromLocal8Bit(caption.data(), static_cast<qsizetype>(caption.size())));
  }
  bool ConfirmDeletion() override { return false; }  // the check deletes nothing
  LinkUpdate AskLinkUpdate(const LinkUse&) override { return LinkUpdate::kCancel; }  // nor renames
  void ReportProblem(std::string_view path, std::string_view what) override {
    problems_.push_back({std::string(path), std::string(what)});
  }
  void ReportSummary(std::string_view) override {}  // the links window is the check's summary

 private:
  LinkCheckRun& run_;
  std::vector<Problem>& problems_;
  std::chrono::steady_clock::time_point last_{};
  std::string job_;
};

}  // namespace

LinkCheckRun::LinkCheckRun(Tool& tool, std::string folder_label, LinkCheckOptions options,
                           QObject* parent)
    : QObject(parent), tool_(tool), folder_label_(std::move(folder_label)), options_(options) {}

LinkCheckRun::~LinkCheckRun() { Wait(); }

void LinkCheckRun::Start() { thread_ = std::thread([this] { Run(); }); }

void LinkCheckRun::Wait() {
  if (thread_.joinable()) thread_.join();
}

void LinkCheckRun::Run() {
  ThreadHost host(*this, problems_);
  // Nothing may leave the thread but its signals: an exception would end the program.
  try {
    result_ = CheckSiteLinks(tool_, host, folder_label_, options_);
  } catch (const std::exception& e) {
    host.ReportProblem(kIdleTitle, e.what());
    host.SetTitle(kIdleTitle);
  }
  emit finished();
}

}  // namespace ts2
