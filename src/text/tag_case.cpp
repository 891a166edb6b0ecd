#include "text/tag_case.h"

#include <cstring>

#include "text/case.h"
#include "text/text_elements.h"
#include "walk/caption.h"
#include "walk/page_io.h"

namespace ts2 {
namespace {

// Where the scan stands. Only the tag name and, in the wider conversion, the rest of a tag
// outside its attribute values (the attribute names) have letters that change.
enum class ScanState {
  kOutside,       // text, comments, declarations
  kInName,        // the letters and "/" characters behind a tag's "<"
  kInTag,         // the rest of a tag outside its attribute values
  kBeforeValue,   // behind an attribute's "=", where white space may come before the value
  kUnquoted,      // a value without quotes, up to white space
  kDoubleQuoted,  // a value in double quotes
  kSingleQuoted,  // a value in single quotes
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool IsLetter(char c) { return LetterCase(c) != kNotLetter; }

// The scan of ConvertTags, one member per state. Outside a tag no letter changes, so the scan
// jumps from "<" to "<"; out becomes a copy of the page at the first tag start, and inside a
// tag every letter that may change is written to out, changed or not, so that no branch
// depends on it. Each step goes on from i and returns where the scan stands then; last when
// nothing of the page can change any more.
class TagScan {
 public:
  TagScan(std::string_view page, int target_case, bool name_only, std::string& out)
      : page_(page),
        data_(page.data()),
        last_(page.size() - 1),
        // The letters of the other case than the target are the ones that change.
        first_(target_case == kUpperCase ? 'a' : 'A'),
        delta_(target_case == kUpperCase ? -32 : 32),
        name_only_(name_only),
        out_(out) {}

  // True, with out the new page, if and only if a letter changes (otherwise out holds
  // nothing of use).
  bool Run() {
    // The look-ahead needs a next character, so the last one is never looked at. The state is
    // a local, handed to each step, so that the compiler sees which step comes next.
    ScanState state = ScanState::kOutside;
    std::size_t i = 0;
    while (i < last_) {
      switch (state) {
        case ScanState::kOutside:
          i = Outside(i, state);
          break;
        case ScanState::kInName:
          i = InName(i, state);
          break;
        case ScanState::kInTag:
          i = InTag(i, state);
          break;
        case ScanState::kBeforeValue:
          i = BeforeValue(i, state);
          break;
        case ScanState::kUnquoted:
          i = Unquoted(i, state);
          break;
        case ScanState::kDoubleQuoted:
          i = Quoted(i, '"', state);
          break;
        case ScanState::kSingleQuoted:
          i = Quoted(i, '\'', state);
          break;
      }
    }
    return changed_;
  }

 private:
  // Writes the letter at i to the copy in the target case; returns whether it changed.
  struct CaseShift {
    const char* data;
    char* copy;
    unsigned char first;
    int delta;
    bool operator()(std::size_t i) const {
      const auto code = static_cast<unsigned char>(data[i]);
      const bool shifts = static_cast<unsigned char>(code - first) < 26;
      copy[i] = static_cast<char>(code + (shifts ? delta : 0));
      return shifts;
    }
  };
  // The loops that write to the copy work on locals: a store of a char may alias any member,
  // which would be loaded again at every character.
  CaseShift Shifter() const { return {data_, copy_, first_, delta_}; }

  // Only a letter or "/" behind the "<" makes a tag: "a < b", "i<10" and "<?xml" are text,
  // and "<!" opens a comment or declaration, whose own text keeps its case.
  bool TagStart(std::size_t i) const { return IsLetter(data_[i + 1]) || data_[i + 1] == '/'; }

  // The name of the tag at hand begins behind i; a text element found there is the one whose
  // content the scan passes over once the tag ends.
  void StartTag(std::size_t i, ScanState& state) {
    if (copy_ == nullptr) {
      out_.assign(page_);
      copy_ = out_.data();
    }
    name_ = i + 1;
    text_element_ = {};
    state = ScanState::kInName;
  }

  // Called on the ">" at i; returns where the scan goes on outside the tag.
  std::size_t EndTag(std::size_t i, ScanState& state) {
    state = ScanState::kOutside;
    if (text_element_.empty()) return i + 1;
    const std::size_t end = EndTagOf(page_, i + 1, text_element_);
    return end == std::string_view::npos ? page_.size() : end;
  }

  std::size_t Outside(std::size_t i, ScanState& state) {
    const void* found = std::memchr(data_ + i, '<', last_ - i);
    if (found == nullptr) return last_;
    i = static_cast<std::size_t>(static_cast<const char*>(found) - data_);
    if (TagStart(i)) {
      StartTag(i, state);
    } else if (page_.compare(i, kCdataOpen.size(), kCdataOpen) == 0) {
      const std::size_t close = page_.find(kCdataClose, i + kCdataOpen.size());
      if (close == std::string_view::npos) return last_;
      return close + kCdataClose.size();
    }
    return i + 1;
  }

  // Any character but a letter or "/" ends the name and is then taken as inside the tag.
  std::size_t InName(std::size_t i, ScanState& state) {
    const CaseShift shift = Shifter();
    const std::size_t last = last_;
    bool changed = false;
    for (; i < last; ++i) {
      const char c = shift.data[i];
      if (IsLetter(c)) {
        changed |= shift(i);
      } else if (c != '/') {
        state = ScanState::kInTag;
        text_element_ = TextElementAt(page_, name_);
        break;
      }
    }
    changed_ |= changed;
    return i;
  }

  std::size_t InTag(std::size_t i, ScanState& state) {
    const CaseShift shift = Shifter();
    const std::size_t last = last_;
    const bool name_only = name_only_;
    bool changed = false;
    // Leaves the loop with what it changed kept.
    auto leave = [&](std::size_t at) {
      changed_ |= changed;
      return at;
    };
    for (; i < last; ++i) {
      const char c = shift.data[i];
      if (IsLetter(c)) {
        if (!name_only) changed |= shift(i);
        continue;
      }
      switch (c) {
        case '>':
          return leave(EndTag(i, state));
        case '<':
          if (!TagStart(i)) continue;
          StartTag(i, state);
          return leave(i + 1);
        case '=':
          state = ScanState::kBeforeValue;
          return leave(i + 1);
        case '"':
          state = ScanState::kDoubleQuoted;
          return leave(i + 1);
        case '\'':
          state = ScanState::kSingleQuoted;
          return leave(i + 1);
        default:
          continue;
      }
    }
    return leave(i);
  }

  std::size_t BeforeValue(std::size_t i, ScanState& state) {
    while (i < last_ && IsSpace(data_[i])) ++i;
    if (i == last_) return i;
    const char c = data_[i];
    if (c == '>') return EndTag(i, state);
    state = c == '"'    ? ScanState::kDoubleQuoted
             : c == '\'' ? ScanState::kSingleQuoted
                         : ScanState::kUnquoted;
    return i + 1;
  }

  std::size_t Unquoted(std::size_t i, ScanState& state) {
    for (; i < last_; ++i) {
      const char c = data_[i];
      if (c == '>') return EndTag(i, state);
      if (IsSpace(c)) {
        state = ScanState::kInTag;
        return i + 1;
      }
    }
    return i;
  }

  // A ">" ends the tag even inside quotes; a "<" there starts nothing.
  std::size_t Quoted(std::size_t i, char quote, ScanState& state) {
    for (; i < last_; ++i) {
      const char c = data_[i];
      if (c == '>') return EndTag(i, state);
      if (c == quote) {
        state = ScanState::kInTag;
        return i + 1;
      }
    }
    return i;
  }

  std::string_view page_;
  const char* data_;
  std::size_t last_;
  unsigned char first_;
  int delta_;
  bool name_only_;
  std::string& out_;
  char* copy_ = nullptr;
  bool changed_ = false;
  std::size_t name_ = 0;
  std::string_view text_element_;
};

// True, with out the new page, if and only if a letter changes (otherwise out holds nothing
// of use).
bool ConvertTagsInto(std::string_view page, int target_case, bool name_only, std::string& out) {
  if (page.size() < 2) return false;
  if (target_case != kUpperCase && target_case != kLowerCase) return false;
  return TagScan(page, target_case, name_only, out).Run();
}

}  // namespace

std::string ConvertTags(std::string_view page, int target_case, bool name_only) {
  std::string out;
  if (!ConvertTagsInto(page, target_case, name_only, out)) return std::string(page);
  return out;
}

int TagTargetCase(std::string_view tag_case) {
  if (tag_case == "Upper") return kUpperCase;
  if (tag_case == "Lower") return kLowerCase;
  return kNotLetter;
}

void ConvertTagCase(Tool& tool, JobHost& host, const std::string& path) {
  host.SetTitle(JobCaption(tool.job));
  const int target = TagTargetCase(tool.prefs.TagCase);
  // Without a known target case no letter could change; the page is not even read.
  if (target == kNotLetter) return;
  std::string& text = tool.job.PageBuffer;
  std::string ending;
  const std::optional<PageRead> read = ReadPage(tool, host, path, text, &ending);
  if (!read) return;
  std::string out;
  if (!ConvertTagsInto(text, target, tool.prefs.LvElem != 1, out)) return;
  WritePageIfChanged(tool, host, path, *read, text, out, ending);
}

}  // namespace ts2
