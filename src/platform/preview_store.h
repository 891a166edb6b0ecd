#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/page_store.h"
#include "platform/spill_file.h"

namespace ts2 {

// The store of a command run as a preview: it writes nothing in the site, and yet every later
// job and lookup of the command sees each file as the command made it. A changed page's new
// text goes to a nameless temporary file outside the site (SpillFile), not to memory, so that
// a preview of every page holds one page at a time, as the real command does; what stays in
// memory is a few numbers and a name per changed file. Renames and list pages are recorded,
// not made. A page that the real command would refuse to write (read-only, a symbolic link) is
// refused the same way.
class PreviewStore final : public PageStore {
 public:
  // A changed page's entry of the preview, with the lines it adds and removes.
  struct Entry {
    std::string text;
    std::int64_t insertions = 0;
    std::int64_t deletions = 0;
    std::int64_t hunks = 0;
  };
  // Makes the entry of the page at path from its bytes before and after a change.
  using EntryMaker = std::function<void(const std::string& path, std::string_view before,
                                        std::string_view after, Entry& entry)>;
  // An entry made as its page changed, kept in the temporary file.
  struct KeptEntry {
    SpillFile::Place place;
    std::int64_t insertions = 0;
    std::int64_t deletions = 0;
    std::int64_t hunks = 0;
  };

  // A file the command changed or made.
  struct Made {
    std::string path;  // the name it was first changed under
    bool created = false;  // a list page that does not exist yet
    // The file as it stood on disk when the command first changed it; none for a created one.
    std::optional<FileSignature> original;
    SpillFile::Place place;   // where its new text lies, once it has one
    bool has_text = false;
    std::int64_t length = 0;  // its length as lookups see it
    std::int64_t mtime_sec = 0;
    std::int64_t mtime_nsec = 0;
    // Its entry, when it was made at the page's first change and nothing changed it since.
    std::optional<KeptEntry> entry;
  };
  // A rename the command would make.
  struct Rename {
    std::string folder;
    std::string from;
    std::string to;
  };

  // A preview of a command over site_root. When the temporary file cannot be made, Error()
  // says why and every change is refused.
  explicit PreviewStore(const std::string& site_root);
  PreviewStore(const PreviewStore&) = delete;
  PreviewStore& operator=(const PreviewStore&) = delete;

  const std::string& Error() const { return error_; }

  // Has maker make each page's entry at its first change, from the bytes the job holds then,
  // so that the report need not read the page again. For a command with one job that changes
  // pages: a later change of the page drops its entry, and the report then compares the page
  // on disk with its last text as it does for every page without one. Pages larger than a
  // few megabytes get none: the report compares them with less memory than the job holds.
  void MakeEntriesAtFirstChange(EntryMaker maker) { entry_maker_ = std::move(maker); }

  std::string ReadPage(const std::string& path, std::string& out, PageRead* read,
                       ReadAhead* pace) override;
  std::optional<std::int64_t> FileLength(const std::string& path) override;
  std::optional<LocalDate> ModificationDate(const std::string& path,
                                            FolderStatScope* through) override;
  PathInfo InfoOf(const std::string& path) override;
  std::string ReplacePage(const std::string& path, std::string_view head, std::string_view tail,
                          const TextAsRead* as_read, PageTimes* times,
                          const PageWriteOptions* options) override;
  std::string RenameInFolder(const std::string& folder, const std::string& old_name,
                             const std::string& new_name) override;
  // A preview does not follow a rename into the links that name the file: refused.
  std::string RepointLink(const std::string& path, const std::string& old_target,
                          const std::string& new_target) override;
  std::string NoteListPageOpen(const std::string& path) override;
  void NoteListPageClosed(const std::string& path, std::int64_t length,
                          std::uint64_t hash) override;
  void NoteListPageLength(const std::string& path, std::int64_t length) override;
  bool WritesNothing() const override { return true; }
  std::string KeepListPageText(const std::string& path, std::string_view bytes) override;
  void AddFilesMade(const std::string& folder, bool all_files,
                    std::vector<std::string>& files) const override;

  // Every file the command changed or made, in the order it first did.
  const std::deque<Made>& MadeFiles() const { return made_; }
  // Every rename, in the order made.
  const std::vector<Rename>& Renames() const { return renames_; }
  // Reads the command's text of made into out (nothing for a list page never closed).
  // Returns an empty text on success, else what failed.
  std::string ReadMade(const Made& made, std::string& out) const;
  // Reads bytes [offset, offset + length) of the command's text of made into out. Returns an
  // empty text on success, else what failed.
  std::string ReadMadePart(const Made& made, std::int64_t offset, std::int64_t length,
                           std::string& out) const;
  // Reads the text of made's kept entry into out. Returns an empty text on success, else what
  // failed.
  std::string ReadEntry(const Made& made, std::string& out) const;

 private:
  // The file the command made that path names (st its status, links followed, when known).
  Made* Find(const std::string& path, const struct stat* st);
  const Made* Find(const std::string& path, const struct stat* st) const;
  // Returns why the page at path (lstat st) would not be rewritten, or an empty text.
  std::string Refusal(const std::string& path, const struct stat& st,
                      const PageWriteOptions* options);
  PathInfo InfoOfMade(const Made& made) const;
  // Keeps the entry of a page's first change from before (text and ending) to after (head
  // and tail), when entries are made at first change.
  void KeepEntry(Made& made, std::string_view text, std::string_view ending,
                 std::string_view head, std::string_view tail);

  std::string site_root_;
  std::string error_;
  SpillFile spill_;
  // A deque: it grows without a moment in which the old and the new array both stand.
  std::deque<Made> made_;
  std::map<FileId, std::size_t> by_id_;
  std::map<std::string, std::size_t> list_pages_;  // by path
  std::optional<std::size_t> open_list_;
  std::vector<Rename> renames_;
  // Per folder, the names that the renames so far gave (true) or took away (false).
  std::map<std::string, std::map<std::string, bool>> names_;
  std::optional<std::map<FileId, std::int64_t>> names_in_site_;
  EntryMaker entry_maker_;
};

}  // namespace ts2
