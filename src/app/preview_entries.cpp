#include "app/preview_entries.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace ts2 {
namespace {

bool StartsWith(std::string_view text, std::string_view front) {
  return text.substr(0, front.size()) == front;
}

// Enough of a line's front for its kind and for any path a header names.
constexpr std::size_t kHeadBytes = 16384;

std::string_view WithoutBreak(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  return line;
}

// Reads "l" or "l,s" at the front of text and returns s (1 when only l is given); text is left
// after what was read. Returns -1 when text does not start with a range.
std::int64_t ReadRangeSize(std::string_view& text) {
  std::int64_t first = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), first);
  if (error != std::errc()) return -1;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  if (text.empty() || text.front() != ',') return 1;
  text.remove_prefix(1);
  std::int64_t size = 0;
  auto [size_end, size_error] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (size_error != std::errc()) return -1;
  text.remove_prefix(static_cast<std::size_t>(size_end - text.data()));
  return size;
}

// Reads "@@ -l,s +l,s @@" into the two sizes; false when line is no hunk header.
bool ReadHunkHeader(std::string_view line, std::int64_t& old_size, std::int64_t& new_size) {
  if (!StartsWith(line, "@@ -")) return false;
  line.remove_prefix(4);
  old_size = ReadRangeSize(line);
  if (old_size < 0 || !StartsWith(line, " +")) return false;
  line.remove_prefix(2);
  new_size = ReadRangeSize(line);
  return new_size >= 0 && StartsWith(line, " @@");
}

// The path of a "--- a/PATH" or "+++ b/PATH" line; empty for /dev/null.
std::string_view HeaderPath(std::string_view line, std::string_view side) {
  line = WithoutBreak(line.substr(4));
  if (line == "/dev/null") return {};
  if (StartsWith(line, side)) line.remove_prefix(side.size());
  return line;
}

}  // namespace

DiffLineKind DiffLineReader::Next(std::string_view line) {
  started_entry_ = false;
  if (old_left_ > 0 || new_left_ > 0) {
    switch (line.empty() ? '\0' : line.front()) {
      case ' ':
        --old_left_;
        --new_left_;
        return DiffLineKind::kContext;
      case '-':
        --old_left_;
        return DiffLineKind::kRemoved;
      case '+':
        --new_left_;
        return DiffLineKind::kAdded;
      case '\\':
        return DiffLineKind::kNoNewline;
      default:
        // A hunk cut short: what follows is read as the start of something new.
        old_left_ = 0;
        new_left_ = 0;
        break;
    }
  }
  if (StartsWith(line, "\\")) return DiffLineKind::kNoNewline;
  std::int64_t old_size = 0;
  std::int64_t new_size = 0;
  if (ReadHunkHeader(line, old_size, new_size)) {
    old_left_ = old_size;
    new_left_ = new_size;
    git_entry_without_old_ = false;
    return DiffLineKind::kHunk;
  }
  if (StartsWith(line, "diff --git ")) {
    started_entry_ = true;
    git_entry_without_old_ = true;
  } else if (StartsWith(line, "--- ")) {
    started_entry_ = !git_entry_without_old_;
    git_entry_without_old_ = false;
  }
  return DiffLineKind::kHeader;
}

PreviewEntries::PreviewEntries() : file_(std::tmpfile()) {}
PreviewEntries::PreviewEntries(PreviewEntries&&) noexcept = default;
PreviewEntries& PreviewEntries::operator=(PreviewEntries&&) noexcept = default;
PreviewEntries::~PreviewEntries() = default;

std::uint64_t PreviewEntries::DiffSize(std::size_t i) const {
  const std::uint64_t end = i + 1 < entries_.size() ? entries_[i + 1].offset : text_size_;
  return end - entries_[i].offset;
}

std::string PreviewEntries::Diff(std::size_t i, std::uint64_t limit) const {
  const std::uint64_t offset = entries_[i].offset;
  const std::uint64_t length = std::min(DiffSize(i), limit);
  if (!file_) return memory_.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
  std::string text(static_cast<std::size_t>(length), '\0');
  if (std::fflush(file_.get()) != 0 ||
      std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0) {
    return {};
  }
  text.resize(std::fread(text.data(), 1, text.size(), file_.get()));
  // Writes go on at the end, whatever the reads did to the position.
  std::fseek(file_.get(), 0, SEEK_END);
  return text;
}

void PreviewEntries::Add(PreviewPage entry, std::string_view diff) {
  StartEntry(text_size_);
  back() = std::move(entry);
  Append(diff);
}

void PreviewEntries::StartEntry(std::uint64_t offset) {
  entries_.push_back({PreviewPage{}, std::min(offset, text_size_)});
}

void PreviewEntries::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!file_) {
    memory_.append(bytes);
  } else if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size() &&
             error_.empty()) {
    error_ = "cannot keep the text of the changes in a temporary file";
  }
  text_size_ += bytes.size();
}

void PreviewEntrySplitter::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, lf == std::string_view::npos ? bytes.size() : lf + 1);
    if (line_bytes_ == 0) line_offset_ = entries_.TextSize();
    if (head_.size() < kHeadBytes) head_.append(piece.substr(0, kHeadBytes - head_.size()));
    entries_.Append(piece);
    line_bytes_ += piece.size();
    bytes.remove_prefix(piece.size());
    if (piece.back() == '\n') EndLine();
  }
}

void PreviewEntrySplitter::EndLine() {
  const std::string_view line = head_;
  const DiffLineKind kind = reader_.Next(line);
  if (reader_.StartedEntry() || entries_.empty()) {
    SettleLastEntry();
    entries_.StartEntry(line_offset_);
    in_change_ = false;
    rename_from_.clear();
  }
  PreviewPage& entry = entries_.back();
  const bool changed = kind == DiffLineKind::kAdded || kind == DiffLineKind::kRemoved;
  // "\ No newline at end of file" belongs to the line before it and does not end a change.
  if (kind != DiffLineKind::kNoNewline) {
    if (changed && !in_change_) ++entry.changes;
    in_change_ = changed;
  }
  if (kind == DiffLineKind::kHeader) {
    if (StartsWith(line, "--- ") && entry.path.empty()) {
      entry.path = HeaderPath(line, "a/");
    } else if (StartsWith(line, "+++ ")) {
      std::string_view path = HeaderPath(line, "b/");
      if (!path.empty()) entry.path = path;
    } else if (StartsWith(line, "rename from ")) {
      rename_from_ = WithoutBreak(line.substr(12));
    } else if (StartsWith(line, "rename to ")) {
      entry.path = rename_from_ + " -> " + std::string(WithoutBreak(line.substr(10)));
    }
  }
  head_.clear();
  line_bytes_ = 0;
}

void PreviewEntrySplitter::SettleLastEntry() {
  // A rename or an empty new page changes the site once, with no line to show for it.
  if (!entries_.empty() && entries_.back().changes == 0) entries_.back().changes = 1;
}

PreviewEntries PreviewEntrySplitter::Finish() {
  if (line_bytes_ > 0) EndLine();
  SettleLastEntry();
  PreviewEntries entries = std::move(entries_);
  entries_ = PreviewEntries();
  reader_ = DiffLineReader();
  in_change_ = false;
  return entries;
}

std::vector<DiffLineKind> ClassifyDiffLines(std::string_view diff) {
  std::vector<DiffLineKind> kinds;
  DiffLineReader reader;
  while (!diff.empty()) {
    const std::size_t lf = diff.find('\n');
    const std::size_t length = lf == std::string_view::npos ? diff.size() : lf + 1;
    kinds.push_back(reader.Next(diff.substr(0, length)));
    diff.remove_prefix(length);
  }
  return kinds;
}

}  // namespace ts2
