#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "preview/diff_sink.h"
#include "preview/line_match.h"

namespace ts2 {

// Lines of unchanged text shown around each change; changes closer than twice this share a hunk.
constexpr std::int64_t kDiffContext = 3;

// What one page's entry shows, as diffstat counts it: lines added and lines removed.
struct DiffCounts {
  std::int64_t insertions = 0;
  std::int64_t deletions = 0;
  std::int64_t hunks = 0;
};

// Writes the hunks between old_text and new_text as `diff -u` prints them, byte for byte:
// "@@ -l,s +l,s @@" lines, three lines of context, lines split after each LF with any CR kept
// in its line, "\ No newline at end of file" after a last line without LF, and every other
// byte as it is (a NUL too, which GNU diff would call binary). Writes nothing when the texts
// are equal. Returns the counts of what it wrote.
DiffCounts WriteHunks(std::string_view old_text, std::string_view new_text, DiffSink& sink);

// The lines that hunks show, asked for in page order: a context line (the same bytes in both
// versions), a deleted line of the old version, an inserted line of the new one. Lines count
// from 0; a view stays good until the next call. OldEnd and NewEnd are each version's number of
// lines, or at least the last line a hunk may show plus one.
class HunkLines {
 public:
  virtual ~HunkLines() = default;
  virtual std::int64_t OldEnd() const = 0;
  virtual std::int64_t NewEnd() const = 0;
  virtual std::string_view Context(std::int64_t old_line, std::int64_t new_line) = 0;
  virtual std::string_view Deleted(std::int64_t old_line) = 0;
  virtual std::string_view Inserted(std::int64_t new_line) = 0;
};

// Writes the hunks of changes (in page order) as WriteHunks does, their lines from lines.
DiffCounts WriteHunksOf(const std::vector<LineChange>& changes, HunkLines& lines, DiffSink& sink);

// Writes a changed page's "--- a/PATH" and "+++ b/PATH" lines.
void WritePageHeaders(std::string_view path, DiffSink& sink);

// Writes a changed page's entry: "--- a/PATH" and "+++ b/PATH" (path relative to the site
// folder, with "/" between folders), then its hunks. Writes nothing when the texts are equal.
DiffCounts WritePageDiff(std::string_view path, std::string_view old_text,
                         std::string_view new_text, DiffSink& sink);

// Writes a page that the command would create: "--- /dev/null", "+++ b/PATH" and one hunk
// "@@ -0,0 +1,N @@" of all its lines (the two header lines alone for an empty page).
DiffCounts WriteNewPage(std::string_view path, std::string_view text, DiffSink& sink);

// Reads bytes [offset, offset + length) of a text into out; returns an empty text on success,
// else what failed.
using TextPieceReader = std::function<std::string(std::int64_t offset, std::int64_t length,
                                                  std::string& out)>;

// Writes what WriteNewPage writes for a text of length bytes that read gives piece by piece,
// so that no more than a piece of it is held. Returns an empty text on success, else what a
// read failed with; the entry is then cut short.
std::string WriteNewPageInPieces(std::string_view path, std::int64_t length,
                                 const TextPieceReader& read, DiffSink& sink,
                                 DiffCounts& counts);

// Writes a file's rename as git writes one without a change of content:
//   diff --git a/OLD b/NEW
//   similarity index 100%
//   rename from OLD
//   rename to NEW
// `git apply` and `patch -p1` apply it. Only a rename or nothing may follow it in one preview:
// both tools would read a page entry's "---" and "+++" lines as the rename's own. The commands
// never mix them: renames come from the filename commands alone, which change no page.
void WriteRename(std::string_view old_path, std::string_view new_path, DiffSink& sink);

}  // namespace ts2
