#pragma once

#include <string>

#include "walk/job_host.h"

// The commands that work on a site's journals rather than on its pages: the roll-back of
// commands that were cut short, and undo. The front ends reach the journal only through these.
namespace ts2 {

// Rolls back every command that was cut short and no longer runs, over any site. Each command
// rolled back is one summary line; each file that could not be put back is a problem.
void RecoverUnfinishedCommands(JobHost& host);

// Returns true if and only if the newest command over the site that folder_label names can be
// undone.
bool CanUndo(const std::string& folder_label);

// Undoes the newest command over the site that folder_label names, and says so in one summary
// line; a site that folder_label does not name, or a file that changed since, is a problem.
void UndoCommand(JobHost& host, const std::string& folder_label);

}  // namespace ts2
