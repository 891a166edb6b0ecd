/*
 * Thins out a command's captions before they reach the progress callback, and files each problem
 * under the job of the latest caption. SetTitle stores the caption before it decides whether to
 * pass it on, so ReportProblem also knows captions that were held back. Nothing here locks.
 */
#include "app/thread_host.h"

#include <utility>

#include "app/window_host.h"
#include "walk/caption.h"

namespace ts2 {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(40);

}  // namespace

ThreadHost::ThreadHost(std::function<void(const QString&)> progress, bool delete_matches,
                       LinkUpdate link_update)
    : progress_(std::move(progress)), delete_matches_(delete_matches), link_update_(link_update) {}

void ThreadHost::SetTitle(std::string_view caption) {
  caption_.assign(caption);
  const auto now = std::chrono::steady_clock::now();
  // A new job is shown at once, so that every step of the command reaches the title.
  const std::string_view job = caption.substr(0, caption.find('('));
  // Held back only if under 40 ms have passed, the text before '(' is unchanged and it is not the
  // idle title. A caption without '(' counts as a job in full.
  if (now - last_ < kProgressInterval && job == job_ && caption != kIdleTitle) return;
  last_ = now;
  job_.assign(job);
  progress_(QString::fromLocal8Bit(caption.data(), static_cast<qsizetype>(caption.size())));
}

void ThreadHost::ReportProblem(std::string_view path, std::string_view what) {
  problems_.push_back({std::string(path), std::string(what), JobOfCaption(caption_)});
}

}  // namespace ts2
