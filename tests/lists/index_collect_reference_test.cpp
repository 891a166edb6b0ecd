// The index collectors against plain versions of the same rules, on many generated pages.
// The plain versions step one position at a time with 1-based positions and search with a
// fresh find every time; they give the entries in the order they are added.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lists/index_collect.h"
#include "lists/index_table.h"

namespace ts2 {
namespace {

using Entry = std::pair<std::string, std::string>;  // link, label
using Entries = std::vector<Entry>;
using Position = std::int64_t;
constexpr std::size_t kNone = std::string_view::npos;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The length characters from the 1-based position, upper-cased, equal pattern.
bool UpperEquals(std::string_view page, Position position, std::string_view pattern) {
  const auto length = static_cast<Position>(page.size());
  if (position < 1 || position + static_cast<Position>(pattern.size()) - 1 > length) return false;
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    if (Upper(page[static_cast<std::size_t>(position - 1) + k]) != pattern[k]) return false;
  }
  return true;
}

char At(std::string_view page, Position position) {
  return page[static_cast<std::size_t>(position - 1)];
}

// The text from the 1-based position s up to, not including, the first of the stop bytes; to
// the end of the page when none follows.
std::string UpTo(std::string_view page, Position s, std::string_view stops) {
  const auto length = static_cast<Position>(page.size());
  std::string out;
  for (Position j = s; j <= length && stops.find(At(page, j)) == kNone; ++j) out += At(page, j);
  return out;
}

std::string PlainAnchorText(std::string_view page, Position s) {
  const auto from = static_cast<std::size_t>(s - 1);
  std::size_t e = page.find("</A>", from);
  if (e == kNone) e = page.find("</a>", from);
  if (e == kNone) return {};
  return std::string(page.substr(from, e - from));
}

Entries PlainAnchors(std::string_view page, std::string_view page_link) {
  Entries out;
  const auto length = static_cast<Position>(page.size());
  Position i = 1;
  while (i <= length - 8) {
    if (At(page, i) == '<' && UpperEquals(page, i, "<A NAME=")) {
      const std::string name = UpTo(page, i + 9, ">\"");
      const std::string link = std::string(page_link) + "#" + name;
      i = i + static_cast<Position>(name.size()) + 11;
      const std::string text = PlainAnchorText(page, i);
      i = i + static_cast<Position>(text.size()) + 4;
      if (!text.empty()) out.emplace_back(link, text);
    } else {
      ++i;
    }
  }
  return out;
}

std::string PlainTrim(std::string text) {
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void PlainKeywords(std::string_view page, Position s, std::string_view page_link, Entries& out) {
  std::string v = UpTo(page, s, "\">");
  if (v.empty() || v.front() != ',') v = "," + v;
  if (v.back() != ',') v += ",";
  std::size_t a = 1;
  for (;;) {
    const std::size_t b = v.find(',', a);  // 0-based a is the 1-based a + 1
    if (b == kNone) break;
    const std::size_t b1 = b + 1;
    out.emplace_back(std::string(page_link), PlainTrim(v.substr(a, b1 - a - 1)));
    a = b1;
  }
}

Entries PlainMetaKeywords(std::string_view page, std::string_view page_link) {
  Entries out;
  const auto length = static_cast<Position>(page.size());
  const std::string pattern = "META NAME=\"KEYWORDS\" CONTENT=\"";
  for (Position i = 1; i <= length - 31; ++i) {
    if (At(page, i) == '<' && UpperEquals(page, i + 1, pattern)) {
      i = i + 31;
      PlainKeywords(page, i, page_link, out);
    }
  }
  return out;
}

Entries PlainRegions(std::string_view page, std::string_view page_link) {
  Entries out;
  std::size_t p = page.find("<!-- Index -->");
  while (p != kNone) {
    const std::size_t e = page.find("<!-- /Index -->", p + 14);
    if (e == kNone) break;
    const std::string text(page.substr(p + 14, e - (p + 14)));
    if (!text.empty()) out.emplace_back(std::string(page_link), text);
    p = page.find("<!-- Index -->", e + 15);
  }
  return out;
}

using Collector = void (*)(IndexTable&, std::string_view, std::string_view);

// The entries in the order they were added: slots 0 to Count - 1.
Entries Collected(Collector collect, std::string_view page, std::string_view page_link) {
  IndexTable table;
  ResetIndex(table);
  collect(table, page, page_link);
  Entries out;
  for (std::int64_t slot = 0; slot < table.Count; ++slot) {
    const IndexEntry& entry = table.Slots[static_cast<std::size_t>(slot)];
    out.emplace_back(entry.Link, entry.Label);
  }
  return out;
}

const std::vector<std::string> kPieces = {
    "<A NAME=\"", "<a name=\"", "<A NAME=", "<A  NAME=\"", "<A NAME =\"", "<A HREF=\"", "\"",
    ">", "\">", "</A>", "</a>", "</A", "</", "top", "Top", "x", " ", ",", ", ", "<", "a", "A",
    "\r\n", "IMG", "<META NAME=\"KEYWORDS\" CONTENT=\"", "<meta name=\"keywords\" content=\"",
    "<Meta Name=\"Keywords\" Content=\"", "<META NAME=\"KEYWORDS\"  CONTENT=\"", "META",
    "<!-- Index -->", "<!-- /Index -->", "<!-- index -->", "<!-- Index --", "-->", "!--",
    "red", "\xE9", std::string(1, '\0')};

std::string RandomPage(std::mt19937& random, std::size_t max_pieces) {
  std::uniform_int_distribution<std::size_t> count(0, max_pieces);
  std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
  std::string page;
  for (std::size_t n = count(random); n > 0; --n) page += kPieces[pick(random)];
  return page;
}

std::vector<std::string> GeneratedPages() {
  std::mt19937 random(20240612);
  std::vector<std::string> pages = {"", "<A NAME=", "<A NAME=\"", "<A NAME=\"x\">t</A>"};
  for (int k = 0; k < 20000; ++k) pages.push_back(RandomPage(random, 30));
  for (int k = 0; k < 20; ++k) pages.push_back(RandomPage(random, 5000));
  return pages;
}

struct Source {
  const char* name;
  Collector fast;
  Entries (*plain)(std::string_view, std::string_view);
};

TEST(IndexCollectReference, EveryCollectorMatchesThePlainScan) {
  const std::vector<std::string> pages = GeneratedPages();
  const Source sources[] = {{"anchors", CollectAnchors, PlainAnchors},
                            {"keywords", CollectMetaKeywords, PlainMetaKeywords},
                            {"regions", CollectRegions, PlainRegions}};
  for (const Source& source : sources) {
    for (const std::string& page : pages) {
      ASSERT_EQ(Collected(source.fast, page, "sub/p.htm"), source.plain(page, "sub/p.htm"))
          << source.name << ", page " << page;
    }
  }
}

// Many anchors without a closing tag, then closing tags of one kind or both: each anchor's
// text reaches the first closing tag that the rules choose, wherever it stands.
TEST(IndexCollectReference, AnchorsWithFarClosingTagsMatchThePlainScan) {
  for (std::string_view tail : {"", "</a>", "</A>", "x</a>y</A>", "</A>z</a>"}) {
    std::string page;
    for (int k = 0; k < 50; ++k) page += "<A NAME=\"n" + std::to_string(k) + "\">t";
    page += tail;
    page += "<a name=\"last\">end</a>";
    EXPECT_EQ(Collected(CollectAnchors, page, "p.htm"), PlainAnchors(page, "p.htm")) << tail;
  }
}

}  // namespace
}  // namespace ts2
