/*
 * Writes a command's progress, problems and warnings to stderr, where they share the terminal's
 * current line. Code that prints a line of its own first calls ClearProgress, which erases the
 * progress line and lets the next caption draw at once. Without a terminal, or when quiet,
 * SetTitle writes nothing.
 */
#include "cli/cli_host.h"

#include <unistd.h>

#include <iostream>
#include <string>

#include "platform/ascii.h"

namespace ts2 {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(50);
constexpr int kBarWidth = 20;

// Reads "FileCount /FileTotal" back out of a job caption, for the bar.
bool ParseCounts(std::string_view caption, long& count, long& total) {
  // Searching from the end passes over earlier parentheses in the caption. "Replace (3 /10)" gives
  // "3" and "10)", and stol stops at the bracket, leaving 10.
  std::size_t open = caption.rfind(" (");
  std::size_t slash = caption.rfind(" /");
  if (open == std::string_view::npos || slash == std::string_view::npos || slash < open) {
    return false;
  }
  try {
    count = std::stol(std::string(caption.substr(open + 2, slash - open - 2)));
    total = std::stol(std::string(caption.substr(slash + 2)));
  } catch (...) {
    // stol throws when there are no digits or the number does not fit; the caption is then shown
    // without a bar.
    return false;
  }
  // SetTitle divides by total, so zero must not pass.
  return total > 0;
}

}  // namespace

CliHost::CliHost(bool quiet, DeletionAnswer answer)
    : quiet_(quiet), answer_(answer), progress_(!quiet && isatty(STDERR_FILENO) == 1) {}

CliHost::~CliHost() { ClearProgress(); }

void CliHost::ClearProgress() {
  if (!line_shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  line_shown_ = false;
}

void CliHost::SetTitle(std::string_view caption) {
  if (!progress_) return;
  auto now = std::chrono::steady_clock::now();
  bool idle = caption == "Tessarine 2";
  if (idle) {
    ClearProgress();
    return;
  }
  // A caption inside the interval is dropped, not kept for later.
  if (line_shown_ && now - last_draw_ < kRedrawInterval) return;
  last_draw_ = now;
  std::string line = "\r\033[K";
  // Printed once, above the first progress line, then emptied so that redraws do not repeat it.
  if (!site_folder_.empty()) {
    line += "tessarine2-cli: site folder " + site_folder_ + "\n";
    site_folder_.clear();
  }
  line.append(caption);
  long count = 0;
  long total = 0;
  if (ParseCounts(caption, count, total)) {
    // 3 of 10 fills 3 * 20 / 10 = 6 places and leaves 14 blank. The cap keeps the blank count from
    // going negative when count exceeds total.
    long filled = std::min<long>(kBarWidth, count * kBarWidth / total);
    line += " [";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kBarWidth - filled), ' ');
    line += "]";
  }
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  line_shown_ = true;
}

bool CliHost::ConfirmDeletion() {
  if (answer_ == DeletionAnswer::kYes) return true;
  // Both ends must be terminals: the question has to be seen, and piped input must not be taken as
  // the reply. End of input counts as no.
  if (isatty(STDIN_FILENO) == 1 && isatty(STDERR_FILENO) == 1) {
    ClearProgress();
    std::fputs(
        "Tessarine 2: Confirm deletion\n"
        "There is no replacement text in the 'With' field,\n"
        "proceding will delete the text in the 'Replace' field.\n"
        "Do you wish to continue? [y/N] ",
        stderr);
    std::fflush(stderr);
    std::string reply;
    if (!std::getline(std::cin, reply)) return false;
    return SameIgnoringAsciiCase(reply, "y") || SameIgnoringAsciiCase(reply, "yes");
  }
  Warn("the With field is empty; find and replace skipped (--yes deletes the matches)");
  return false;
}

void CliHost::ReportProblem(std::string_view path, std::string_view what) {
  // Counted and printed even when quiet; a count above zero makes HadProblems true.
  ++problems_;
  ClearProgress();
  std::string line(path);
  line += ": ";
  line.append(what);
  line += '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void CliHost::Warn(std::string_view text) {
  if (quiet_) return;
  ClearProgress();
  std::string line = "tessarine2-cli: ";
  line.append(text);
  line += '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace ts2
