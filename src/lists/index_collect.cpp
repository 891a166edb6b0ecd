#include "lists/index_collect.h"

#include <algorithm>

#include "lists/index_table.h"
#include "lists/links.h"

namespace ts2 {
namespace {

constexpr std::string_view kAnchorTag = "<A NAME=";
constexpr std::string_view kUpperClose = "</A>";
constexpr std::string_view kLowerClose = "</a>";
constexpr std::string_view kMetaPattern = "META NAME=\"KEYWORDS\" CONTENT=\"";
constexpr std::string_view kRegionStart = "<!-- Index -->";
constexpr std::string_view kRegionEnd = "<!-- /Index -->";
constexpr std::size_t kNone = std::string_view::npos;

std::string_view Tail(std::string_view page, std::size_t start) {
  return page.substr(std::min(start, page.size()));
}

// The last start of each closing tag, found once per page: a search that cannot succeed is
// never run, so the anchor scan stays linear however many anchors lack a closing tag.
struct CloseTags {
  std::size_t last_upper;
  std::size_t last_lower;
};

CloseTags FindCloseTags(std::string_view page) {
  return {page.rfind(kUpperClose), page.rfind(kLowerClose)};
}

std::string_view AnchorTextWith(std::string_view page, std::size_t start, const CloseTags& tags) {
  std::size_t end = kNone;
  if (tags.last_upper != kNone && tags.last_upper >= start) {
    end = page.find(kUpperClose, start);
  } else if (tags.last_lower != kNone && tags.last_lower >= start) {
    end = page.find(kLowerClose, start);
  }
  if (end == kNone) return {};
  return page.substr(start, end - start);
}

}  // namespace

bool IsAnchorAt(std::string_view page, std::size_t pos) {
  return MatchesUpper(page, pos, kAnchorTag);
}

std::string AnchorName(std::string_view page, std::size_t start) {
  std::string_view rest = Tail(page, start);
  return std::string(rest.substr(0, rest.find_first_of(">\"")));
}

std::string AnchorText(std::string_view page, std::size_t start) {
  return std::string(AnchorTextWith(page, start, FindCloseTags(page)));
}

void CollectAnchors(IndexTable& table, std::string_view page, std::string_view page_link) {
  const std::size_t length = page.size();
  const CloseTags tags = FindCloseTags(page);
  std::string link(page_link);
  link += '#';
  const std::size_t link_stem = link.size();
  // The tag needs one byte after its "=" (the name's opening quote, taken as read).
  std::size_t i = 0;
  while (i + kAnchorTag.size() + 1 <= length) {
    if (page[i] != '<' || !IsAnchorAt(page, i)) {
      ++i;
      continue;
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
  std::size_t i = 0;
  while (i + kMetaPattern.size() + 2 <= length) {
    if (page[i] == '<' && MatchesUpper(page, i + 1, kMetaPattern)) {
      i += kMetaPattern.size() + 1;
      AddKeywords(table, page, i, page_link);
    }
    ++i;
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
