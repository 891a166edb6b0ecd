/*
 * Passes what the journal did on to the host: recovery and undo each yield a report, whose summary
 * lines go out before its problems.
 */
#include "process/journal_commands.h"

#include "platform/journal_rollback.h"
#include "platform/journal_undo.h"
#include "process/process.h"

namespace ts2 {
namespace {

void Report(JobHost& host, const JournalReport& report) {
  for (const std::string& line : report.lines) host.ReportSummary(line);
  for (const PageProblem& problem : report.problems) {
    host.ReportProblem(problem.path, problem.what);
  }
}

}  // namespace

void RecoverUnfinishedCommands(JobHost& host) { Report(host, RecoverUnfinishedJournals()); }

bool CanUndo(const std::string& folder_label) {
  // ResolveSiteRoot is used here, not SiteRootOf, so that merely asking reports no problem.
  std::string root = ResolveSiteRoot(folder_label).root;
  return !root.empty() && HasUndoEntry(root);
}

void UndoCommand(JobHost& host, const std::string& folder_label) {
  std::string root = SiteRootOf(host, folder_label);
  Descriptor lock;
  if (!root.empty() && LockSiteForCommand(host, root, lock)) Report(host, UndoLastCommand(root));
}

}  // namespace ts2
