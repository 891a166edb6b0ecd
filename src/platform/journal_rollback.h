#pragma once

#include "platform/journal_restore.h"

namespace ts2 {

// Rolls back every unfinished journal whose command no longer runs: a page that holds a state
// the journal knows is kept; any other is saved beside the journal and gets its original back.
JournalReport RecoverUnfinishedJournals();

}  // namespace ts2
