#include "text/new_lines.h"

#include <algorithm>
#include <cstring>

#include "walk/caption.h"
#include "walk/page_io.h"

namespace ts2 {
namespace {

constexpr std::string_view kSequences[] = {"\r", "\n", "\r\n", "\n\r"};

// The same test as BreakKind, on a 0-based index inside the text.
int BreakAt(std::string_view text, std::size_t index) {
  const char c = text[index];
  const char next = index + 1 < text.size() ? text[index + 1] : '\0';
  if (c == '\r') return next == '\n' ? kCrLf : kLoneCr;
  if (c == '\n') return next == '\r' ? kLfCr : kLoneLf;
  return kNoBreak;
}

// Finds the next CR or LF from a position on. It keeps the next CR and the next LF apart, each
// found with memchr and searched again only once the scan has passed it, so the page is read
// at most once for each of the two.
class BreakFinder {
 public:
  explicit BreakFinder(std::string_view text)
      : text_(text), cr_(Find('\r', 0)), lf_(Find('\n', 0)) {}

  std::size_t Next(std::size_t from) {
    if (cr_ < from) cr_ = Find('\r', from);
    if (lf_ < from) lf_ = Find('\n', from);
    return std::min(cr_, lf_);
  }

 private:
  std::size_t Find(char c, std::size_t from) const {
    if (from >= text_.size()) return std::string_view::npos;
    const void* found = std::memchr(text_.data() + from, c, text_.size() - from);
    if (found == nullptr) return std::string_view::npos;
    return static_cast<std::size_t>(static_cast<const char*>(found) - text_.data());
  }

  std::string_view text_;
  std::size_t cr_;
  std::size_t lf_;
};

// ConvertBreaks for a format of 0 to 3, with out built only from the first break that is not
// already written as the format's sequence; false when there is none, so the page is unchanged.
bool ConvertBreaksInto(std::string_view page, int format, std::string& out) {
  const std::string_view sequence = kSequences[format];
  BreakFinder finder(page);
  std::size_t at = finder.Next(0);
  while (at != std::string_view::npos && BreakAt(page, at) == format) {
    at = finder.Next(at + sequence.size());
  }
  if (at == std::string_view::npos) return false;
  out.clear();
  // Room for the most the page can grow by, every break a lone one made a pair: it costs no
  // memory until it is filled, where growing step by step would copy a large page whole.
  out.reserve(sequence.size() == 2 ? 2 * page.size() : page.size());
  std::size_t copied = 0;
  for (; at != std::string_view::npos; at = finder.Next(copied)) {
    out.append(page.data() + copied, at - copied);
    out.append(sequence);
    // A pair is one break; its second character never starts another.
    copied = at + (BreakAt(page, at) >= kCrLf ? 2 : 1);
  }
  out.append(page.data() + copied, page.size() - copied);
  return true;
}

}  // namespace

int BreakKind(std::string_view text, std::int64_t position) {
  if (position < 1 || static_cast<std::uint64_t>(position) > text.size()) return kNoBreak;
  return BreakAt(text, static_cast<std::size_t>(position - 1));
}

std::string ConvertBreaks(std::string_view page, int format) {
  std::string out;
  if (format < kLoneCr || format > kLfCr || !ConvertBreaksInto(page, format, out)) {
    return std::string(page);
  }
  return out;
}

void ConvertNewLines(Tool& tool, JobHost& host, const std::string& path) {
  host.SetTitle(JobCaption(tool.job));
  const std::int64_t format = tool.prefs.NuLine;
  // No sequence belongs to another value; the page is left as it is.
  if (format < kLoneCr || format > kLfCr) return;
  std::string& text = tool.job.PageBuffer;
  std::string ending;
  const std::optional<PageRead> read = ReadPage(tool, host, path, text, &ending);
  if (!read) return;
  std::string out;
  if (!ConvertBreaksInto(text, static_cast<int>(format), out)) return;
  WritePageIfChanged(tool, host, path, *read, text, out, ending);
}

}  // namespace ts2
