/*
 * Shows a running command's progress in the window title, gathers its problems and summary lines,
 * and asks its questions in modal message boxes. Captions that come too soon after a draw are only
 * stored, so code that needs the newest one on screen calls Flush. Begin clears what the previous
 * command gathered, so it belongs before a command's first caption.
 */
#include "app/window_host.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>

#include "walk/caption.h"

namespace ts2 {
namespace {

constexpr qint64 kDrawIntervalMs = 40;

}  // namespace

WindowHost::WindowHost(QWidget* window) : window_(window) { since_draw_.start(); }

void WindowHost::Begin(std::optional<bool> deletion_answer) {
  deletion_answer_ = deletion_answer;
  problems_.clear();
  summaries_.clear();
  // An invalid timer is what makes SetTitle draw the next caption without waiting.
  since_draw_.invalidate();
}

void WindowHost::SetTitle(std::string_view caption) {
  caption_.assign(caption);
  drawn_ = false;
  // The idle title skips the wait, as it could otherwise stay undrawn until a Flush. isValid has
  // to come before elapsed, whose result is undefined on an invalid timer. After Begin, captions
  // at 0, 10 and 45 ms are drawn at 0 and 45; the one at 10 is overwritten unseen.
  if (caption == kIdleTitle || !since_draw_.isValid() ||
      since_draw_.elapsed() >= kDrawIntervalMs) {
    Draw();
  }
}

void WindowHost::Flush() {
  if (!drawn_) Draw();
}

void WindowHost::Draw() {
  window_->setWindowTitle(QString::fromLocal8Bit(caption_));
  drawn_ = true;
  since_draw_.start();
  // Lets the title and the window repaint and the desktop see that the program is alive.
  // The window is disabled while a command runs, and input is left queued, so nothing the
  // user does reaches it before the command ends.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool WindowHost::ConfirmDeletion() {
  if (deletion_answer_) return *deletion_answer_;
  // The box blocks the command, so a caption still held back would leave an older title behind the
  // question.
  Flush();
  return AskDeletion(window_);
}

LinkUpdate WindowHost::AskLinkUpdate(const LinkUse& use) {
  Flush();
  return AskLinkUpdateBox(window_, use);
}

// The job of a caption: "Tessarine 2: Find and replace ( 3 / 10 )" gives "Find and replace".
std::string JobOfCaption(std::string_view caption) {
  constexpr std::string_view kPrefix = "Tessarine 2: ";
  // substr stops at the caption's end, so a caption shorter than the prefix simply compares
  // unequal.
  if (caption.substr(0, kPrefix.size()) != kPrefix) return {};
  caption.remove_prefix(kPrefix.size());
  std::size_t counts = caption.find('(');
  if (counts != std::string_view::npos) caption = caption.substr(0, counts);
  while (!caption.empty() && caption.back() == ' ') caption.remove_suffix(1);
  return std::string(caption);
}

void WindowHost::ReportProblem(std::string_view path, std::string_view what) {
  // The job is read from the caption given last, drawn or not, so a job's title must be set before
  // its problems are reported.
  problems_.push_back({std::string(path), std::string(what), JobOfCaption(caption_)});
}

void WindowHost::ReportSummary(std::string_view line) { summaries_.emplace_back(line); }

bool AskDeletion(QWidget* parent) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tessarine 2: Confirm deletion"),
                  QStringLiteral("There is no replacement text in the 'With' field,\n"
                                 "proceding will delete the text in the 'Replace' field.\n"
                                 "Do you wish to continue?"),
                  QMessageBox::Yes | QMessageBox::No, parent);
  box.setObjectName(QStringLiteral("ConfirmDeletion"));
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  // The main window is disabled while the command runs; its question must not be.
  box.setEnabled(true);
  // Override cursors form a stack: the arrow covers any cursor set before, and the restore after
  // exec brings that one back.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  int answer = box.exec();
  QApplication::restoreOverrideCursor();
  return answer == QMessageBox::Yes;
}

namespace {

std::string Count(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// For 2 names, 3 links in 2 pages and 1 symbolic link this gives "2 names that 3 links in 2 pages
// and 1 symbolic link use"; a single link of either kind takes "uses".
std::string LinkUpdateQuestion(const LinkUse& use) {
  std::string users;
  if (use.links > 0) users = Count(use.links, "link", "links") + " in " + Count(use.pages, "page", "pages");
  if (use.symbolic_links > 0) {
    if (!users.empty()) users += " and ";
    users += Count(use.symbolic_links, "symbolic link", "symbolic links");
  }
  return "Renaming changes " + Count(use.names, "name", "names") + " that " + users +
         (use.links + use.symbolic_links == 1 ? " uses" : " use") +
         ".\nUpdate those links too?";
}

LinkUpdate AskLinkUpdateBox(QWidget* parent, const LinkUse& use) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Tessarine 2: Links to renamed files"),
                  QString::fromStdString(LinkUpdateQuestion(use)),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
  box.setObjectName(QStringLiteral("AskLinkUpdate"));
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  // Escape or closing the box counts as Cancel, which ends in kCancel below.
  box.setEscapeButton(QMessageBox::Cancel);
  box.setEnabled(true);
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  const int answer = box.exec();
  QApplication::restoreOverrideCursor();
  if (answer == QMessageBox::Yes) return LinkUpdate::kUpdate;
  if (answer == QMessageBox::No) return LinkUpdate::kRenameOnly;
  return LinkUpdate::kCancel;
}

}  // namespace ts2
