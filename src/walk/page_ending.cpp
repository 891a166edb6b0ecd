#include "walk/page_ending.h"

#include <algorithm>
#include <cstring>

namespace ts2 {
namespace {

constexpr std::string_view kCr = "\r";
constexpr std::string_view kLf = "\n";
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kLfCr = "\n\r";
constexpr std::size_t kNone = std::string_view::npos;

// What the breaks of a text are: none, of more than one kind, or all of one kind.
enum class Breaks { kNoBreak, kMixed, kAllCr, kAllLf, kAllCrLf, kAllLfCr };

std::size_t Find(std::string_view text, char c, std::size_t from) {
  if (from >= text.size()) return kNone;
  const void* found = std::memchr(text.data() + from, c, text.size() - from);
  if (found == nullptr) return kNone;
  return static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

// The break that begins at index, a CR or an LF there.
Breaks BreakAt(std::string_view text, std::size_t index) {
  const char next = index + 1 < text.size() ? text[index + 1] : '\0';
  if (text[index] == '\r') return next == '\n' ? Breaks::kAllCrLf : Breaks::kAllCr;
  return next == '\r' ? Breaks::kAllLfCr : Breaks::kAllLf;
}

Breaks BreaksOf(std::string_view text) {
  std::size_t cr = Find(text, '\r', 0);
  std::size_t lf = Find(text, '\n', 0);
  // A text that holds only one of the two characters has only lone breaks of that one.
  if (cr == kNone) return lf == kNone ? Breaks::kNoBreak : Breaks::kAllLf;
  if (lf == kNone) return Breaks::kAllCr;
  std::size_t at = std::min(cr, lf);
  const Breaks first = BreakAt(text, at);
  while (at != kNone) {
    const Breaks here = BreakAt(text, at);
    if (here != first) return Breaks::kMixed;
    const std::size_t after = at + (here == Breaks::kAllCrLf || here == Breaks::kAllLfCr ? 2 : 1);
    if (cr < after) cr = Find(text, '\r', after);
    if (lf < after) lf = Find(text, '\n', after);
    at = std::min(cr, lf);
  }
  return first;
}

}  // namespace

std::string_view PageEnding(std::string_view text, std::string_view read_ending) {
  Breaks breaks = BreaksOf(text);
  if (breaks == Breaks::kNoBreak) breaks = BreaksOf(read_ending);
  switch (breaks) {
    case Breaks::kAllCr:
      return kCr;
    case Breaks::kAllLf:
      return kLf;
    case Breaks::kAllLfCr:
      return kLfCr;
    case Breaks::kNoBreak:
    case Breaks::kMixed:
    case Breaks::kAllCrLf:
      break;
  }
  return kCrLf;
}

}  // namespace ts2
