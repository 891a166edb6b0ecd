// The list pages' parts: the index collectors and table, the template split, and the links
// that carry file names into markup.
#include <set>
#include <string>
#include <string_view>

#include "fuzz_target.h"
#include "lists/index.h"
#include "lists/index_table.h"
#include "lists/links.h"
#include "lists/list_pages.h"
#include "lists/list_template.h"
#include "lists/validation_page.h"
#include "settings/prefs.h"

namespace ts2::fuzz {
namespace {

// The chain of the table runs from Head to Tail through every entry once, in label order.
void CheckChain(const IndexTable& table) {
  std::int64_t count = 0;
  std::int64_t previous = -1;
  const auto slots = static_cast<std::int64_t>(table.Slots.size());
  for (std::int64_t slot = table.Head; slot != -1; ++count) {
    TS2_FUZZ_CHECK(slot >= 0 && slot < slots && count < slots);
    if (slot < 0 || slot >= slots || count >= slots) return;
    const IndexEntry& entry = table.Slots[static_cast<std::size_t>(slot)];
    TS2_FUZZ_CHECK(entry.Prev == previous);
    if (previous != -1) {
      TS2_FUZZ_CHECK(table.Slots[static_cast<std::size_t>(previous)].Label <= entry.Label);
    }
    previous = slot;
    slot = entry.Next;
  }
  TS2_FUZZ_CHECK(count == table.Count);
  TS2_FUZZ_CHECK(previous == table.Tail);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes %XX; returns false for a "%" that starts no such code.
bool PercentDecode(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    int high = HexValue(text[i + 1]);
    int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

std::size_t Count(std::string_view text, char c) {
  std::size_t n = 0;
  for (char x : text) n += x == c ? 1 : 0;
  return n;
}

}  // namespace

// Input: a byte of index settings, the page link, then two pages split at the first NUL.
void FuzzIndex(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t flags = in.Byte();
  const std::string_view link = in.Part(32);
  const std::string_view pages = in.Rest();
  const std::size_t cut = pages.find('\0');
  const std::string_view first = pages.substr(0, cut);
  const std::string_view second = cut == std::string_view::npos ? std::string_view() : pages.substr(cut + 1);

  Prefs prefs;
  prefs.IdxAnc = flags & 1;
  prefs.IdxIdx = (flags >> 1) & 1;
  prefs.IdxMet = (flags >> 2) & 1;
  IndexTable table;
  CollectIndexOfText(prefs, table, first, link);
  CheckChain(table);
  const std::int64_t after_first = table.Count;
  CollectIndexOfText(prefs, table, second, "other.htm");
  CheckChain(table);
  for (std::size_t slot = 0; slot < table.Slots.size(); ++slot) {
    const IndexEntry& entry = table.Slots[slot];
    // Every link is its page's link or an anchor of it, named by text of the page. A keyword
    // or region label is text of its page; an anchor's label is words of it, one space apart.
    const std::string_view page = static_cast<std::int64_t>(slot) < after_first ? first : second;
    const std::string_view own = static_cast<std::int64_t>(slot) < after_first ? link : "other.htm";
    TS2_FUZZ_CHECK(entry.Link.compare(0, own.size(), own) == 0);
    if (entry.Link.size() == own.size()) {
      TS2_FUZZ_CHECK(page.find(entry.Label) != std::string_view::npos);
    } else {
      TS2_FUZZ_CHECK(entry.Link[own.size()] == '#');
      TS2_FUZZ_CHECK(page.find(std::string_view(entry.Link).substr(own.size() + 1)) !=
                     std::string_view::npos);
      TS2_FUZZ_CHECK(!entry.Label.empty() && entry.Label.front() != ' ' &&
                     entry.Label.back() != ' ');
      TS2_FUZZ_CHECK(entry.Label.find("  ") == std::string::npos);
      TS2_FUZZ_CHECK(entry.Label.find_first_of("\t\n\f\r") == std::string::npos);
    }
    const std::string line = IndexEntryLine("   <LI>", entry);
    TS2_FUZZ_CHECK(line.size() == 7 + 9 + entry.Link.size() + 2 + entry.Label.size() + 4);
  }
  // Entries added one by one keep the same order, and the place of a label is after its equals.
  IndexTable added;
  for (std::size_t i = 0; i + 1 < first.size() && i < 64; i += 2) {
    std::string label(first.substr(i, static_cast<std::uint8_t>(first[i]) % 4));
    const std::int64_t place = FindIndexPlace(added, label);
    TS2_FUZZ_CHECK(place >= 0 && place <= added.Count);
    AddIndexEntry(added, "l", label);
    CheckChain(added);
  }
  ResetIndex(added);
  TS2_FUZZ_CHECK(added.Count == 0 && added.Head == -1);
}

void FuzzTemplate(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::string_view text = in.Rest();
  const TemplateParts parts = SplitTemplate(text);
  TS2_FUZZ_CHECK(std::string(parts.head) + std::string(parts.tail) == text);
  const std::size_t marker = text.find(kSplitMarker);
  if (marker == std::string_view::npos) {
    TS2_FUZZ_CHECK(parts.head == text && parts.tail.empty());
    TS2_FUZZ_CHECK(TemplateOrBuiltIn(std::string(text)) == BuiltInTemplate());
  } else {
    // Cut just after the first marker.
    TS2_FUZZ_CHECK(parts.head.size() == marker + kSplitMarker.size());
    TS2_FUZZ_CHECK(parts.head.find(kSplitMarker) == marker);
    TS2_FUZZ_CHECK(TemplateOrBuiltIn(std::string(text)) == text);
  }
  TS2_FUZZ_CHECK(SplitTemplate(BuiltInTemplate()).tail.size() > 0);
}

// Input: a byte for the length of the site root, then a path. File names cannot inject
// markup: whatever the name, the line around it has the same tags and quotes.
void FuzzLinks(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::int64_t root_len = static_cast<std::int64_t>(in.Byte()) - 8;
  const std::string_view path = in.Rest();

  const std::string href = EncodeHref(path);
  for (char c : href) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~' || c == '/' || c == '%';
    TS2_FUZZ_CHECK(kept);
  }
  std::string decoded;
  TS2_FUZZ_CHECK(PercentDecode(href, decoded) && decoded == path);
  std::string twice;
  TS2_FUZZ_CHECK(PercentDecode(EncodeQueryPath(path), twice) && twice == href);

  const std::string shown = VisibleText(path);
  TS2_FUZZ_CHECK(shown.find_first_of("<>") == std::string::npos);

  const std::string link = PageLink(path, root_len);
  const std::string site_path = SitePath(path, root_len);
  TS2_FUZZ_CHECK(link.size() <= path.size() && site_path.size() <= path.size());

  // Tags are the same in number whatever the name; so are the quotes of the tags, up to the
  // end of the link's tag (a quote in the shown text is text).
  auto tag_of = [](const std::string& line) { return line.substr(0, line.find('>', 8)); };
  const std::string line = FileListLine("   <LI>", link);
  const std::string plain = FileListLine("   <LI>", "a.htm");
  for (char c : {'<', '>'}) TS2_FUZZ_CHECK(Count(line, c) == Count(plain, c));
  TS2_FUZZ_CHECK(Count(tag_of(line), '"') == Count(tag_of(plain), '"'));
  Prefs prefs;
  const std::string validation = ValidationLine(prefs, site_path, "01 January, 2000");
  const std::string plain_validation = ValidationLine(prefs, "/a.htm", "01 January, 2000");
  for (char c : {'<', '>'}) TS2_FUZZ_CHECK(Count(validation, c) == Count(plain_validation, c));
  TS2_FUZZ_CHECK(Count(tag_of(validation), '"') == Count(tag_of(plain_validation), '"'));
  TS2_FUZZ_CHECK(MatchesUpper(path, path.size(), "") && !MatchesUpper(path, path.size() + 1, ""));
}

}  // namespace ts2::fuzz
