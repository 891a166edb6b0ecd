#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/page_store.h"

// The store of a command that keeps a journal, as the code that starts and ends it sees it: the
// command (process/) and an undo's own writes in place. Only the journal's writer implements
// it; nothing else needs to know how.
namespace ts2 {

class JournaledStore : public PageStore {
 public:
  // Why the journal could not be made, or an empty text; every change through the store is
  // then refused.
  virtual const std::string& Error() const = 0;

  // Writes what waits, ends the journal (or removes it when it recorded nothing), and drops
  // the oldest kept entries beyond the limits. Returns the problems not yet taken.
  virtual std::vector<PageProblem> Finish() = 0;
  // Returns true if and only if Finish ended the journal as an entry that undo can take back:
  // it recorded a change and the pages it wrote are durable.
  virtual bool Kept() const = 0;
  // Returns and forgets the lines, no problems, that Finish had to say.
  virtual std::vector<std::string> TakeNotices() = 0;

  // Writes what waits and removes the journal, unended: for a journal that only guards writes
  // against a crash and is no command to undo itself. When a write failed, the journal is kept
  // for the next start to roll back. Returns the problems not yet taken.
  virtual std::vector<PageProblem> Discard() = 0;
};

// Starts the journal of one command (its name, "process" say) over site_root, and so the
// command's store.
std::unique_ptr<JournaledStore> StartJournal(const std::string& site_root,
                                             std::string_view command);

}  // namespace ts2
