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

// The scan of ConvertTags: true, with out the new page, if and only if a letter changes
// (otherwise out holds nothing of use). Outside a tag no letter changes, so the scan jumps
// from "<" to "<"; out becomes a copy of the page at the first tag start, and inside a tag
// every letter that may change is written to out, changed or not, so that no branch
// depends on it.
bool ConvertTagsInto(std::string_view page, int target_case, bool name_only, std::string& out) {
  if (page.size() < 2) return false;
  if (target_case != kUpperCase && target_case != kLowerCase) return false;
  // The letters of the other case than the target are the ones that change.
  const unsigned char first = target_case == kUpperCase ? 'a' : 'A';
  const int delta = target_case == kUpperCase ? -32 : 32;
  const char* const data = page.data();
  // The look-ahead needs a next character, so the last one is never looked at.
  const std::size_t last = page.size() - 1;
  char* copy = nullptr;
  bool changed = false;
  auto shift = [&](std::size_t i) {
    const auto code = static_cast<unsigned char>(data[i]);
    const bool shifts = static_cast<unsigned char>(code - first) < 26;
    copy[i] = static_cast<char>(code + (shifts ? delta : 0));
    changed |= shifts;
  };
  // Only a letter or "/" behind the "<" makes a tag: "a < b", "i<10" and "<?xml" are text,
  // and "<!" opens a comment or declaration, whose own text keeps its case.
  auto tag_start = [&](std::size_t i) { return IsLetter(data[i + 1]) || data[i + 1] == '/'; };
  // The name of the tag at hand begins here; a text element found there is the one whose
  // content the scan passes over once the tag ends.
  std::size_t name = 0;
  std::string_view text_element;
  auto start_tag = [&](std::size_t i) {
    if (copy == nullptr) {
      out.assign(page);
      copy = out.data();
    }
    name = i + 1;
    text_element = {};
  };
  // Called on the ">" at i; returns where the scan goes on outside the tag.
  auto end_tag = [&](std::size_t i) {
    if (text_element.empty()) return i + 1;
    const std::size_t end = EndTagOf(page, i + 1, text_element);
    return end == std::string_view::npos ? page.size() : end;
  };

  ScanState state = ScanState::kOutside;
  std::size_t i = 0;
  while (i < last) {
    switch (state) {
      case ScanState::kOutside: {
        const void* found = std::memchr(data + i, '<', last - i);
        if (found == nullptr) return changed;
        i = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        if (tag_start(i)) {
          start_tag(i);
          state = ScanState::kInName;
        } else if (page.compare(i, kCdataOpen.size(), kCdataOpen) == 0) {
          const std::size_t close = page.find(kCdataClose, i + kCdataOpen.size());
          if (close == std::string_view::npos) return changed;
          i = close + kCdataClose.size();
          break;
        }
        ++i;
        break;
      }
      case ScanState::kInName: {
        // Any character but a letter or "/" ends the name and is then taken as inside the tag.
        for (; i < last; ++i) {
          const char c = data[i];
          if (IsLetter(c)) {
            shift(i);
          } else if (c != '/') {
            state = ScanState::kInTag;
            text_element = TextElementAt(page, name);
            break;
          }
        }
        break;
      }
      case ScanState::kInTag: {
        for (; i < last; ++i) {
          const char c = data[i];
          if (IsLetter(c)) {
            if (!name_only) shift(i);
            continue;
          }
          if (c == '>') {
            i = end_tag(i);
            state = ScanState::kOutside;
          } else if (c == '<') {
            if (!tag_start(i)) continue;
            start_tag(i);
            state = ScanState::kInName;
            ++i;
          } else if (c == '=') {
            state = ScanState::kBeforeValue;
            ++i;
          } else if (c == '"') {
            state = ScanState::kDoubleQuoted;
            ++i;
          } else if (c == '\'') {
            state = ScanState::kSingleQuoted;
            ++i;
          } else {
            continue;
          }
          break;
        }
        break;
      }
      case ScanState::kBeforeValue: {
        while (i < last && IsSpace(data[i])) ++i;
        if (i == last) break;
        const char c = data[i];
        if (c == '>') {
          i = end_tag(i);
          state = ScanState::kOutside;
          break;
        }
        state = c == '"'    ? ScanState::kDoubleQuoted
                : c == '\'' ? ScanState::kSingleQuoted
                            : ScanState::kUnquoted;
        ++i;
        break;
      }
      case ScanState::kUnquoted: {
        for (; i < last; ++i) {
          const char c = data[i];
          if (c == '>') {
            i = end_tag(i);
            state = ScanState::kOutside;
            break;
          }
          if (IsSpace(c)) {
            state = ScanState::kInTag;
            ++i;
            break;
          }
        }
        break;
      }
      case ScanState::kDoubleQuoted:
      case ScanState::kSingleQuoted: {
        // A ">" ends the tag even inside quotes; a "<" there starts nothing.
        const char quote = state == ScanState::kDoubleQuoted ? '"' : '\'';
        for (; i < last; ++i) {
          const char c = data[i];
          if (c == '>') {
            i = end_tag(i);
            state = ScanState::kOutside;
            break;
          }
          if (c == quote) {
            state = ScanState::kInTag;
            ++i;
            break;
          }
        }
        break;
      }
    }
  }
  return changed;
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
