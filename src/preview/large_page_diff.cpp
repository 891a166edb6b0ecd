#include "preview/large_page_diff.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "preview/identical_ends.h"
#include "preview/line_classes.h"
#include "preview/line_match.h"

namespace ts2 {
namespace {

// The old version through a window of one piece: reads move the window, so a view into it
// lasts until the next read. A failed read leaves zeros and keeps its error.
class PieceText final : public OldBytes {
 public:
  PieceText(std::int64_t length, const TextPieceReader& read, std::int64_t piece)
      : size_(static_cast<std::size_t>(length)),
        piece_(static_cast<std::size_t>(std::max<std::int64_t>(piece, 1))),
        read_(read) {}

  const std::string& Error() const { return error_; }

  std::size_t Size() const override { return size_; }

  char At(std::size_t offset) override {
    // Centred, so that a walk back or forth byte by byte stays in one piece a while.
    if (!Holds(offset)) Load(offset >= piece_ / 2 ? offset - piece_ / 2 : 0);
    return window_[offset - window_at_];
  }

  std::size_t EqualForward(std::size_t offset, const char* other, std::size_t length) override {
    std::size_t done = 0;
    while (done < length) {
      if (!Holds(offset + done)) Load(offset + done);
      const std::size_t in_window = std::min(length - done, WindowEnd() - (offset + done));
      const char* here = window_.data() + (offset + done - window_at_);
      if (std::memcmp(here, other + done, in_window) != 0) {
        std::size_t n = 0;
        while (here[n] == other[done + n]) ++n;
        return done + n;
      }
      done += in_window;
    }
    return done;
  }

  std::size_t EqualBackward(std::size_t end, const char* other_end, std::size_t length) override {
    std::size_t done = 0;
    while (done < length) {
      const std::size_t last = end - done - 1;
      if (!Holds(last)) Load(last + 1 > piece_ ? last + 1 - piece_ : 0);
      const std::size_t in_window = std::min(length - done, last + 1 - window_at_);
      const char* here_end = window_.data() + (last + 1 - window_at_);
      const char* there_end = other_end - done;
      if (std::memcmp(here_end - in_window, there_end - in_window, in_window) != 0) {
        std::size_t n = 0;
        while (here_end[-1 - static_cast<std::ptrdiff_t>(n)] ==
               there_end[-1 - static_cast<std::ptrdiff_t>(n)]) {
          ++n;
        }
        return done + n;
      }
      done += in_window;
    }
    return done;
  }

  // The bytes from offset to the window's end, the window moved there first when needed.
  std::string_view From(std::size_t offset) {
    if (!Holds(offset)) Load(offset);
    return std::string_view(window_).substr(offset - window_at_);
  }

 private:
  bool Holds(std::size_t offset) const {
    return offset >= window_at_ && offset < WindowEnd();
  }
  std::size_t WindowEnd() const { return window_at_ + window_.size(); }

  void Load(std::size_t at) {
    const std::size_t length = std::min(piece_, size_ - at);
    std::string error = read_(static_cast<std::int64_t>(at), static_cast<std::int64_t>(length), window_);
    if (!error.empty() || window_.size() != length) {
      if (error_.empty()) error_ = error.empty() ? "the page ends early" : error;
      window_.assign(length, '\0');
    }
    window_at_ = at;
  }

  std::size_t size_;
  std::size_t piece_;
  const TextPieceReader& read_;
  std::string window_;
  std::size_t window_at_ = 0;
  std::string error_;
};

// The old version's lines in order from a line start on, each with its LF (the text's last
// line without one when it has none). A line that crosses a piece's end is copied whole.
class OldLines {
 public:
  OldLines(PieceText& text, std::size_t at) : text_(text), at_(at) {}

  std::string_view Next() {
    line_.clear();
    while (true) {
      const std::string_view rest = text_.From(at_);
      const std::size_t end = rest.find('\n');
      if (end != std::string_view::npos) {
        at_ += end + 1;
        return Joined(rest.substr(0, end + 1));
      }
      at_ += rest.size();
      if (at_ == text_.Size()) {
        ++at_;  // past the LF the text is taken to end with
        return Joined(rest);
      }
      line_.append(rest);
    }
  }

 private:
  std::string_view Joined(std::string_view last_part) {
    if (line_.empty()) return last_part;
    line_.append(last_part);
    return line_;
  }

  PieceText& text_;
  std::size_t at_;
  std::string line_;
};

// The end of the line that starts at begin, its LF included, in a text whose last line may
// lack one; and the start of the next line (one past the end for such a last line).
std::size_t LineEnd(std::string_view text, std::size_t begin) {
  const void* found = std::memchr(text.data() + begin, '\n', text.size() - begin);
  return found == nullptr ? text.size()
                          : static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) + 1;
}

std::size_t NextStart(std::string_view text, std::size_t begin) {
  const std::size_t end = LineEnd(text, begin);
  return end == text.size() && (text.empty() || text.back() != '\n') ? end + 1 : end;
}

// The distinct lines of the new version's middle, each known by the offset of its first
// occurrence: a slot holds the hash's top half and the class, so that a probe reads 8 bytes,
// and a line's bytes are compared only when the half hash matches.
class NewLineTable {
 public:
  explicit NewLineTable(std::string_view text) : text_(text), slots_(1024, 0) {}

  // Returns the class of the line of the new version at offset, numbering it when it is new;
  // or -1 when there are too many classes for a slot.
  std::int64_t Add(std::size_t offset, std::string_view line) {
    const std::uint64_t hash = HashLine(line);
    std::size_t at = Probe(hash, line);
    if (slots_[at] != 0) return static_cast<std::int64_t>((slots_[at] & kClassBits) - 1);
    if (reps_.size() + 1 >= kClassBits) return -1;
    reps_.push_back(offset);
    slots_[at] = (hash & ~kClassBits) | reps_.size();
    // Three quarters full at most: probes stay short, and the slots take at most 11 bytes a line.
    if (reps_.size() * 4 > slots_.size() * 3) Grow();
    return static_cast<std::int64_t>(reps_.size() - 1);
  }

  // Returns the class of the new version's line that equals line, or -1 when none does.
  std::int64_t Find(std::string_view line) const {
    const std::size_t at = Probe(HashLine(line), line);
    return slots_[at] == 0 ? -1 : static_cast<std::int64_t>((slots_[at] & kClassBits) - 1);
  }

  std::int64_t Count() const { return static_cast<std::int64_t>(reps_.size()); }

 private:
  static constexpr std::uint64_t kClassBits = 0xffffffffULL;

  std::size_t Probe(std::uint64_t hash, std::string_view line) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
      const std::uint64_t slot = slots_[at];
      if (slot == 0) return at;
      if ((slot & ~kClassBits) == (hash & ~kClassBits) && Same(reps_[(slot & kClassBits) - 1], line)) {
        return at;
      }
    }
  }

  // True when the new version's line at rep is line: the same bytes, ending where line ends.
  bool Same(std::size_t rep, std::string_view line) const {
    if (rep + line.size() > text_.size()) return false;
    if (std::memcmp(text_.data() + rep, line.data(), line.size()) != 0) return false;
    return line.back() == '\n' || rep + line.size() == text_.size();
  }

  void Grow() {
    std::vector<std::uint64_t> old_slots(slots_.size() * 2, 0);
    old_slots.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (std::uint64_t slot : old_slots) {
      if (slot == 0) continue;
      const std::size_t rep = reps_[(slot & kClassBits) - 1];
      const std::uint64_t hash = HashLine(text_.substr(rep, LineEnd(text_, rep) - rep));
      std::size_t at = static_cast<std::size_t>(hash) & mask;
      while (slots_[at] != 0) at = (at + 1) & mask;
      slots_[at] = slot;
    }
  }

  std::string_view text_;
  std::vector<std::uint64_t> slots_;
  std::vector<std::size_t> reps_;  // by class: the offset of its first line
};

// The hunks' lines: context and inserted lines from the new version in memory, deleted lines
// read from the old version in order.
class LargePageLines final : public HunkLines {
 public:
  LargePageLines(std::string_view new_text, PieceText& old_text, std::int64_t first_line,
                 std::size_t first_offset, std::int64_t old_end, std::int64_t new_end)
      : new_text_(new_text),
        old_lines_(old_text, first_offset),
        old_next_(first_line),
        new_line_(first_line),
        new_at_(first_offset),
        old_end_(old_end),
        new_end_(new_end) {}

  std::int64_t OldEnd() const override { return old_end_; }
  std::int64_t NewEnd() const override { return new_end_; }
  std::string_view Context(std::int64_t, std::int64_t new_line) override { return NewLine(new_line); }
  std::string_view Inserted(std::int64_t new_line) override { return NewLine(new_line); }
  std::string_view Deleted(std::int64_t old_line) override {
    for (; old_next_ < old_line; ++old_next_) old_lines_.Next();
    ++old_next_;
    return old_lines_.Next();
  }

 private:
  std::string_view NewLine(std::int64_t line) {
    for (; new_line_ < line; ++new_line_) new_at_ = NextStart(new_text_, new_at_);
    for (; new_line_ > line; --new_line_) {
      std::size_t at = new_at_ - 1;  // the LF that ends the line before
      while (at != 0 && new_text_[at - 1] != '\n') --at;
      new_at_ = at;
    }
    return new_text_.substr(new_at_, LineEnd(new_text_, new_at_) - new_at_);
  }

  std::string_view new_text_;
  OldLines old_lines_;
  std::int64_t old_next_;  // the line old_lines_ gives next
  std::int64_t new_line_;
  std::size_t new_at_;
  std::int64_t old_end_;
  std::int64_t new_end_;
};

std::int64_t LinesOf(std::string_view text) {
  const auto breaks = static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n'));
  return breaks + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

}  // namespace

std::string WriteLargePageDiff(std::string_view path, std::int64_t old_length,
                               const TextPieceReader& read_old, std::string_view new_text,
                               DiffSink& sink, std::optional<DiffCounts>& counts,
                               std::int64_t piece) {
  counts.reset();
  PieceText old_text(old_length, read_old, piece);
  if (old_text.Size() == new_text.size() &&
      old_text.EqualForward(0, new_text.data(), new_text.size()) == new_text.size()) {
    return old_text.Error();
  }
  if (!old_text.Error().empty()) return old_text.Error();

  const IdenticalEnds ends = FindIdenticalEnds(old_text, new_text, kDiffContext);
  // The prefix is the same in both versions: its lines are counted in the new one.
  const auto prefix_lines = static_cast<std::int64_t>(
      std::count(new_text.begin(), new_text.begin() + static_cast<std::ptrdiff_t>(std::min(ends.prefix_end, new_text.size())), '\n'));

  std::vector<LineChange> changes;
  std::int64_t old_end = 0;
  std::int64_t new_end = 0;
  {
    LineClasses classes;
    {
      // The table goes before the matching's own tables come.
      NewLineTable table(new_text);
      classes.new_classes.reserve(static_cast<std::size_t>(std::count(
          new_text.begin() + static_cast<std::ptrdiff_t>(std::min(ends.prefix_end, new_text.size())),
          new_text.begin() + static_cast<std::ptrdiff_t>(std::min(ends.new_suffix_begin, new_text.size())),
          '\n')) + 1);
      for (std::size_t at = ends.prefix_end; at < ends.new_suffix_begin;) {
        const std::size_t end = LineEnd(new_text, at);
        const std::int64_t line_class = table.Add(at, new_text.substr(at, end - at));
        if (line_class < 0) return "too many distinct lines to compare";
        classes.new_classes.push_back(line_class);
        at = NextStart(new_text, at);
      }
      // One class for every old line that no new line equals; see the header.
      const std::int64_t old_only = table.Count();
      classes.old_classes.reserve(classes.new_classes.size());
      OldLines old_lines(old_text, ends.prefix_end);
      for (std::size_t at = ends.prefix_end; at < ends.old_suffix_begin;) {
        const std::string_view line = old_lines.Next();
        at += line.size() + (line.back() == '\n' ? 0 : 1);
        const std::int64_t line_class = table.Find(line);
        classes.old_classes.push_back(line_class < 0 ? old_only : line_class);
      }
      classes.count = old_only + 1;
    }
    if (!old_text.Error().empty()) return old_text.Error();
    // Each version's lines: the same prefix and suffix around its own middle.
    new_end = LinesOf(new_text);
    old_end = new_end - static_cast<std::int64_t>(classes.new_classes.size()) +
              static_cast<std::int64_t>(classes.old_classes.size());
    changes = ChangesOfClasses(classes, prefix_lines);
  }

  WritePageHeaders(path, sink);
  LargePageLines lines(new_text, old_text, prefix_lines, ends.prefix_end, old_end, new_end);
  counts = WriteHunksOf(changes, lines, sink);
  return old_text.Error();
}

}  // namespace ts2
