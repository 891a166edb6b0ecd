#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/beneath.h"
#include "platform/file_system.h"
#include "platform/held_pages.h"
#include "platform/journal_file.h"
#include "platform/journaled_store.h"
#include "platform/page_batches.h"
#include "platform/page_before.h"
#include "platform/page_store.h"

// The journal of a command, and the command's store while it runs: every page a command
// overwrites has its original bytes, mode and time appended here, made durable in batches,
// before the page is overwritten in place. An interrupted command is rolled back from it at
// the next start; a finished one can be undone.
namespace ts2 {

class JournalWriter final : public JournaledStore {
 public:
  // Starts the journal of one command (its name, "process" say) over site_root. When the
  // journal cannot be made, Error() says why and every change through it is refused.
  JournalWriter(const std::string& site_root, std::string_view command);
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;
  ~JournalWriter() override;

  const std::string& Error() const override { return error_; }

  // Reads the page as the command made it: a page queued or held gives its new text, and
  // read then tells no signature.
  std::string ReadPage(const std::string& path, std::string& out, PageRead* read,
                       ReadAhead* pace) override;
  std::optional<std::int64_t> FileLength(const std::string& path) override;
  std::optional<LocalDate> ModificationDate(const std::string& path,
                                            FolderStatScope* through) override;
  PathInfo InfoOf(const std::string& path) override;

  // Journals the page at path and queues its new text head + tail (PageBatches), or holds on
  // to the text it was read with (as_read) while the page stands as it was read. A file with
  // several names in the site is one page, written in place for all of them; only where every
  // other name lies outside the site (a copy kept by hard links) is it replaced through a
  // temporary file instead, so that those keep their text. One with other names both in the
  // site and outside it is refused. options: see PageWriteOptions.
  std::string ReplacePage(const std::string& path, std::string_view head, std::string_view tail,
                          const TextAsRead* as_read, PageTimes* times,
                          const PageWriteOptions* options) override;

  // Writes what is queued and records, durably, that the name is about to change.
  std::string RenameInFolder(const std::string& folder, const std::string& old_name,
                             const std::string& new_name) override;

  // Writes what is queued, records every rename that may be made, and makes them all durable
  // with one sync before the first is made.
  std::vector<std::string> RenameEach(const std::vector<NameChange>& changes) override;

  // Writes what is queued and records, durably, that the link is about to lead elsewhere, and
  // the temporary name its new link is made under.
  std::string RepointLink(const std::string& path, const std::string& old_target,
                          const std::string& new_target) override;

  // Writes what is queued, then records the page's original bytes, or that the command
  // creates it.
  std::string NoteListPageOpen(const std::string& path) override;
  // Opens the list page beneath the top folder as PageStore says.
  Descriptor OpenListPageToWrite(const std::string& path, int flags, std::string& error) override;
  // Records the list page's length and hash, so that undo knows it is the command's.
  void NoteListPageClosed(const std::string& path, std::int64_t length,
                          std::uint64_t hash) override;
  // The list page open is overwritten in place: its old bytes, journaled, are kept here too.
  bool KeepsListPageAtHand() const override { return true; }
  void NoteListPageLength(const std::string& path, std::int64_t length) override;
  std::string RestoreListPage(const std::string& path, int fd) override;

  // Holds the change back as HeldPages says.
  bool HoldPage(const std::string& path, const FileSignature& disk, std::size_t cut,
                std::vector<TextEdit> edits, std::string_view tail, PageTimes* times,
                std::string* refusal) override;
  void WriteHeld() override;
  void Flush() override;

  // Records that a temporary file is about to be made at path, whose name no file holds: only
  // a temporary so recorded is removed, by the roll-back of a command cut short. Durably: made
  // durable before the file is made, by the sync before the next page write, or here.
  std::string NoteTemporary(const std::string& path);
  // Makes every record so far durable: the temporary files noted may be made then.
  std::string SyncRecords() const { return file_.Sync(); }


  bool RememberWrittenPages() override;
  std::optional<FileSignature> WrittenSignature(const std::string& path) const override;
  std::vector<PageProblem> TakeProblems() override;

  // Writes what is queued, ends the journal (or removes it when it recorded nothing), and
  // drops the oldest kept entries beyond the limits. Returns the problems not yet taken.
  std::vector<PageProblem> Finish() override;
  bool Kept() const override { return kept_; }
  // Returns and forgets the lines, no problems, that Finish had to say: a journal that passes
  // the limit on its own.
  std::vector<std::string> TakeNotices() override;

  // Writes what is queued and removes the journal, unended: for a journal that guards the
  // writes of an undo against a crash and is no command to undo itself. When a write failed,
  // the journal is kept, unended, for the next start to roll back. Returns the problems not
  // yet taken.
  std::vector<PageProblem> Discard() override;

 private:
  // The original of a page about to be replaced, in one or two parts, seen where it already
  // lies, never copied; read_back holds it when it had to be read again.
  struct Original {
    std::string read_back;
    std::string_view text;
    std::string_view end;
    // For a page held back: the time it was held at, which lookups have seen it dated since.
    std::optional<std::pair<std::int64_t, std::int64_t>> held_time;
    std::size_t Size() const { return text.size() + end.size(); }
  };

  // Returns why the page at path (lstat st) may not be replaced, or an empty text; tells
  // whether it is to be replaced through a temporary file.
  std::string Refusal(const std::string& path, const struct stat& st,
                      const PageWriteOptions* options, bool& through_temporary);

  // What lookups see of a page that the journal queues or holds: its length and modification
  // time as the command made it.
  struct MadeState {
    std::int64_t length = 0;
    std::int64_t mtime_sec = 0;
  };
  // Returns the made state of the file whose status is st, or nothing when the journal neither
  // queues nor holds it.
  std::optional<MadeState> MadeStateOf(const struct stat& st) const;

  // Finds the original of the page at path (lstat st); returns an empty text on success.
  std::string FindOriginal(const std::string& path, const struct stat& st,
                           const TextAsRead* as_read, Original& original);
  // Journals the change of the page at path (lstat st) from original to head + tail, dated
  // old_time before: the bytes it alters that the command had not altered yet. Returns an
  // empty text on success; keep tells where the write may start, again whether the command
  // had journaled the page before.
  std::string JournalChange(const std::string& path, const struct stat& st,
                            const Original& original, std::string_view head,
                            std::string_view tail, std::pair<std::int64_t, std::int64_t> old_time,
                            std::size_t& keep, bool& again);
  // Writes a page whose new text fills a batch by itself at once, from the caller's text:
  // queueing it would hold one more copy of a page of any size in memory.
  std::string WriteAtOnce(const std::string& path, const FileSignature& expected,
                          std::string_view head, std::string_view tail, std::size_t keep,
                          bool disk_as_before, const timespec& now, Original& original,
                          std::int64_t before_sec, PageTimes* times);
  // Keeps what writing pages that waited came to: problems for TakeProblems, signatures for
  // WrittenSignature.
  void TakeResults(WriteResults results);
  // Records, durably, that folder/from is about to be renamed to folder/to. Returns an empty
  // text on success; the rename must not happen otherwise.
  std::string NoteRename(const std::string& folder, const std::string& from, const std::string& to);
  // Notes that the command writes a page at path, on the file system dev.
  void NoteFileSystem(dev_t dev, const std::string& path);
  // Before the journal ends or goes: makes every page and list page the command wrote durable,
  // with one sync of each file system they lie on. Returns an empty text, or what failed.
  std::string SyncPages();
  // Returns why the page at path (lstat st) is not the file of that path beneath the top
  // folder as opened at the start, reached without a link, or an empty text.
  std::string OutsideRefusal(const std::string& path, const struct stat& st) const;
  // Returns how many names of the file id lie in the site, the site looked through once.
  std::int64_t NamesInTheSite(const FileId& id);
  // Before the command first adds, removes or renames a name in folder: keeps its time.
  void NoteFolderChange(const std::string& folder);
  // Records the time each folder that the command changed had before and has now.
  void AppendFolderTimes();

  // The list page being written: what it had before, and how much of its new text is on
  // disk, which is all that lookups see of it.
  struct OpenListPage {
    std::string path;
    FileId id;
    bool created = false;
    std::string original;
    mode_t mode = 0;
    timespec mtime {};
    std::int64_t length = 0;
  };
  std::optional<OpenListPage> open_list_;

  std::string site_root_;
  // The site's top folder as the command opened it at its start, by the name it was given:
  // every page, list page and name the command writes is found beneath it without a link.
  SiteTop top_;
  std::string error_;
  bool finished_ = false;
  bool kept_ = false;
  JournalFile file_;
  PageBatches batches_{file_, top_};
  HeldPages held_;
  std::vector<PageProblem> problems_;
  std::vector<std::string> notices_;
  std::map<std::string, FileSignature> written_;
  // What the journal keeps of each page the command changed, from before the command.
  std::map<FileId, PageBefore> before_;
  // A descriptor on each file system that the command wrote pages on (not open: none could be
  // had, and the sync fails rather than passes).
  std::map<dev_t, Descriptor> file_systems_;
  std::optional<std::map<FileId, std::int64_t>> names_in_site_;
  // The modification time, seconds and nanoseconds, of each folder before the command
  // changed a name in it.
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> folder_times_;
};

}  // namespace ts2
