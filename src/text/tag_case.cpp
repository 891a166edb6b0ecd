#include "text/tag_case.h"

#include <cstring>

#include "text/case.h"
#include "walk/caption.h"
#include "walk/page_io.h"

namespace ts2 {
namespace {

// The four combinations of the flags that the scan can reach. A tag name lies inside a tag
// and never inside quotes, so InName implies InTag and excludes InQuote.
enum class ScanState { kOutside, kInName, kInTag, kInQuote };

// The scan of ConvertTags: true, with out the new page, if and only if a letter changes
// (otherwise out holds nothing of use). Outside a tag no letter changes, and the one flag
// that can change there, InQuote, is cleared again by the tag start that ends the stretch;
// so the scan jumps from tag start to tag start. Inside a tag every letter is written to
// out, changed or not, so that no branch depends on it; out becomes a copy of the page at
// the first tag start.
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
  auto is_letter = [](char c) { return LetterCase(c) != kNotLetter; };
  // "<" not followed by "!": "<!" opens a comment or declaration, whose text keeps its case.
  auto tag_start = [&](std::size_t i) { return data[i + 1] != '!'; };

  // Each state runs until the character that leaves it; that character is then looked at
  // again by the next state only when it ends the tag name.
  ScanState state = ScanState::kOutside;
  std::size_t i = 0;
  while (i < last) {
    switch (state) {
      case ScanState::kOutside: {
        const void* found = std::memchr(data + i, '<', last - i);
        if (found == nullptr) return changed;
        i = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        if (tag_start(i)) {
          state = ScanState::kInName;
          if (copy == nullptr) {
            out.assign(page);
            copy = out.data();
          }
        }
        ++i;
        break;
      }
      case ScanState::kInName: {
        // Any character but a letter or "/" ends the name and is then taken as inside the tag.
        for (; i < last; ++i) {
          const char c = data[i];
          if (is_letter(c)) {
            shift(i);
          } else if (c != '/') {
            state = ScanState::kInTag;
            break;
          }
        }
        break;
      }
      case ScanState::kInTag: {
        for (; i < last; ++i) {
          const char c = data[i];
          if (c == '>') {
            state = ScanState::kOutside;
          } else if (c == '<') {
            if (!tag_start(i)) continue;
            state = ScanState::kInName;
          } else if (c == '"') {
            state = ScanState::kInQuote;
          } else {
            if (!name_only) shift(i);
            continue;
          }
          ++i;
          break;
        }
        break;
      }
      case ScanState::kInQuote: {
        for (; i < last; ++i) {
          const char c = data[i];
          if (c == '>') {
            state = ScanState::kOutside;
          } else if (c == '<') {
            if (!tag_start(i)) continue;
            state = ScanState::kInName;
          } else if (c == '"') {
            state = ScanState::kInTag;
          } else {
            continue;
          }
          ++i;
          break;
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
  if (!ReadPage(host, path, text, &ending)) return;
  std::string out;
  if (!ConvertTagsInto(text, target, tool.prefs.LvElem != 1, out)) return;
  WritePageIfChanged(host, path, text, out, ending);
}

}  // namespace ts2
