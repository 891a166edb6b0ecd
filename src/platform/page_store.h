#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

// The command's view of its pages, and the one way it reads and changes them: each page as the
// command has made it so far, whether the new text is on disk yet or still waits in the
// command's journal. A store is handed down to the jobs as JobHost is (Tool carries it); the
// command sets it for its run. Three stores exist: the journal's writer, DirectPageStore for
// work that keeps no journal, and PreviewStore, which writes nothing.
namespace ts2 {

// Why a page is not written: another program changed it while the command ran.
inline constexpr std::string_view kChangedByAnotherProgram =
    "changed by another program during the command; not rewritten";

// A change of bytes [at, at + length) of a text into text.
struct TextEdit {
  std::size_t at = 0;
  std::size_t length = 0;
  std::string text;
};

// A problem met with a file that the caller no longer has at hand: a page written in the
// background, a file that a roll-back or an undo could not put back.
struct PageProblem {
  std::string path;
  std::string what;
};

// What a read of a page through the store saw, handed back to the write that follows it.
struct PageRead {
  // The page's signature as it stood on disk when the bytes read are its bytes there; none
  // when they are the command's own newer text, which is not on disk yet.
  std::optional<FileSignature> disk;
};

// A page's bytes as a read gave them: text followed by ending, and what that read saw. While
// the page still stands on disk as it was read, a write takes its original from them instead
// of reading the page again.
struct TextAsRead {
  PageRead read;
  std::string_view text;
  std::string_view ending;
};

// The modification times of a page before and after a replacement, as every later lookup sees
// them; known stays false where they cannot be told without asking.
struct PageTimes {
  bool known = false;
  std::int64_t before_sec = 0;
  std::int64_t after_sec = 0;
  std::int64_t after_nsec = 0;
};

// What a replacement may be asked for beyond the plain one; only a store with a journal
// heeds them.
struct PageWriteOptions {
  bool even_if_same = false;                // written and dated also when no byte changes
  std::optional<std::int64_t> mtime_ns;     // the modification time it gets, instead of now
  // written in place also when the file has names outside the site: it gets back the bytes
  // that every name of it had before (an undo)
  bool in_place = false;
};

// The time a change dates its page: now, or the time options ask for (options may be null).
timespec ChangeTime(const PageWriteOptions* options);

class PageStore {
 public:
  virtual ~PageStore() = default;

  // Reads the whole regular file at path into out, as the command has made it. Returns an
  // empty text on success, else what failed; a file that yields fewer or more bytes than its
  // size is a failure, never a cut text. read, when given, gets what the read saw; pace, when
  // given, hears how long a read from disk took.
  virtual std::string ReadPage(const std::string& path, std::string& out, PageRead* read,
                               ReadAhead* pace) = 0;

  // Returns the length in bytes of the file at path (links followed) as the command has made
  // it, or nothing on failure.
  virtual std::optional<std::int64_t> FileLength(const std::string& path) = 0;
  // Returns the local date of the last modification of path (links followed) as the command
  // has made it, or nothing on failure; asked through the walk's folder when through is given.
  virtual std::optional<LocalDate> ModificationDate(const std::string& path,
                                                    FolderStatScope* through) = 0;
  // Returns what path names after following links, a page as the command has made it, in one
  // query; kind kMissing on failure.
  virtual PathInfo InfoOf(const std::string& path) = 0;

  // Replaces the page at path by head followed by tail, crash-safely. Returns an empty text on
  // success, else what failed; the page is then left as it was. A symbolic link and a page
  // without write permission are refused. as_read, when given, is the page's text as a read
  // through this store gave it. times, when given and the page was replaced, gets its times
  // before and after.
  virtual std::string ReplacePage(const std::string& path, std::string_view head,
                                  std::string_view tail, const TextAsRead* as_read,
                                  PageTimes* times, const PageWriteOptions* options) = 0;

  // Renames old_name in folder to new_name as RenameInFolder of platform/rename.h does,
  // recorded first where the store keeps a journal. Returns an empty text on success, else
  // what failed; the name is then as it was.
  virtual std::string RenameInFolder(const std::string& folder, const std::string& old_name,
                                     const std::string& new_name) = 0;

  // One name to change: old_name in folder to new_name.
  struct NameChange {
    std::string folder;
    std::string old_name;
    std::string new_name;
  };
  // Makes each rename of changes as RenameInFolder does, and returns, for each, an empty text
  // or what failed. A store that keeps a journal records them all, durably, with one sync,
  // before it makes the first.
  virtual std::vector<std::string> RenameEach(const std::vector<NameChange>& changes);

  // Points the symbolic link at path, which leads to old_target, to new_target instead, in one
  // step (RepointLink of platform/symbolic_link.h), recorded first where the store keeps a
  // journal. Returns an empty text on success, else what failed; the link then leads where it
  // did.
  virtual std::string RepointLink(const std::string& path, const std::string& old_target,
                                  const std::string& new_target) = 0;

  // Before a list page at path is created or emptied: what the store must know to give it
  // back. Returns an empty text on success, else what failed; the page is then not written.
  virtual std::string NoteListPageOpen(const std::string& path) = 0;
  // Opens the list page at path for writing with flags, once NoteListPageOpen has heard of it.
  // Where the store holds the site's top folder, the page is opened beneath it without a link,
  // and only as the file the store heard of: made new (never another file that took its name
  // since), or the very file it found there. Returns the descriptor, not open on failure with
  // error saying why.
  virtual Descriptor OpenListPageToWrite(const std::string& path, int flags, std::string& error);
  // After a list page was written whole, with its length and hash.
  virtual void NoteListPageClosed(const std::string& path, std::int64_t length,
                                  std::uint64_t hash) = 0;
  // True when the store keeps the old bytes of a list page at hand while it is written: the
  // page is then overwritten in place, never emptied first, so that a failed write can give
  // the old page back without needing room on the disk.
  virtual bool KeepsListPageAtHand() const { return false; }
  // While a list page opened through this store is written in place: it has length bytes of
  // its new text so far, and lookups see only those.
  virtual void NoteListPageLength(const std::string& path, std::int64_t length);
  // After a failed write of the list page at path, open as fd: gives it back the bytes, mode
  // and time it had before it was opened, or removes it when the command created it. Returns
  // an empty text on success, else what failed.
  virtual std::string RestoreListPage(const std::string& path, int fd);

  // Holds back the change of the page at path, which stands on disk as disk says, to the
  // bytes it has up to cut with edits made and tail after them: lookups see the page changed
  // from here on, but it is written only with its next change, or by WriteHeld. Returns true
  // when held; false when the page is to be written as usual instead, with *refusal saying
  // why it may not be written at all (empty: it may). A store that writes at once holds
  // nothing.
  virtual bool HoldPage(const std::string& path, const FileSignature& disk, std::size_t cut,
                        std::vector<TextEdit> edits, std::string_view tail, PageTimes* times,
                        std::string* refusal);
  // Writes every page held back, dated when it was held.
  virtual void WriteHeld() {}
  // Writes every page whose new text waits; their problems go to TakeProblems.
  virtual void Flush() {}

  // From now on, keeps the signature that each page written has right after its write, so
  // that a job can tell later whether the page is still as it wrote it. Returns false when the
  // store keeps none (WrittenSignature then knows none).
  virtual bool RememberWrittenPages() { return false; }
  // Returns the signature the page at path had right after the command last wrote it, when
  // that was remembered.
  virtual std::optional<FileSignature> WrittenSignature(const std::string& path) const;

  // Returns and forgets the problems met while writing pages that waited.
  virtual std::vector<PageProblem> TakeProblems() { return {}; }

  // True when the store writes nothing at all (a preview): a list page is then handed to it
  // piece by piece through KeepListPageText, never written to disk.
  virtual bool WritesNothing() const { return false; }
  // For a store that writes nothing: the next bytes of the list page at path, opened through
  // NoteListPageOpen. Returns an empty text on success, else what failed.
  virtual std::string KeepListPageText(const std::string& path, std::string_view bytes);
  // Adds to the files of folder, listed from disk in the walker's order (pages: the "htm" and
  // "html" group, then "txt"; or all files), those that the command has made and that are not
  // on disk yet, each in its place.
  virtual void AddFilesMade(const std::string& folder, bool all_files,
                            std::vector<std::string>& files) const;
};

}  // namespace ts2
