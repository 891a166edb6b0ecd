#include "text/new_lines.h"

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

}  // namespace

int BreakKind(std::string_view text, std::int64_t position) {
  if (position < 1 || static_cast<std::uint64_t>(position) > text.size()) return kNoBreak;
  return BreakAt(text, static_cast<std::size_t>(position - 1));
}

std::string ConvertBreaks(std::string_view page, int format) {
  if (format < kLoneCr || format > kLfCr) return std::string(page);
  const std::string_view sequence = kSequences[format];
  std::string out;
  out.reserve(page.size());
  std::size_t copied = 0;
  for (std::size_t at = page.find_first_of("\r\n"); at != std::string_view::npos;
       at = page.find_first_of("\r\n", copied)) {
    out.append(page.substr(copied, at - copied));
    out.append(sequence);
    // A pair is one break; its second character never starts another.
    copied = at + (BreakAt(page, at) >= kCrLf ? 2 : 1);
  }
  out.append(page.substr(copied));
  return out;
}

void ConvertNewLines(Tool& tool, JobHost& host, const std::string& path) {
  host.SetTitle(JobCaption(tool.job));
  const std::int64_t format = tool.prefs.NuLine;
  // No sequence belongs to another value; the page is left as it is.
  if (format < kLoneCr || format > kLfCr) return;
  std::string& text = tool.job.PageBuffer;
  if (!ReadPage(host, path, text)) return;
  const std::string out = ConvertBreaks(text, static_cast<int>(format));
  WritePageIfChanged(host, path, text, out);
}

}  // namespace ts2
