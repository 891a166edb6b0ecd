#include "app/link_check_run.h"

#include <exception>

#include "app/thread_host.h"
#include "process/process.h"
#include "walk/caption.h"

namespace ts2 {

LinkCheckRun::LinkCheckRun(Tool& tool, std::string folder_label, LinkCheckOptions options,
                           QObject* parent)
    : QObject(parent), tool_(tool), folder_label_(std::move(folder_label)), options_(options) {}

LinkCheckRun::~LinkCheckRun() { Wait(); }

void LinkCheckRun::Start() { thread_ = std::thread([this] { Run(); }); }

void LinkCheckRun::Wait() {
  if (thread_.joinable()) thread_.join();
}

void LinkCheckRun::Run() {
  // The check deletes and renames nothing: it asks neither question.
  ThreadHost host([this](const QString& caption) { emit progress(caption); }, false,
                  LinkUpdate::kCancel);
  // Nothing may leave the thread but its signals: an exception would end the program.
  try {
    result_ = CheckSiteLinks(tool_, host, folder_label_, options_);
  } catch (const std::exception& e) {
    host.ReportProblem(kIdleTitle, e.what());
    host.SetTitle(kIdleTitle);
  }
  problems_ = std::move(host.Problems());
  emit finished();
}

}  // namespace ts2
