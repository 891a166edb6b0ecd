#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/beneath.h"
#include "platform/journal_format.h"
#include "platform/page_store.h"

// What roll-back and undo share: reading a file as it stands, taking it back through the
// journal's records to the bytes it had, and giving it those bytes, its mode and its time.
namespace ts2 {

// What a recovery or an undo did.
struct JournalReport {
  std::vector<std::string> lines;      // one line per command rolled back or undone
  std::vector<PageProblem> problems;  // files that could not be restored, or conflicts
};

// A file as it stands: whether it exists and, for a regular file that could be read, its bytes
// with their length and hash; length -1 for anything else.
struct FileState {
  bool exists = false;
  std::int64_t length = 0;
  std::uint64_t hash = 0;
  std::string bytes;
};

// Returns the state of the file at path, a symbolic link not followed.
FileState StateOf(const std::string& path);

// Returns true if and only if state is a file of length bytes with that hash.
bool Matches(const FileState& state, std::int64_t length, std::uint64_t hash);

// The records of one change of a file by a command: the record that begins it (one that
// HoldsOriginal, or a list page's creation) and, after a kPageBlocks record, the kPageAgain
// records of the page's later changes in the same command, which together take it back to its
// bytes from before the command. A journal of old holds a record per change: each of its
// changes is one record alone.
struct FileChange {
  std::vector<const Record*> records;
  const Record& First() const { return *records.front(); }
  const Record& Last() const { return *records.back(); }
};

// Adds record to changes, a file's changes oldest first: a kPageAgain record to the change it
// goes on with, every other record as a change of its own.
void AddToChanges(std::vector<FileChange>& changes, const Record& record);

// Returns true when the file's state is one that change started from or gave it.
bool InAStateOf(const FileState& state, const FileChange& change);

// Puts into out the bytes a file had before change, given after, the bytes it had once the
// change (or any part of it) was made: the bytes the journal does not hold are taken from
// after. Checks the result against the first record; returns an empty text when it holds,
// else what failed.
std::string StateBefore(int journal_fd, const FileChange& change, std::string_view after,
                        std::string& out);

// Puts into out the bytes a file had before the first of changes (oldest first) from now,
// which holds one of the states they gave it: each change is undone in turn, from the newest
// that now is the result of. Returns an empty text on success, else what failed.
std::string StateBeforeChanges(int journal_fd, const std::vector<FileChange>& changes,
                               FileState now, std::string& out);

// Gives path bytes, and the mode and time of record, replacing it whole, or in place where the
// file has several names (so that they stay one file) or its folder refuses new files
// (read-only) while the file itself can be written; only a rollback writes one in place here,
// and a rollback cut short runs again at the next start (undo goes through a journal of its own for them). A whole
// replacement goes through the temporary file named temporary, which a journal recorded. The
// page is reached beneath top without a link, and only when its path names that very file;
// one that does not is named and not written. Returns an empty text on success, else what
// failed.
std::string RestoreBytes(const SiteTop& top, const Record& record, const std::string& bytes,
                         const std::string& temporary);

// Gives the page at record.path the mode and modification time it had before record's change,
// where they differ, and leaves its bytes alone; reached as RestoreBytes reaches it. Returns an
// empty text on success, else what failed.
std::string RestoreModeAndTime(const SiteTop& top, const Record& record);

// Gives the file at path mode, reached as RestoreBytes reaches it. Returns an empty text on
// success, else what failed.
std::string SetModeBeneath(const SiteTop& top, const std::string& path, mode_t mode);

// Removes the file at path (only a regular file, when only_a_file), reached as RestoreBytes
// reaches it. Returns an empty text on success or when nothing is there, else what failed.
std::string RemoveBeneath(const SiteTop& top, const std::string& path, bool only_a_file);

// The times of the folders in which a rollback or an undo adds, removes or renames names (a
// restore through a temporary file does both), kept from before its first change there and
// given back once it is done.
class FolderTimes {
 public:
  // Keeps the time folder has now, unless one is kept for it already.
  void Keep(const std::string& folder);
  // Keeps for the folder of a kFolderTimes record the time it had before that record's
  // command, when it still has the time the command left it with; otherwise the time it has
  // now.
  void KeepFromBefore(const Record& folder);
  // Gives every folder kept its time, each reached beneath top; a folder that cannot be dated
  // is a problem.
  void GiveBack(const SiteTop& top, std::vector<PageProblem>& problems) const;

 private:
  std::map<std::string, timespec> times_;
};

// Returns n and word, with an "s" unless n is 1.
std::string Plural(std::int64_t n, const char* word);

// Returns the local time ns after 1970 as "YYYY-MM-DD HH:MM:SS".
std::string TimeText(std::int64_t ns);

}  // namespace ts2
