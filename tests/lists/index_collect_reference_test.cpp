// The index collectors against plain versions of the same rules, on many generated pages.
// The plain versions step one position at a time with 1-based positions and build each
// label whole before collapsing it; they give the entries in the order they are added.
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
// Returned by find when there is no match. It is a 0-based value, unlike the 1-based positions,
// whose sign for a page that ends too soon is 0.
constexpr std::size_t kNone = std::string_view::npos;

// A fixed set that does not depend on the locale. The vertical tab and the NUL are not in it, so
// they count as text.
bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The position must lie between 1 and Length, since the index is not checked; callers test the
// bound first in the same condition.
char At(std::string_view page, Position position) {
  return page[static_cast<std::size_t>(position - 1)];
}

// Signed, so that it compares with a Position without mixing signed and unsigned.
Position Length(std::string_view page) { return static_cast<Position>(page.size()); }

// Changes ASCII letters alone; a byte such as E9 stays as it is, whatever the locale.
std::string Upper(std::string text) {
  for (char& c : text) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  return text;
}

// A tag named name (upper case) begins at the 1-based position: "<", "/" when closing, the
// name in any case, then white space, "/", ">" or the end of the page.
bool TagStart(std::string_view page, Position i, const std::string& name, bool closing) {
  Position j = i + (closing ? 2 : 1);
  // The name must fit before anything is read, which also covers the slash read below. With i = 1
  // and the name A, the page <A just fits: j is 2 and the length is 2.
  if (j + static_cast<Position>(name.size()) - 1 > Length(page)) return false;
  if (At(page, i) != '<' || (closing && At(page, i + 1) != '/')) return false;
  std::string here;
  for (std::size_t k = 0; k < name.size(); ++k) here += At(page, j + static_cast<Position>(k));
  if (Upper(here) != name) return false;
  j += static_cast<Position>(name.size());
  // This keeps <abbr and <area from passing as an A tag. A page that ends right after the name
  // still counts as a start, and PlainTagEnd then reports the missing end.
  return j > Length(page) || Space(At(page, j)) || At(page, j) == '/' || At(page, j) == '>';
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The attributes from the 1-based position j to the ">" that ends the tag; the position after
// it, or 0 when the page ends first.
Position PlainTagEnd(std::string_view page, Position j, Attributes& attributes) {
  // Callers use one vector for many tags, so the attributes of the tag before must go. After a
  // return of 0 it may hold part of a tag.
  attributes.clear();
  const Position length = Length(page);
  for (;;) {
    while (j <= length && (Space(At(page, j)) || At(page, j) == '/')) ++j;
    if (j > length) return 0;
    if (At(page, j) == '>') return j + 1;
    // The first character is taken whatever it is, even an equals sign, so the loop moves on at
    // each turn.
    std::string name(1, At(page, j++));
    while (j <= length && !Space(At(page, j)) && At(page, j) != '/' && At(page, j) != '>' &&
           At(page, j) != '=') {
      name += At(page, j++);
    }
    std::string value;
    // Looks past white space for an equals sign while j stays behind. In id = "x" the value is
    // found; in a b there is none, and b is read next as a name of its own.
    Position k = j;
    while (k <= length && Space(At(page, k))) ++k;
    if (k <= length && At(page, k) == '=') {
      j = k + 1;
      while (j <= length && Space(At(page, j))) ++j;
      if (j > length) return 0;
      const char quote = At(page, j);
      // A quoted value ends at the same quote only, so it may hold > and the other quote. An
      // unquoted one ends at white space or >, but not at a slash: name=x/> gives x/.
      if (quote == '"' || quote == '\'') {
        for (++j; j <= length && At(page, j) != quote; ++j) value += At(page, j);
        if (j > length) return 0;
        ++j;
      } else {
        while (j <= length && !Space(At(page, j)) && At(page, j) != '>') value += At(page, j++);
      }
    }
    // Repeated names are all kept; Attribute returns the first.
    attributes.emplace_back(name, value);
  }
}

// The name must be given in upper case. Null means absent, which callers tell apart from an empty
// value. The pointer leads into the vector and is lost when PlainTagEnd fills it again.
const std::string* Attribute(const Attributes& attributes, const std::string& name) {
  for (const auto& attribute : attributes) {
    if (Upper(attribute.first) == name) return &attribute.second;
  }
  return nullptr;
}

// After the markup at the 1-based "<" at i, or 0 when the page ends first.
Position PlainSkip(std::string_view page, Position i) {
  const auto from = static_cast<std::size_t>(i - 1);
  // Must come before the test for <!, which a comment also starts with and which would end it at
  // the first > inside it.
  if (page.substr(from, 4) == "<!--") {
    const std::size_t end = page.find("-->", from + 4);
    // The 0-based index of the --> plus 3 is the place after it, and 1 more makes it 1-based.
    return end == kNone ? 0 : static_cast<Position>(end) + 4;
  }
  if (page.substr(from, 2) == "<!" || page.substr(from, 2) == "<?") {
    const std::size_t end = page.find('>', from + 2);
    return end == kNone ? 0 : static_cast<Position>(end) + 2;
  }
  Position j = i + 1;
  if (j <= Length(page) && At(page, j) == '/') ++j;
  while (j <= Length(page) && !Space(At(page, j)) && At(page, j) != '/' && At(page, j) != '>') {
    ++j;
  }
  // A vector of its own, because PlainAnchors still holds a pointer into its attributes while it
  // skips the tags of a label.
  Attributes unused;
  return PlainTagEnd(page, j, unused);
}

// Asked at a position that holds a <. Before a space, a digit or the end of the page the sign is
// plain text, as in a < b.
bool Markup(std::string_view page, Position i) {
  if (i + 1 > Length(page)) return false;
  const char c = At(page, i + 1);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '/' || c == '!' || c == '?';
}

// A space is added when a character follows white space and something is already out. Outer white
// space thus leaves nothing: a tab, a, a line break, b and a space give "a b".
std::string Collapse(const std::string& text) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (Space(text[k])) continue;
    if (k > 0 && Space(text[k - 1]) && !out.empty()) out += ' ';
    out += text[k];
  }
  return out;
}

Entries PlainAnchors(std::string_view page, std::string_view page_link) {
  Entries out;
  const Position length = Length(page);
  Attributes attributes;
  Position i = 1;
  while (i <= length) {
    // Outside a label the scan moves one character at a time and skips no markup, so an A tag
    // inside a comment or a quoted value is taken as well.
    if (!TagStart(page, i, "A", false)) {
      ++i;
      continue;
    }
    const Position tag_end = PlainTagEnd(page, i + 2, attributes);
    // An A tag that the page ends in stops the whole scan, even if its open quote swallowed later
    // anchors.
    if (tag_end == 0) break;
    const std::string* name = Attribute(attributes, "NAME");
    // An empty name gives way to the id just as a missing one does.
    if (name == nullptr || name->empty()) name = Attribute(attributes, "ID");
    i = tag_end;
    if (name == nullptr || name->empty()) continue;
    std::string text;
    bool closed = false;
    while (i <= length) {
      if (At(page, i) != '<') {
        text += At(page, i++);
      } else if (TagStart(page, i, "A", true)) {
        i = PlainSkip(page, i);
        closed = i != 0;
        // A closing tag cut off by the end of the page does not close the anchor; the position
        // past the end stops both loops.
        if (!closed) i = length + 1;
        break;
      } else if (TagStart(page, i, "A", false)) {
        // The position stays on the new anchor so that the outer loop reads it next. The one
        // before has no closing tag and gives no entry.
        break;
      } else if (Markup(page, i)) {
        // Skipped markup adds nothing to the text, not even a space, so words on both sides of a
        // tag join.
        i = PlainSkip(page, i);
        if (i == 0) i = length + 1;
      } else {
        text += At(page, i++);
      }
    }
    const std::string label = Collapse(text);
    if (closed && !label.empty()) out.emplace_back(std::string(page_link) + "#" + *name, label);
  }
  return out;
}

// Takes off spaces alone; tabs and line breaks at the ends stay.
std::string PlainTrim(std::string text) {
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void PlainKeywords(std::string v, std::string_view page_link, Entries& out) {
  // With a comma at both ends each piece lies between two commas: a,b becomes ,a,b, and gives a
  // and b. Empty content becomes one comma and gives nothing, and a leading comma adds no empty
  // piece.
  if (v.empty() || v.front() != ',') v = "," + v;
  if (v.back() != ',') v += ",";
  std::size_t a = 1;
  for (;;) {
    const std::size_t b = v.find(',', a);  // 0-based a is the 1-based a + 1
    if (b == kNone) break;
    const std::size_t b1 = b + 1;
    // The length b1 - a - 1 equals b - a, and is 0 between two commas in a row, which gives an
    // empty label.
    out.emplace_back(std::string(page_link), PlainTrim(v.substr(a, b1 - a - 1)));
    a = b1;
  }
}

Entries PlainMetaKeywords(std::string_view page, std::string_view page_link) {
  Entries out;
  Attributes attributes;
  Position i = 1;
  while (i <= Length(page)) {
    if (!TagStart(page, i, "META", false)) {
      ++i;
      continue;
    }
    // The 5 steps over <META.
    i = PlainTagEnd(page, i + 5, attributes);
    if (i == 0) break;
    const std::string* name = Attribute(attributes, "NAME");
    const std::string* content = Attribute(attributes, "CONTENT");
    if (name != nullptr && content != nullptr && Upper(*name) == "KEYWORDS") {
      PlainKeywords(*content, page_link, out);
    }
  }
  return out;
}

Entries PlainRegions(std::string_view page, std::string_view page_link) {
  Entries out;
  std::size_t p = page.find("<!-- Index -->");
  while (p != kNone) {
    const std::size_t e = page.find("<!-- /Index -->", p + 14);
    // A start marker without an end stops the scan, while a second start before the end is part of
    // the text.
    if (e == kNone) break;
    const std::string text(page.substr(p + 14, e - (p + 14)));
    if (!text.empty()) out.emplace_back(std::string(page_link), text);
    // The start marker is 14 characters long and the end marker 15, so the search goes on right
    // behind the region.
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
    // Read by slot and not along the chain, because the plain versions do not sort.
    const IndexEntry& entry = table.Slots[static_cast<std::size_t>(slot)];
    out.emplace_back(entry.Link, entry.Label);
  }
  return out;
}

// Whole tags, halves and near misses, so that random joins open quotes and tags which later pieces
// may close. The NUL needs the string constructor, as a literal would end at it.
const std::vector<std::string> kPieces = {
    "<A NAME=\"", "<a name='", "<A NAME=", "<a  id = \"", "<a href=\"", "<a", "<A", "<a ",
    " name", " ID", "=", " = ", "\"", "'", ">", "\">", "'>", "/>", "</A>", "</a>", "</a >",
    "</A", "</", "<b>", "</b>", "<img src='x>y'>", "<abbr id=x>", "<area name=y>", "<!--",
    "-->", "<!x>", "<?p?>", "top", "Top", "x", " ", "\t", "\r\n", ",", ", ", "<", "a", "A",
    "<META NAME=\"KEYWORDS\" CONTENT=\"", "<meta content='", "<meta", " name=keywords",
    " content=", "KEYWORDS", "Keywords", "<!-- Index -->", "<!-- /Index -->", "<!-- index -->",
    "<!-- Index --", "red", "\xE9", std::string(1, '\0')};

std::string RandomPage(std::mt19937& random, std::size_t max_pieces) {
  std::uniform_int_distribution<std::size_t> count(0, max_pieces);
  // Both bounds are included, hence the minus 1.
  std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
  std::string page;
  for (std::size_t n = count(random); n > 0; --n) page += kPieces[pick(random)];
  return page;
}

std::vector<std::string> GeneratedPages() {
  // The fixed seed gives the same pages on each run with one standard library; another may map the
  // same random numbers to different pieces.
  std::mt19937 random(20240612);
  std::vector<std::string> pages = {"", "<A NAME=", "<A NAME=\"", "<A NAME=\"x\">t</A>"};
  // Many short pages try the joins between pieces, and a few long ones let an unclosed quote or
  // tag reach far.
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
      // Stops at the first difference and prints the page, which is enough to repeat the case.
      ASSERT_EQ(Collected(source.fast, page, "sub/p.htm"), source.plain(page, "sub/p.htm"))
          << source.name << ", page " << page;
    }
  }
}

// Many anchors without a closing tag, unfinished tags and quotes, and closing tags of either
// case: each anchor's text and the scan after it end where the rules say.
TEST(IndexCollectReference, AnchorsWithFarOrMissingEndsMatchThePlainScan) {
  for (std::string_view tail : {"", "</a>", "</A>", "x</a>y</A>", "<b title='", "<a title=\"",
                                "<!-- ", "</a"}) {
    std::string page;
    // Each of these anchors is ended by the next one and gives nothing, so the tail decides what
    // becomes of n49 alone.
    for (int k = 0; k < 50; ++k) page += "<A NAME=\"n" + std::to_string(k) + "\">t <i>u</i>";
    page += tail;
    // What this gives depends on the tail. After </a the two run together into one tag, which is
    // skipped, so n49 closes at the final </a> with the label "t uend". After an open quote in a b
    // tag the page ends inside that tag and there is no entry.
    page += "<a name=\"last\">end</a>";
    EXPECT_EQ(Collected(CollectAnchors, page, "p.htm"), PlainAnchors(page, "p.htm")) << tail;
  }
}

}  // namespace
}  // namespace ts2
