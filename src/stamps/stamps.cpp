#include "stamps/stamps.h"

#include <map>
#include <string>

#include "platform/file_system.h"

#include "stamps/stamp_values.h"
#include "walk/caption.h"
#include "walk/page_io.h"
#include "walk/text_search.h"

namespace ts2 {
namespace {

constexpr std::string_view kMarkerEnd = " -->";
constexpr std::size_t kNotFound = std::string_view::npos;

// The first occurrence of a needle at or after a position that never decreases. A result that
// still lies ahead is reused, so a page full of opening markers without a closing one is
// scanned once, not once per marker.
class ForwardFinder {
 public:
  ForwardFinder(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}

  std::size_t NextFrom(std::size_t from) {
    if (!searched_ || (found_ != kNotFound && found_ < from)) {
      found_ = FindText(text_, needle_, from);
      searched_ = true;
    }
    return found_;
  }

 private:
  std::string_view text_;
  std::string_view needle_;
  std::size_t found_ = kNotFound;
  bool searched_ = false;
};

}  // namespace

std::string_view StampNameOf(int code) {
  if (code == kSizeStampCode) return kSizeStampName;
  if (code == kDateStampCode) return kDateStampName;
  return {};
}

bool StampPairFits(std::size_t e, std::size_t k) {
  // A closing marker before the " -->" (an opening marker whose "-->" lacks its blank) fences
  // no region; taking it as one would copy text backwards.
  return e != kNotFound && k != kNotFound && k >= e + kMarkerEnd.size() && k - e <= 30;
}

std::string_view StampRegionText(std::string_view text, std::size_t e, std::size_t k) {
  return text.substr(e + kMarkerEnd.size(), k - e - kMarkerEnd.size());
}

std::string ReplaceStamps(std::string_view text, std::string_view name,
                          const StampValueSource& value) {
  const std::string opening = "<!-- " + std::string(name) + ":";
  const std::string closing = "<!-- /" + std::string(name);
  // Only the name part of the closing marker is tested; its next four characters go with it.
  const std::size_t closing_length = closing.size() + kMarkerEnd.size();
  ForwardFinder ends(text, kMarkerEnd);
  ForwardFinder closings(text, closing);

  std::string result;
  std::size_t copied = 0;  // the first character not yet in result
  std::size_t search = 0;
  while ((search = FindText(text, opening, search)) != kNotFound) {
    const std::size_t o = search;
    // The next search starts inside this pair, just after its ":", not after its closing marker.
    search = o + opening.size();
    // An opening marker inside a region already rewritten is not in the result any more.
    if (o < copied) continue;
    const std::size_t e = ends.NextFrom(search);
    const std::size_t k = closings.NextFrom(o);
    if (!StampPairFits(e, k)) continue;
    const std::string wanted = value(text.substr(search, e - search));
    if (StampRegionText(text, e, k) == wanted) continue;
    if (result.empty()) result.reserve(text.size() + wanted.size());
    result.append(text.substr(copied, e + kMarkerEnd.size() - copied));
    result.append(wanted);
    const std::string_view closing_marker = text.substr(k, closing_length);
    result.append(closing_marker);
    copied = k + closing_marker.size();
  }
  if (copied == 0) return std::string(text);
  result.append(text.substr(copied));
  return result;
}

// How every date stamp begins: a page without it has none for the date walks to change.
constexpr std::string_view kDateStampOpening = "<!-- FileUpdate:";
static_assert(kDateStampOpening.substr(5, kDateStampName.size()) == kDateStampName);

void UpdatePageStamps(Tool& tool, JobHost& host, const std::string& path, int code) {
  const std::string_view name = StampNameOf(code);
  if (name.empty()) return;
  host.SetTitle(JobCaption(tool.job));
  std::map<std::string, FileSignature>& undated = tool.job.PagesWithoutDateStamps;
  if (code == kDateStampCode && !undated.empty()) {
    // Without a date stamp when the size walk read it, and the same file still: a date walk
    // would read it only to leave it as it is.
    auto known = undated.find(path);
    if (known != undated.end() && SignatureOf(path) == known->second) return;
  }
  std::string text;
  if (!ReadPage(host, path, text)) return;
  // The read has just asked the file system about the page: a stamp naming the page itself
  // needs not ask again.
  const LastRead& last = LastWholeRead();
  std::optional<PathInfo> self;
  if (last.buffer == text.data()) {
    self = PathInfo{PathKind::kFile, last.signature.size, LocalDateOf(last.signature.mtime_sec),
                    last.signature.id};
  }
  const std::string out = ReplaceStamps(text, name, [&](std::string_view argument) {
    return StampValue(tool, host, path, name, argument, self ? &*self : nullptr);
  });
  if (out == text) {
    if (code == kSizeStampCode && self && SignatureSettled(last.signature) &&
        FindText(text, kDateStampOpening) == kNotFound) {
      undated[path] = last.signature;
    }
    return;
  }
  PageTimes times;
  WritePageIfChanged(host, path, text, out, &times);
  if (!times.known || tool.job.FolderDates.empty()) return;
  const std::optional<LocalDate> before = LocalDateOf(times.before_sec);
  const std::optional<LocalDate> after = LocalDateOf(times.after_sec);
  NotePageRewritten(tool, path, before ? PackDate(*before) : 0, after ? PackDate(*after) : 0);
}

}  // namespace ts2
