// The link check's pure parts: the scan of a page's tags, the line of each link, and where a
// link's text leads.
#include <string>
#include <string_view>

#include "fuzz_target.h"
#include "links/link_scan.h"
#include "links/link_target.h"
#include "lists/links.h"

namespace ts2::fuzz {
namespace {

bool IsDropped(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// The line of offset as the plainest count gives it: a CR LF or LF CR pair is one break.
std::int64_t LineOf(std::string_view text, std::size_t offset) {
  std::int64_t line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    ++line;
    if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') &&
        text[i + 1] != text[i]) {
      ++i;
    }
  }
  return line;
}

// A resolved path names each folder on the way once, without "", "." or "..".
bool IsCleanPath(std::string_view path) {
  if (path.empty()) return true;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view name = path.substr(start, slash - start);
    if (name.empty() || name == "." || name == "..") return false;
    start = slash + 1;
  }
  return true;
}

}  // namespace

// Input: a byte of flags, a path of a file in the site, then the page.
void FuzzLinkScan(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t flags = in.Byte();
  const std::string_view file = in.Part(40);
  const std::string_view page = in.Rest();

  PageScan scan;
  ScanOptions all;
  all.anchors = true;
  ScanPage(page, all, scan);
  std::size_t previous = 0;
  for (const LinkSpan& link : scan.links) {
    TS2_FUZZ_CHECK(link.offset + link.length <= page.size());
    if (link.offset + link.length > page.size()) return;
    TS2_FUZZ_CHECK(link.offset >= previous);
    previous = link.offset;
    const std::string_view text = SpanText(page, link.offset, link.length);
    TS2_FUZZ_CHECK(text.empty() || (!IsDropped(text.front()) && !IsDropped(text.back())));
    if (link.quote != 0) TS2_FUZZ_CHECK(text.find(link.quote) == std::string_view::npos);
    TS2_FUZZ_CHECK(link.line == LineOf(page, link.offset));

    const LinkTarget target =
        ResolveLink(DecodeCharacterReferences(text), PageBase((flags & 1) ? "a/b/c.htm" : "c.htm"));
    // A name that decodes to a "/" is one name, which no file can have, not two.
    if (target.kind == TargetKind::kInSite && !target.no_such_name) {
      TS2_FUZZ_CHECK(IsCleanPath(target.path));
    }
    if (target.kind != TargetKind::kInSite) TS2_FUZZ_CHECK(target.path.empty());
  }
  for (const AnchorSpan& anchor : scan.anchors) {
    TS2_FUZZ_CHECK(anchor.offset + anchor.length <= page.size());
  }
  // Anchors and lines asked for or not, the links are the same.
  PageScan plain;
  ScanPage(page, ScanOptions{false, false}, plain);
  TS2_FUZZ_CHECK(plain.links.size() == scan.links.size() && plain.anchors.empty());
  for (std::size_t i = 0; i < plain.links.size() && i < scan.links.size(); ++i) {
    TS2_FUZZ_CHECK(plain.links[i].offset == scan.links[i].offset &&
                   plain.links[i].length == scan.links[i].length && plain.links[i].line == 0);
  }

  // Text without a reference or a code decodes to itself, and decoding never grows a code.
  if (page.find('&') == std::string_view::npos) {
    TS2_FUZZ_CHECK(DecodeCharacterReferences(page) == page);
  }
  TS2_FUZZ_CHECK(PercentDecode(page).size() <= page.size());

  // A name that the list pages write into an HREF leads back to that name.
  if (!file.empty() && file.front() != '/' && IsCleanPath(file)) {
    const LinkTarget back = ResolveLink(EncodeHref(file), PageBase("index.htm"));
    TS2_FUZZ_CHECK(back.kind == TargetKind::kInSite && back.path == file && !back.has_fragment);
  }
}

}  // namespace ts2::fuzz
