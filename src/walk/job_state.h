#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/output_file.h"
#include "platform/text_arena.h"

namespace ts2 {

struct OperationTable;
class LinkCheck;
class LinkRenames;

// One entry of the index, linked in label order. Slots are never moved or removed; the label
// and the link lie in the table's Texts.
struct IndexEntry {
  std::int64_t Prev = -1;
  std::int64_t Next = -1;
  std::string_view Label;
  std::string_view Link;
};

// The collected index: slots in the order added, chained by Prev/Next in label order.
// The routines over it live with the index collection; the table itself is job state.
struct IndexTable {
  IndexTable() = default;
  // The slots view texts that the table itself keeps: a copy's would view the original's.
  IndexTable(const IndexTable&) = delete;
  IndexTable& operator=(const IndexTable&) = delete;
  IndexTable(IndexTable&&) = default;
  IndexTable& operator=(IndexTable&&) = default;

  // A deque, so that a site's whole index is never held twice while the table grows.
  std::deque<IndexEntry> Slots;
  std::int64_t Head = -1;
  std::int64_t Count = 0;
  std::int64_t Tail = -1;
  // Kept beside the chain so that finding a place costs O(log n): every slot, in label order
  // and equal labels in the order added, cut into runs of a few hundred, none empty. A slot
  // costs a few bytes here, where a tree would give it a node of its own, and an insertion
  // moves at most one run.
  std::vector<std::vector<std::int64_t>> Order;
  // The labels and links, each copied in once.
  TextArena Texts;
};

// The variables that the jobs of one command share.
// See JobState.FolderDates.
struct FolderDateCache {
  std::map<FileId, std::int64_t> dates;
  // The identities of the folders above the pages rewritten, each looked up once per date
  // walk: no job makes, moves or removes a folder.
  std::map<std::string, std::optional<FileId>> ids;
  // The folders that date stamps named, by the path they were named with, and their
  // identities, found once per date walk for the same reason.
  std::unordered_map<std::string, FileId> named;
  bool empty() const { return dates.empty(); }
  void clear() {
    dates.clear();
    ids.clear();
    named.clear();
  }
};

// The date stamps of a page as the last stamp walk left it: what lets a date walk tell, without
// reading the page, that it would leave the page as it is.
// A region that a stamp pass replaced: where the new text stands, its length, and what the
// region held before.
struct RegionChange {
  std::size_t at = 0;
  std::size_t length = 0;
  std::string was;
};

// What a page with date stamps, or a guess, adds to DateStampsSeen: kept apart, as most pages
// of a site have neither.
struct DateStampsHeld {
  // Argument and region text of every date stamp pair that a date walk would handle, in text
  // order.
  std::vector<std::pair<std::string, std::string>> stamps;
  // When not empty, the first date walk wrote the page already as the second would make it,
  // giving its stamps that name the page itself the day of that write (guessed_day, a
  // PackDate): these changes lead back to the text that walk itself made.
  std::vector<RegionChange> guessed;
  std::int64_t guessed_day = 0;
};

struct DateStampsSeen {
  // The page as it was then: read and not changed (settled, see SignatureSettled), or as the
  // journal wrote it (written; its size and modification time as the walk made them).
  FileSignature signature;
  bool written = false;
  // None for a page without date stamps and guess.
  std::unique_ptr<DateStampsHeld> held;
};

// What the job at hand has done, for the line that sums it up once it ends.
struct JobTally {
  std::int64_t pages = 0;    // the files that the job's walk handed to its routine
  std::int64_t changed = 0;  // the pages given a new text (or the files renamed)
  std::int64_t matches = 0;  // find and replace: the matches replaced
  // Find and replace: the pages, and their matches, where the find text as the other encoding
  // writes it (JobState.FindTxtOther) is found, among those whose bytes look that encoding.
  std::int64_t other_pages = 0;
  std::int64_t other_matches = 0;
  // For a job of several walks over the same pages: each page changed counts once.
  bool count_once = false;
  std::unordered_set<std::string> changed_names;

  // Counts the page at path as changed.
  void NoteChanged(const std::string& path) {
    if (!count_once) {
      ++changed;
    } else if (changed_names.insert(path).second) {
      ++changed;
    }
  }
};

struct JobState {
  std::unique_ptr<OutputFile> ListFileNo;  // the list page open for writing, if any
  std::int64_t RootLen = 0;
  std::int64_t FileTotal = 0;
  std::int64_t FileCount = 0;
  std::string CaptionPfx;
  std::string FindTxt;
  std::string ReplTxt;
  // FindTxt as the other of UTF-8 and Latin-1 writes it, when it holds other than ASCII and
  // that encoding can write it; empty otherwise. FindTxtOtherIsUtf8: which one it is.
  std::string FindTxtOther;
  bool FindTxtOtherIsUtf8 = false;
  std::int64_t NewestDate = 0;
  IndexTable Index;

  std::string SiteRoot;                          // the folder the current command walks
  std::string WalkTop;                           // the folder the current counted walk began in
  // The files with several hard links that the current walk has handed on: a page with
  // several names is one page, changed once.
  std::set<FileId> PagesWithLinks;
  const OperationTable* Operations = nullptr;    // set by the command that starts the walks
  std::string PageBuffer;                        // reused by page reads
  ReadAhead PageReads;                           // the page read ahead for the read at hand
  // The folders of the walk that finds a folder's newest page, while it runs.
  FolderStatScope* DateWalkFolders = nullptr;
  // The newest page date of each folder tree that a date stamp named in the current date
  // walk, kept exact as the walk rewrites pages, so a folder is walked once per date walk.
  FolderDateCache FolderDates;
  // What the stamp walks of the current command last saw of each page's date stamps, by the
  // page's path below SiteRoot (its whole path when outside it): a date walk passes over a page
  // that is unchanged since and whose stamps all still hold their values, instead of reading it.
  std::unordered_map<std::string, DateStampsSeen> DateStamps;
  // True during the first of the two date walks: what it writes, the second one reads again.
  bool AnotherDateWalkFollows = false;
  // The link check that the current walk feeds, while one runs.
  LinkCheck* Links = nullptr;
  // What the job at hand has done; each job starts it afresh.
  JobTally Tally;
  // Whether the last command that changes a site left an entry that undo takes back.
  bool CommandUndoable = false;
  // What a rename's first walk notes of the site's names and links, while it runs.
  LinkRenames* LinkNames = nullptr;
};

}  // namespace ts2
