#include "lists/index_collect.h"

#include <algorithm>
#include <cstring>

#include "lists/index_table.h"

namespace ts2 {
namespace {

constexpr std::string_view kAnchorTag = "<A NAME=";
constexpr std::string_view kUpperClose = "</A>";
constexpr std::string_view kLowerClose = "</a>";
constexpr std::string_view kMetaPattern = "META NAME=\"KEYWORDS\" CONTENT=\"";
constexpr std::string_view kRegionStart = "<!-- Index -->";
constexpr std::string_view kRegionEnd = "<!-- /Index -->";
constexpr std::size_t kNone = std::string_view::npos;

// MatchesUpper, inline for the page scans: the first byte after "<" decides almost always.
inline bool SpellsUpper(std::string_view text, std::size_t pos, std::string_view pattern) {
  if (pos > text.size() || text.size() - pos < pattern.size()) return false;
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    const char c = text[pos + k];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c) != pattern[k]) return false;
  }
  return true;
}

std::string_view Tail(std::string_view page, std::size_t start) {
  return page.substr(std::min(start, page.size()));
}

// Where the first closing tags at or after a position lie, each found only when an anchor asks
// and then kept: later anchors start further on, so a kept position that is still ahead of
// them is their answer too, and a tag that is missing from one point on stays missing. Each
// stretch of the page is thus searched once, however many anchors lack a closing tag.
class CloseTags {
 public:
  explicit CloseTags(std::string_view page) : page_(page) {}

  // The first "</A>" at or after start, or when there is none the first "</a>"; kNone if
  // neither follows.
  std::size_t EndOfText(std::size_t start) {
    const std::size_t upper = Next(kUpperClose, upper_, start);
    if (upper != kNone) return upper;
    return Next(kLowerClose, lower_, start);
  }

 private:
  struct Kept {
    bool searched = false;
    std::size_t from = 0;  // where the kept search began
    std::size_t at = kNone;
  };

  std::size_t Next(std::string_view tag, Kept& kept, std::size_t start) {
    const bool still_valid =
        kept.searched && kept.from <= start && (kept.at == kNone || kept.at >= start);
    if (!still_valid) {
      kept.searched = true;
      kept.from = start;
      kept.at = page_.find(tag, start);
    }
    return kept.at;
  }

  std::string_view page_;
  Kept upper_;
  Kept lower_;
};

std::string_view AnchorTextWith(std::string_view page, std::size_t start, CloseTags& tags) {
  const std::size_t end = tags.EndOfText(start);
  if (end == kNone) return {};
  return page.substr(start, end - start);
}

// The first "<" in [from, end) of page, or kNone.
std::size_t NextOpen(std::string_view page, std::size_t from, std::size_t end) {
  if (from >= end) return kNone;
  const void* found = std::memchr(page.data() + from, '<', end - from);
  if (found == nullptr) return kNone;
  return static_cast<std::size_t>(static_cast<const char*>(found) - page.data());
}

}  // namespace

bool IsAnchorAt(std::string_view page, std::size_t pos) {
  return SpellsUpper(page, pos, kAnchorTag);
}

std::string AnchorName(std::string_view page, std::size_t start) {
  std::string_view rest = Tail(page, start);
  return std::string(rest.substr(0, rest.find_first_of(">\"")));
}

std::string AnchorText(std::string_view page, std::size_t start) {
  CloseTags tags(page);
  return std::string(AnchorTextWith(page, start, tags));
}

void CollectAnchors(IndexTable& table, std::string_view page, std::string_view page_link) {
  const std::size_t length = page.size();
  // The tag needs one byte after its "=" (the name's opening quote, taken as read).
  if (length < kAnchorTag.size() + 1) return;
  const std::size_t end = length - kAnchorTag.size();
  CloseTags tags(page);
  std::string link;
  std::size_t link_stem = 0;
  for (std::size_t i = NextOpen(page, 0, end); i != kNone; i = NextOpen(page, i, end)) {
    if (!IsAnchorAt(page, i)) {
      ++i;
      continue;
    }
    if (link.empty()) {
      link.assign(page_link);
      link += '#';
      link_stem = link.size();
    }
    std::string name = AnchorName(page, i + 9);
    link.resize(link_stem);
    link += name;
    // The text starts after the name's closing quote and the ">" that follows it.
    i += name.size() + 11;
    std::string_view text = AnchorTextWith(page, i, tags);
    i += text.size() + kUpperClose.size();
    if (!text.empty()) AddIndexEntry(table, link, text);
  }
}

std::string ContentValue(std::string_view page, std::size_t start) {
  std::string_view rest = Tail(page, start);
  return std::string(rest.substr(0, rest.find_first_of("\">")));
}

std::string TrimSpaces(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == kNone) return {};
  std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

void AddKeywords(IndexTable& table, std::string_view page, std::size_t start,
                 std::string_view page_link) {
  std::string value = ContentValue(page, start);
  if (value.empty() || value.front() != ',') value.insert(value.begin(), ',');
  if (value.back() != ',') value += ',';
  std::size_t a = 0;
  for (;;) {
    std::size_t b = value.find(',', a + 1);
    if (b == kNone) break;
    AddIndexEntry(table, page_link, TrimSpaces(std::string_view(value).substr(a + 1, b - a - 1)));
    a = b;
  }
}

void CollectMetaKeywords(IndexTable& table, std::string_view page, std::string_view page_link) {
  const std::size_t length = page.size();
  // "<", the 30-byte pattern, and at least one byte of the value.
  if (length < kMetaPattern.size() + 2) return;
  const std::size_t end = length - kMetaPattern.size() - 1;
  for (std::size_t i = NextOpen(page, 0, end); i != kNone; i = NextOpen(page, i + 1, end)) {
    if (SpellsUpper(page, i + 1, kMetaPattern)) {
      i += kMetaPattern.size() + 1;
      AddKeywords(table, page, i, page_link);
    }
  }
}

std::string RegionText(std::string_view page, std::size_t start_marker, std::size_t end_marker) {
  std::size_t from = start_marker + kRegionStart.size();
  if (from >= end_marker || from >= page.size()) return {};
  return std::string(page.substr(from, end_marker - from));
}

void CollectRegions(IndexTable& table, std::string_view page, std::string_view page_link) {
  std::size_t p = page.find(kRegionStart);
  while (p != kNone) {
    std::size_t e = page.find(kRegionEnd, p + kRegionStart.size());
    if (e == kNone) break;
    std::string text = RegionText(page, p, e);
    if (!text.empty()) AddIndexEntry(table, page_link, text);
    p = page.find(kRegionStart, e + kRegionEnd.size());
  }
}

}  // namespace ts2
