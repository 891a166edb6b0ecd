#pragma once

#include <string>

#include "platform/journal_restore.h"

namespace ts2 {

// Returns true if and only if a finished command over site_root can be undone.
bool HasUndoEntry(const std::string& site_root);

// Undoes the newest finished command over site_root: page bytes, modes and times, list pages,
// names, and the times of the folders it changed. Refuses, changing nothing, when a file
// changed since; every such file is a problem. A page with several names is given its bytes
// in place, so that they stay one file.
JournalReport UndoLastCommand(const std::string& site_root);

}  // namespace ts2
