#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"

// The journal of a command: every page a command overwrites has its original bytes, mode and
// time appended here, made durable in batches, before the page is overwritten in place. An
// interrupted command is rolled back from it at the next start; a finished one can be undone.
namespace ts2 {

// A fast 64-bit hash of bytes, for telling written, original and torn pages apart.
std::uint64_t ContentHash(std::string_view bytes);

// A hash computed over bytes given piece by piece; equal to ContentHash of the whole.
class ContentHasher {
 public:
  void Add(std::string_view bytes);
  std::uint64_t Value() const;
  std::int64_t Length() const { return length_; }

 private:
  // Four lanes over 32-byte blocks, each word of a block to its own lane: the lanes do not
  // wait for each other, so the hash runs at several bytes a cycle.
  void AddBlocks(const char* at, std::size_t blocks);

  std::string pending_;  // the start of a block not yet complete
  std::uint64_t lanes_[4] = {0, 1, 2, 3};
  std::int64_t length_ = 0;
};

// Returns the folder of the journals: ${XDG_STATE_HOME:-$HOME/.local/state}/tessarine2.
std::string JournalHome();

// A problem found while writing pages that are no longer the caller's current one.
struct JournalProblem {
  std::string path;
  std::string what;
};

// A change of bytes [at, at + length) of a text into text.
struct TextEdit {
  std::size_t at = 0;
  std::size_t length = 0;
  std::string text;
};

// The new text of a page that is journaled but not yet written, or held back (HoldPage).
struct PendingPage {
  std::string path;
  std::string content;
  std::int64_t mtime_sec = 0;
  std::int64_t mtime_nsec = 0;
  // The page's first bytes that neither the text on disk nor any queued one changes: the
  // write starts after them.
  std::size_t keep = 0;
  // The journal records of the queued changes, oldest first: from the new text back through
  // them, a write cut short gets back the bytes now on disk.
  struct Change {
    std::int64_t offset = 0;  // where the original's bytes from keep on sit in the journal
    std::size_t keep = 0;
    std::int64_t original_length = 0;
  };
  std::vector<Change> changes;
  mode_t disk_mode = 0;
  bool through_temporary = false;  // a page with other hard links keeps them as they were
  // Held back: nothing journaled or written yet. The new text is the page's bytes on disk,
  // while they are still those of disk, up to cut and with edits made, followed by held_tail.
  bool held = false;
  FileSignature disk;
  std::size_t cut = 0;
  std::vector<TextEdit> edits;
  std::string held_tail;
  std::int64_t held_length = 0;

  std::int64_t Length() const {
    return held ? held_length : static_cast<std::int64_t>(content.size());
  }
};

class JournalWriter {
 public:
  // Starts the journal of one command (its name, "process" say) over site_root. When the
  // journal cannot be made, Error() says why and every change through it is refused.
  JournalWriter(const std::string& site_root, std::string_view command);
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;
  ~JournalWriter();

  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }

  // Journals the page at path and queues its new text head + tail. Returns an empty text
  // when queued, else what failed; the page is then left as it is.
  // read_text, when given, is the page as the caller read it without its trailing breaks;
  // while the page is still the one last read whole, the original is rebuilt from it.
  // times, when given, gets the page's modification times before and after (PageTimes).
  // options as ReplacePageFile takes them.
  std::string ReplacePage(const std::string& path, std::string_view head, std::string_view tail,
                          std::optional<std::string_view> read_text = std::nullopt,
                          PageTimes* times = nullptr,
                          const PageWriteOptions* options = nullptr);

  // Before a list page at path is created or emptied: writes what is queued, then records the
  // page's original bytes, or that the run creates it. Returns an empty text on success.
  std::string NoteListPageOpen(const std::string& path);
  // After a list page was written whole: its length and hash, so undo knows it is ours.
  void NoteListPageClosed(const std::string& path, std::int64_t length, std::uint64_t hash);

  // Records, durably, that folder/from is about to be renamed to folder/to. Returns an empty
  // text on success; the rename must not happen otherwise.
  std::string NoteRename(const std::string& folder, const std::string& from, const std::string& to);

  // Writes every queued page. Problems go to TakeProblems.
  void Flush();

  // Holds back the change of the page at path, which stands on disk as disk says, to the
  // bytes it has up to cut with edits made and tail after them: lookups see the page changed
  // and dated now from here on, but nothing is journaled or written until the command changes
  // the page again (the two changes then cost one write) or WriteHeld. Returns true when held;
  // false when the page is written as usual instead, with *refusal saying why it may not be
  // written at all (empty: it may).
  bool HoldPage(const std::string& path, const FileSignature& disk, std::size_t cut,
                std::vector<TextEdit> edits, std::string_view tail, PageTimes* times,
                std::string* refusal);
  // Journals and writes every page held back, dated when it was held.
  void WriteHeld();
  // Returns the new text of a held page; error tells when the page changed on disk since.
  // The bytes on disk are read through fd, whose fstat is st, when one is given.
  std::string HeldText(const PendingPage& page, std::string& error, int fd = -1,
                       const struct stat* st = nullptr);

  // Returns the queued page that is the file (dev, ino), or nullptr.
  const PendingPage* Pending(dev_t dev, ino_t ino) const;

  // From now on, keeps the signature that each page written has right after its write, so
  // that a job can tell later whether the page is still as it wrote it.
  void RememberWrittenPages();
  // Returns the signature the page at path had right after the command last wrote it, when
  // that was remembered.
  std::optional<FileSignature> WrittenSignature(const std::string& path) const;

  // Returns and forgets the problems met while writing queued pages.
  std::vector<JournalProblem> TakeProblems();

  // Writes what is queued, ends the journal (or removes it when it recorded nothing), and
  // drops the oldest kept entries beyond the limits. Returns the problems not yet taken.
  std::vector<JournalProblem> Finish();

  // Writes what is queued and removes the journal, unended: for a journal that guards the
  // writes of an undo against a crash and is no command to undo itself. When a write failed,
  // the journal is kept, unended, for the next start to roll back. Returns the problems not
  // yet taken.
  std::vector<JournalProblem> Discard();

 private:
  // Appends one record whose payload is payload followed by body.
  std::string Append(char type, std::string_view payload, std::string_view body = {},
                     std::string_view body_end = {});
  std::string Sync() const;
  // Ends the batch being queued: waits until the batch before it is written, then has this one
  // synced and written in the background while the command goes on.
  void SealBatch();
  // Waits until the sealed batch is written.
  void WriteSealed();
  // What writing queued pages came to, kept apart while the pages are written in the
  // background.
  struct WriteResults {
    std::vector<JournalProblem> problems;
    std::vector<std::pair<std::string, FileSignature>> written;  // when remembered
  };
  // Makes the journal durable, then writes every page of batch.
  void WriteBatch(const std::map<std::pair<dev_t, ino_t>, PendingPage>& batch,
                  WriteResults& results) const;
  void TakeResults(WriteResults results);
  // Returns how many names of the file id lie in the site, the site looked through once.
  std::int64_t NamesInTheSite(const FileId& id);
  // Before the command first adds, removes or renames a name in folder: keeps its time.
  void NoteFolderChange(const std::string& folder);
  // Records the time each folder that the command changed had before and has now.
  void AppendFolderTimes();
  // Writes page's new text, head followed by tail, over the page.
  void WritePending(const PendingPage& page, std::string_view head, std::string_view tail,
                    WriteResults& results) const;

  std::string site_root_;
  std::string path_;
  std::string folder_;  // the journal's folder
  mutable std::once_flag name_durable_;
  std::string error_;
  int fd_ = -1;
  std::int64_t size_ = 0;
  std::int64_t records_ = 0;
  std::int64_t token_ = 0;  // repeated by the end record
  bool finished_ = false;
  std::map<std::pair<dev_t, ino_t>, PendingPage> pending_;
  // The batch before: journaled, being synced and written in the background. Lookups still
  // take its pages from here: until the batch is written, they are not all on disk.
  std::map<std::pair<dev_t, ino_t>, PendingPage> sealed_;
  struct BackgroundWriter;
  std::unique_ptr<BackgroundWriter> background_;
  std::map<std::pair<dev_t, ino_t>, PendingPage> held_;
  // The bytes on disk of the held page whose text was made last, for its journal record.
  std::string held_original_;
  std::string held_original_path_;
  std::int64_t pending_bytes_ = 0;
  std::vector<JournalProblem> problems_;
  bool remember_written_ = false;
  std::map<std::string, FileSignature> written_;
  std::optional<std::map<FileId, std::int64_t>> names_in_site_;
  // The modification time, seconds and nanoseconds, of each folder before the command
  // changed a name in it.
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> folder_times_;
};

// The command name of the journal that guards an undo's own writes.
inline constexpr std::string_view kUndoCommand = "undo";

// The journal that changes go through while a command runs, or nullptr.
JournalWriter* ActiveJournal();

// Makes journal the active one for its lifetime.
class JournalScope {
 public:
  explicit JournalScope(JournalWriter& journal);
  JournalScope(const JournalScope&) = delete;
  JournalScope& operator=(const JournalScope&) = delete;
  ~JournalScope();

 private:
  JournalWriter* previous_;
};

// What a recovery or an undo did.
struct JournalReport {
  std::vector<std::string> lines;        // one line per command rolled back or undone
  std::vector<JournalProblem> problems;  // files that could not be restored, or conflicts
};

// Rolls back every unfinished journal whose command no longer runs: a page that holds a state
// the journal knows is kept; any other is saved beside the journal and gets its original back.
JournalReport RecoverUnfinishedJournals();

// Returns true if and only if a finished command over site_root can be undone.
bool HasUndoEntry(const std::string& site_root);

// Undoes the newest finished command over site_root: page bytes, modes and times, list pages,
// names, and the times of the folders it changed. Refuses, changing nothing, when a file
// changed since; every such file is a problem. A page with several names is given its bytes
// in place, so that they stay one file.
JournalReport UndoLastCommand(const std::string& site_root);

}  // namespace ts2
