#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "preview/diff_sink.h"

namespace ts2 {

// One page (or renamed file) of a preview: what the list shows and what the diff view shows.
struct PreviewEntry {
  std::string path;           // from the site folder; "OLD -> NEW" for a rename
  std::int64_t changes = 0;   // runs of added or removed lines; 1 for a rename or a new page
  std::string diff;           // the entry's own `diff -u` text, headers included
};

// What a line of a preview's text is.
enum class DiffLineKind { kHeader, kHunk, kContext, kAdded, kRemoved, kNoNewline };

// Names the lines of a preview's text one after another. The counts of each hunk header say
// how many lines the hunk holds, so a removed line that reads "-- a/x" (shown as "--- a/x")
// is not taken for the header of the next page.
class DiffLineReader {
 public:
  // Returns the kind of line, a whole line with or without its LF.
  DiffLineKind Next(std::string_view line);
  // True when the line given last began the entry of another page or file.
  bool StartedEntry() const { return started_entry_; }

 private:
  std::int64_t old_left_ = 0;
  std::int64_t new_left_ = 0;
  bool started_entry_ = false;
  bool git_entry_without_old_ = false;  // a "diff --git" entry whose "---" has not come yet
};

// A sink that cuts a preview's text into its entries, taking pieces of any split.
class PreviewEntrySplitter final : public DiffSink {
 public:
  void Write(std::string_view bytes) override;
  // Ends the text (a last line without LF included) and returns every entry in output order.
  std::vector<PreviewEntry> Finish();

 private:
  void TakeLine(std::string_view line);

  DiffLineReader reader_;
  std::string partial_;
  std::vector<PreviewEntry> entries_;
  bool in_change_ = false;
  std::string rename_from_;
};

// Returns the kind of every line of one entry's text, in order, a line per LF (and one more
// for a last line without LF).
std::vector<DiffLineKind> ClassifyDiffLines(std::string_view diff);

}  // namespace ts2
