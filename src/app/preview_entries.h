#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "preview/diff_sink.h"

namespace ts2 {

// One page (or renamed file) of a preview, as the list shows it.
struct PreviewPage {
  std::string path;          // from the site folder; "OLD -> NEW" for a rename
  std::int64_t changes = 0;  // runs of added or removed lines; 1 for a rename or a new page
};

// The entries of a preview in output order, each with its own `diff -u` text (headers
// included). The text is kept in a temporary file, not in memory: a preview of a job that
// changes every page of a large site holds its list, never the site's text.
class PreviewEntries {
 public:
  PreviewEntries();
  PreviewEntries(PreviewEntries&&) noexcept;
  PreviewEntries& operator=(PreviewEntries&&) noexcept;
  ~PreviewEntries();

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const PreviewPage& operator[](std::size_t i) const { return entries_[i].entry; }
  PreviewPage& back() { return entries_.back().entry; }

  // The length of entry i's text in bytes.
  std::uint64_t DiffSize(std::size_t i) const;
  // Returns the first limit bytes of entry i's text (all of it when shorter).
  std::string Diff(std::size_t i,
                   std::uint64_t limit = std::numeric_limits<std::uint64_t>::max()) const;
  // What went wrong while the text was kept, or "": the entries stand, their text may not.
  const std::string& Error() const { return error_; }

  // Adds an entry with its whole text.
  void Add(PreviewPage entry, std::string_view diff);
  // Bytes of text so far, of every entry.
  std::uint64_t TextSize() const { return text_size_; }
  // Starts an entry whose text begins at offset (at most TextSize: the bytes of its first line
  // may be there already).
  void StartEntry(std::uint64_t offset);
  // Appends bytes to the text of the last entry.
  void Append(std::string_view bytes);

 private:
  struct Kept {
    PreviewPage entry;
    std::uint64_t offset = 0;
  };
  struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  std::vector<Kept> entries_;
  std::uint64_t text_size_ = 0;
  std::unique_ptr<std::FILE, CloseFile> file_;
  std::string memory_;  // the text, when no temporary file could be made
  std::string error_;
};

// What a line of a preview's text is.
enum class DiffLineKind { kHeader, kHunk, kContext, kAdded, kRemoved, kNoNewline };

// Names the lines of a preview's text one after another. The counts of each hunk header say
// how many lines the hunk holds, so a removed line that reads "-- a/x" (shown as "--- a/x")
// is not taken for the header of the next page.
class DiffLineReader {
 public:
  // Returns the kind of line, a whole line with or without its LF (or its first few thousand
  // bytes: the kind is in a line's front).
  DiffLineKind Next(std::string_view line);
  // True when the line given last began the entry of another page or file.
  bool StartedEntry() const { return started_entry_; }

 private:
  std::int64_t old_left_ = 0;
  std::int64_t new_left_ = 0;
  bool started_entry_ = false;
  bool git_entry_without_old_ = false;  // a "diff --git" entry whose "---" has not come yet
};

// A sink that cuts a preview's text into its entries, taking pieces of any split. It holds no
// more than the front of one line in memory.
class PreviewEntrySplitter final : public DiffSink {
 public:
  void Write(std::string_view bytes) override;
  // Ends the text (a last line without LF included) and returns every entry.
  PreviewEntries Finish();

 private:
  void EndLine();
  void SettleLastEntry();

  PreviewEntries entries_;
  DiffLineReader reader_;
  std::string head_;           // the front of the line being written
  std::uint64_t line_bytes_ = 0;
  std::uint64_t line_offset_ = 0;
  bool in_change_ = false;
  std::string rename_from_;
};

// Returns the kind of every line of one entry's text, in order, a line per LF (and one more
// for a last line without LF).
std::vector<DiffLineKind> ClassifyDiffLines(std::string_view diff);

}  // namespace ts2
