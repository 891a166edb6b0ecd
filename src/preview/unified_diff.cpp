/*
 * Turns line changes into unified diff text, sent to a sink in small writes, and counts what was
 * written. For a changed page, the matched lines yield a list of changes, which WriteHunksOf
 * groups into hunks and WriteHunk prints with context through the HunkLines interface, so the same
 * printing serves any source of lines. New pages skip the matching and go out as a single hunk of
 * added lines, from memory or in pieces. Renames have header lines only.
 */
#include "preview/unified_diff.h"

#include <algorithm>
#include <string>

#include "preview/line_match.h"

namespace ts2 {
namespace {

// Begins with a line break because the text's last line has none of its own.
constexpr std::string_view kNoFinalBreak = "\n\\ No newline at end of file\n";

// Changes closer than this many unchanged lines share a hunk.
constexpr std::int64_t kMergeDistance = 2 * kDiffContext + 1;

void WriteNumber(std::int64_t value, DiffSink& sink) { sink.Write(std::to_string(value)); }

// A range as "l,s"; "l" alone for one line; an empty range names the line before it, ",0".
void WriteRange(std::int64_t first, std::int64_t last, DiffSink& sink) {
  // first and last count from 0 and are inclusive; an empty range has last == first - 1. So (4, 6)
  // gives "5,3", (4, 4) gives "5" and (0, -1) gives "0,0".
  const std::int64_t from = first + 1;
  const std::int64_t to = last + 1;
  if (to < from) {
    WriteNumber(to, sink);
    sink.Write(",0");
  } else if (to == from) {
    WriteNumber(to, sink);
  } else {
    WriteNumber(from, sink);
    sink.Write(",");
    WriteNumber(to - from + 1, sink);
  }
}

void WriteLine(char mark, std::string_view line, DiffSink& sink) {
  const char flag[1] = {mark};
  sink.Write(std::string_view(flag, 1));
  sink.Write(line);
  // A line carries its own LF, so one without it can only be the end of a text; the test for empty
  // keeps back() off an empty view.
  if (line.empty() || line.back() != '\n') sink.Write(kNoFinalBreak);
}

// Writes the hunk of changes [begin, end) with its context, which stops at a text's start and
// end.
void WriteHunk(const std::vector<LineChange>& changes, std::size_t begin, std::size_t end,
               HunkLines& lines, DiffCounts& counts, DiffSink& sink) {
  const LineChange& head = changes[begin];
  const LineChange& tail = changes[end - 1];
  const std::int64_t first0 = std::max<std::int64_t>(head.old_line - kDiffContext, 0);
  const std::int64_t first1 = std::max<std::int64_t>(head.new_line - kDiffContext, 0);
  const std::int64_t last0 = std::min(tail.old_line + tail.deleted - 1 + kDiffContext, lines.OldEnd() - 1);
  const std::int64_t last1 = std::min(tail.new_line + tail.inserted - 1 + kDiffContext, lines.NewEnd() - 1);
  sink.Write("@@ -");
  WriteRange(first0, last0, sink);
  sink.Write(" +");
  WriteRange(first1, last1, sink);
  sink.Write(" @@\n");
  std::int64_t i = first0;
  std::int64_t j = first1;
  std::size_t next = begin;
  // Both sides are tested because an insertion at the very end leaves i past last0 while new lines
  // are still to be written.
  while (i <= last0 || j <= last1) {
    // Comparing the old line alone is enough: context moves i and j together, so j reaches the
    // change's new_line at the same moment.
    if (next == end || i < changes[next].old_line) {
      WriteLine(' ', lines.Context(i++, j++), sink);
      continue;
    }
    const LineChange& change = changes[next++];
    for (std::int64_t k = 0; k < change.deleted; ++k) WriteLine('-', lines.Deleted(i++), sink);
    for (std::int64_t k = 0; k < change.inserted; ++k) WriteLine('+', lines.Inserted(j++), sink);
    counts.deletions += change.deleted;
    counts.insertions += change.inserted;
  }
  ++counts.hunks;
}

// The lines of a match, both versions' windows in memory.
class MatchedLines final : public HunkLines {
 public:
  // Keeps a reference, so the match must outlive this object.
  explicit MatchedLines(const LineMatch& match) : match_(match) {}
  std::int64_t OldEnd() const override { return match_.old_lines.End(); }
  std::int64_t NewEnd() const override { return match_.new_lines.End(); }
  std::string_view Context(std::int64_t old_line, std::int64_t) override {
    return match_.old_lines.Line(old_line);
  }
  std::string_view Deleted(std::int64_t old_line) override { return match_.old_lines.Line(old_line); }
  std::string_view Inserted(std::int64_t new_line) override { return match_.new_lines.Line(new_line); }

 private:
  const LineMatch& match_;
};

// A path as git and GNU diff write it: in double quotes with C escapes when it holds a byte
// that would break the line (a control character, a quote or a backslash).
std::string QuotedPath(std::string_view prefix, std::string_view path) {
  std::string plain = std::string(prefix) + std::string(path);
  bool needs_quotes = false;
  for (char c : plain) {
    // The unsigned value keeps bytes from 0x80 up out of the control range where char is signed,
    // so UTF-8 names pass unquoted and unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '"' || c == '\\') needs_quotes = true;
  }
  if (!needs_quotes) return plain;
  std::string quoted = "\"";
  for (char c : plain) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\a': quoted += "\\a"; break;
      case '\b': quoted += "\\b"; break;
      case '\t': quoted += "\\t"; break;
      case '\n': quoted += "\\n"; break;
      case '\v': quoted += "\\v"; break;
      case '\f': quoted += "\\f"; break;
      case '\r': quoted += "\\r"; break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          // Three octal digits, two bits and then three and three: byte 0x1b becomes \033 and 0x7f
          // becomes \177.
          quoted += '\\';
          quoted += static_cast<char>('0' + ((byte >> 6) & 7));
          quoted += static_cast<char>('0' + ((byte >> 3) & 7));
          quoted += static_cast<char>('0' + (byte & 7));
        } else {
          quoted += c;
        }
    }
  }
  quoted += '"';
  return quoted;
}

void WriteHeaderLine(std::string_view lead, std::string_view prefix, std::string_view path,
                     DiffSink& sink) {
  sink.Write(lead);
  // The prefix goes inside the quotes with the path, while the lead stays outside.
  sink.Write(QuotedPath(prefix, path));
  sink.Write("\n");
}

}  // namespace

DiffCounts WriteHunksOf(const std::vector<LineChange>& changes, HunkLines& lines,
                        DiffSink& sink) {
  DiffCounts counts;
  for (std::size_t begin = 0; begin < changes.size();) {
    // A hunk runs on while the next change starts within kMergeDistance unchanged lines.
    std::size_t end = begin + 1;
    while (end < changes.size()) {
      const LineChange& previous = changes[end - 1];
      if (changes[end].old_line - (previous.old_line + previous.deleted) >= kMergeDistance) break;
      ++end;
    }
    WriteHunk(changes, begin, end, lines, counts, sink);
    begin = end;
  }
  return counts;
}

DiffCounts WriteHunks(std::string_view old_text, std::string_view new_text, DiffSink& sink) {
  const LineMatch match = MatchLines(old_text, new_text, kDiffContext);
  MatchedLines lines(match);
  return WriteHunksOf(match.changes, lines, sink);
}

void WritePageHeaders(std::string_view path, DiffSink& sink) {
  WriteHeaderLine("--- ", "a/", path, sink);
  WriteHeaderLine("+++ ", "b/", path, sink);
}

DiffCounts WritePageDiff(std::string_view path, std::string_view old_text,
                         std::string_view new_text, DiffSink& sink) {
  // Checked before the headers go out, so an unchanged page leaves no bare header pair.
  if (old_text == new_text) return {};
  WritePageHeaders(path, sink);
  return WriteHunks(old_text, new_text, sink);
}

DiffCounts WriteNewPage(std::string_view path, std::string_view text, DiffSink& sink) {
  sink.Write("--- /dev/null\n");
  WriteHeaderLine("+++ ", "b/", path, sink);
  // Every line is added: written as it stands, without the matching's tables of lines, so that
  // a list page of any length costs no memory beyond its text.
  DiffCounts counts;
  // The code below relies on a non-empty text: back() and size() - 1 have no meaning for an empty
  // one.
  if (text.empty()) return counts;
  std::int64_t lines = 0;
  // The hunk's header comes before its lines, so they are counted first: "a\nb" has one LF and an
  // unfinished line, giving 2 and "+1,2".
  for (char c : text) lines += c == '\n' ? 1 : 0;
  if (text.back() != '\n') ++lines;
  sink.Write("@@ -0,0 +");
  WriteRange(0, lines - 1, sink);
  sink.Write(" @@\n");
  for (std::size_t at = 0; at < text.size();) {
    // Without a further LF, find gives npos, min picks the last byte, and the line ends at the
    // text's end.
    const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    WriteLine('+', text.substr(at, end - at), sink);
    at = end;
  }
  counts.insertions = lines;
  counts.hunks = 1;
  return counts;
}

std::string WriteNewPageInPieces(std::string_view path, std::int64_t length,
                                 const TextPieceReader& read, DiffSink& sink,
                                 DiffCounts& counts) {
  constexpr std::int64_t kPiece = 1 << 20;
  counts = {};
  sink.Write("--- /dev/null\n");
  WriteHeaderLine("+++ ", "b/", path, sink);
  if (length == 0) return {};
  std::string piece;
  std::int64_t lines = 0;
  char last = '\n';
  // First of two passes, as the line count must be known before the hunk's header. Both passes
  // read the same ranges, so read has to give the same bytes twice. A length of 2,500,000 takes
  // two pieces of 1,048,576 and one of 402,848.
  for (std::int64_t at = 0; at < length; at += kPiece) {
    if (std::string error = read(at, std::min(kPiece, length - at), piece); !error.empty()) {
      return error;
    }
    for (char c : piece) lines += c == '\n' ? 1 : 0;
    if (!piece.empty()) last = piece.back();
  }
  if (last != '\n') ++lines;
  sink.Write("@@ -0,0 +");
  WriteRange(0, lines - 1, sink);
  sink.Write(" @@\n");
  // Carried from piece to piece, so that a line cut by a piece's end gets its "+" once. WriteLine
  // would not do here: it would add the missing-newline note at each cut.
  bool line_start = true;
  for (std::int64_t at = 0; at < length; at += kPiece) {
    if (std::string error = read(at, std::min(kPiece, length - at), piece); !error.empty()) {
      return error;
    }
    const std::string_view text = piece;
    for (std::size_t from = 0; from < text.size();) {
      if (line_start) sink.Write("+");
      const std::size_t break_at = text.find('\n', from);
      const std::size_t end = break_at == std::string_view::npos ? text.size() : break_at + 1;
      sink.Write(text.substr(from, end - from));
      line_start = break_at != std::string_view::npos;
      from = end;
    }
  }
  if (last != '\n') sink.Write(kNoFinalBreak);
  // Set only after the last piece, so a failed read leaves all counts at zero although part of the
  // entry is already in the sink.
  counts.insertions = lines;
  counts.hunks = 1;
  return {};
}

void WriteRename(std::string_view old_path, std::string_view new_path, DiffSink& sink) {
  sink.Write("diff --git ");
  // Each path is quoted by itself, so one may stand in quotes and the other not; the "rename"
  // lines below take no "a/" or "b/".
  sink.Write(QuotedPath("a/", old_path));
  sink.Write(" ");
  sink.Write(QuotedPath("b/", new_path));
  sink.Write("\nsimilarity index 100%\n");
  WriteHeaderLine("rename from ", "", old_path, sink);
  WriteHeaderLine("rename to ", "", new_path, sink);
}

}  // namespace ts2
