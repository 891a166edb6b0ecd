#include "lists/index_collect.h"

#include <cstring>
#include <optional>
#include <vector>

#include "lists/index_table.h"
#include "lists/markup_tags.h"

namespace ts2 {
namespace {

constexpr std::string_view kRegionStart = "<!-- Index -->";
constexpr std::string_view kRegionEnd = "<!-- /Index -->";
constexpr std::size_t kNone = std::string_view::npos;

// The first "<" at or after from, or kNone.
std::size_t NextOpen(std::string_view page, std::size_t from) {
  if (from >= page.size()) return kNone;
  const void* found = std::memchr(page.data() + from, '<', page.size() - from);
  if (found == nullptr) return kNone;
  return static_cast<std::size_t>(static_cast<const char*>(found) - page.data());
}

// Appends text to label with each run of white space as one space, none at the label's start;
// space carries a run that the text ends in over to the next piece.
void AppendCollapsed(std::string& label, std::string_view text, bool& space) {
  for (const char c : text) {
    if (IsHtmlSpace(c)) {
      space = true;
      continue;
    }
    if (space && !label.empty()) label += ' ';
    space = false;
    label += c;
  }
}

// How the text of an anchor ended.
struct AnchorEnd {
  bool closed = false;         // by its "</a>"
  std::size_t resume = kNone;  // where the scan for anchors goes on; kNone at the page's end
};

// Reads the text of page from from on into label, tags and comments removed and white space
// collapsed, to the end of page; in_anchor stops it at the anchor's "</a>", or unclosed at the
// next A tag, where a browser ends an open anchor.
AnchorEnd ReadLabel(std::string_view page, std::size_t from, std::string& label,
                    bool in_anchor) {
  label.clear();
  bool space = false;
  std::size_t i = from;
  for (;;) {
    const std::size_t open = NextOpen(page, i);
    AppendCollapsed(label, page.substr(i, (open == kNone ? page.size() : open) - i), space);
    if (open == kNone) return {};
    if (in_anchor && TagNamedAt(page, open, "A", true)) {
      const std::size_t after = SkipMarkup(page, open);
      return {after != kNone, after};
    }
    if (in_anchor && TagNamedAt(page, open, "A")) return {false, open};
    if (!MarkupAt(page, open)) {
      AppendCollapsed(label, "<", space);
      i = open + 1;
      continue;
    }
    i = SkipMarkup(page, open);
    if (i == kNone) return {};
  }
}

// The anchor's name: its NAME, or when that is missing or empty its ID.
std::string_view AnchorNameOf(const std::vector<TagAttribute>& attributes) {
  const std::optional<std::string_view> name = AttributeValue(attributes, "NAME");
  if (name && !name->empty()) return *name;
  return AttributeValue(attributes, "ID").value_or(std::string_view());
}

}  // namespace

std::string AnchorLabel(std::string_view text) {
  std::string label;
  ReadLabel(text, 0, label, false);
  return label;
}

void CollectAnchors(IndexTable& table, std::string_view page, std::string_view page_link) {
  std::vector<TagAttribute> attributes;
  std::string link;
  std::string label;
  std::size_t i = NextOpen(page, 0);
  while (i != kNone) {
    if (!TagNamedAt(page, i, "A")) {
      i = NextOpen(page, i + 1);
      continue;
    }
    const std::size_t tag_end = ReadTagAttributes(page, i + 2, &attributes);
    // A tag that the page ends inside leaves no text after it, as a browser reads it.
    if (tag_end == kNone) return;
    const std::string_view name = AnchorNameOf(attributes);
    if (name.empty()) {
      i = NextOpen(page, tag_end);
      continue;
    }
    link.assign(page_link);
    link += '#';
    link += name;
    const AnchorEnd end = ReadLabel(page, tag_end, label, true);
    if (end.closed && !label.empty()) AddIndexEntry(table, link, label);
    i = NextOpen(page, end.resume);
  }
}

std::string TrimSpaces(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == kNone) return {};
  std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

void AddKeywords(IndexTable& table, std::string_view content, std::string_view page_link) {
  std::string value(content);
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
  std::vector<TagAttribute> attributes;
  std::size_t i = NextOpen(page, 0);
  while (i != kNone) {
    if (!TagNamedAt(page, i, "META")) {
      i = NextOpen(page, i + 1);
      continue;
    }
    const std::size_t tag_end = ReadTagAttributes(page, i + 5, &attributes);
    if (tag_end == kNone) return;
    const std::optional<std::string_view> name = AttributeValue(attributes, "NAME");
    const std::optional<std::string_view> content = AttributeValue(attributes, "CONTENT");
    if (name && content && SameUpper(*name, "KEYWORDS")) AddKeywords(table, *content, page_link);
    i = NextOpen(page, tag_end);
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
