// The fast page scans against plain position-by-position versions of the same rules, on many
// generated pages. The plain versions are kept deliberately simple: one step per character,
// 1-based positions, no skipping, no searching.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/alt_text.h"
#include "text/case.h"
#include "text/find_replace.h"
#include "text/new_lines.h"
#include "text/tag_case.h"

namespace ts2 {
namespace {

int PlainLetterCase(char c) {
  if (c >= 'A' && c <= 'Z') return 1;
  if (c >= 'a' && c <= 'z') return 2;
  return 0;
}

char PlainShift(char c, int code, int target, int name_only, int in_tag, int in_quote,
                int in_name) {
  if (in_tag != 1 || in_quote != 0 || (in_name != 1 && name_only != 0)) return c;
  if (code == 1 && target == 2) return static_cast<char>(c + 32);
  if (code == 2 && target == 1) return static_cast<char>(c - 32);
  return c;
}

bool PlainSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool PlainTagStart(char c, char n) { return c == '<' && (PlainLetterCase(n) != 0 || n == '/'); }

// The upper-case letters from position on, when a tag name in a browser's reading ends there.
std::string PlainNameAt(std::string_view page, std::size_t position) {
  std::string name;
  std::size_t i = position;
  for (; i < page.size() && PlainLetterCase(page[i]) != 0; ++i) {
    name += PlainLetterCase(page[i]) == 2 ? static_cast<char>(page[i] - 32) : page[i];
  }
  if (i < page.size() && !PlainSpace(page[i]) && page[i] != '/' && page[i] != '>') return "";
  return name;
}

bool PlainIsTextElement(const std::string& name) {
  return name == "SCRIPT" || name == "STYLE" || name == "TITLE" || name == "TEXTAREA";
}

// Flags per character: in a tag, in its name, in a value (and which kind), in the content of a
// text element or a CDATA section.
std::string PlainConvertTags(std::string_view page, int target, bool name_only) {
  std::string out(page);
  if (target != 1 && target != 2) return out;
  int in_tag = 0;
  int in_name = 0;
  int in_cdata = 0;
  // 0 outside values, '=' behind the "=", ' ' in a value without quotes, or the quote.
  char value = 0;
  std::size_t name_at = 0;
  std::string text_element;
  std::size_t skip = 0;
  auto shift = [&](std::size_t i) {
    out[i] = PlainShift(page[i], PlainLetterCase(page[i]), target, 0, 1, 0, 1);
  };
  for (std::size_t i = 0; i + 1 < page.size(); ++i) {
    if (i < skip) continue;
    const char c = page[i];
    const char n = page[i + 1];
    const bool letter = PlainLetterCase(c) != 0;
    if (in_cdata == 1) {
      if (page.substr(i, 3) == "]]>") {
        in_cdata = 0;
        skip = i + 3;
      }
      continue;
    }
    if (!text_element.empty()) {
      const std::size_t behind = i + 2 + text_element.size();
      if (c != '<' || n != '/' || behind >= page.size() ||
          PlainNameAt(page, i + 2) != text_element) {
        continue;
      }
      text_element.clear();
    }
    if (in_tag == 0) {
      if (PlainTagStart(c, n)) {
        in_tag = 1;
        in_name = 1;
        value = 0;
        name_at = i + 1;
      } else if (page.substr(i, 9) == "<![CDATA[") {
        in_cdata = 1;
        skip = i + 9;
      }
      continue;
    }
    if (c == '>') {
      in_tag = 0;
      in_name = 0;
      const std::string name = PlainNameAt(page, name_at);
      if (PlainIsTextElement(name)) text_element = name;
      continue;
    }
    if (value == '"' || value == '\'') {
      if (c == value) value = 0;
      continue;
    }
    if (value == ' ') {
      if (PlainSpace(c)) value = 0;
      continue;
    }
    if (value == '=') {
      if (!PlainSpace(c)) value = c == '"' || c == '\'' ? c : ' ';
      continue;
    }
    if (in_name == 1 && (letter || c == '/')) {
      if (letter) shift(i);
      continue;
    }
    in_name = 0;
    if (letter) {
      if (!name_only) shift(i);
    } else if (PlainTagStart(c, n)) {
      in_name = 1;
      name_at = i + 1;
    } else if (c == '=') {
      value = '=';
    } else if (c == '"' || c == '\'') {
      value = c;
    }
  }
  return out;
}

int PlainBreakKind(std::string_view text, std::size_t position) {
  const char c = text[position - 1];
  const bool has_next = position < text.size();
  const char n = has_next ? text[position] : 'x';
  if (c == '\r') return has_next && n == '\n' ? 2 : 0;
  if (c == '\n') return has_next && n == '\r' ? 3 : 1;
  return -1;
}

std::string PlainConvertBreaks(std::string_view page, int format) {
  if (format < 0 || format > 3) return std::string(page);
  const char* const sequences[] = {"\r", "\n", "\r\n", "\n\r"};
  std::string out;
  const std::size_t length = page.size();
  for (std::size_t i = 1; i <= length; ++i) {
    const int kind = PlainBreakKind(page, i);
    if (kind == -1) {
      out += page[i - 1];
    } else {
      out += sequences[format];
      if (kind >= 2) ++i;
    }
  }
  return out;
}

// The position of the first end tag of the text element name behind from, or the page's end.
std::size_t PlainEndTagOf(std::string_view page, std::size_t from, const std::string& name) {
  for (std::size_t k = from; k + 2 + name.size() < page.size(); ++k) {
    if (page[k] == '<' && page[k + 1] == '/' && PlainNameAt(page, k + 2) == name) return k;
  }
  return page.size();
}

// The main loop of the ALT job, over the tag routines that it is built from.
std::string PlainInsertAltText(std::string_view page, std::string_view alt, bool enclose) {
  auto is = [&](std::size_t position, char lower) {
    return position <= page.size() &&
           (page[position - 1] == lower || page[position - 1] == lower - 32);
  };
  std::string out;
  std::size_t p = 1;
  // Positions before it (1-based) are text that is copied without a look.
  std::size_t skip_to = 0;
  while (p <= page.size()) {
    const char c = page[p - 1];
    out += c;
    ++p;
    if (p <= skip_to || c != '<') continue;
    const std::string name = PlainNameAt(page, p - 1);
    if (PlainIsTextElement(name)) {
      const std::size_t gt = page.find('>', p - 1);
      skip_to = gt == std::string_view::npos ? page.size() : PlainEndTagOf(page, gt + 1, name) + 1;
      continue;
    }
    if (page.substr(p - 2, 9) == "<![CDATA[") {
      const std::size_t close = page.find("]]>", p - 1);
      skip_to = close == std::string_view::npos ? page.size() : close + 1;
      continue;
    }
    if (is(p, 'i') && is(p + 1, 'm') && is(p + 2, 'g')) {
      const std::string_view tag = TagBody(page, static_cast<std::int64_t>(p));
      p += tag.size();
      out += AddAltText(tag, alt, enclose);
    }
  }
  return out;
}

std::string PlainConvertCase(std::string_view text, int mode) {
  std::string out;
  for (char c : text) out += PlainShift(c, PlainLetterCase(c), mode, 0, 1, 0, 1);
  return out;
}

// The pieces that the scans react to, with plain text among them.
const std::vector<std::string> kPieces = {
    "<", ">", "\"", "/", "!", "<!", "<!--", "-->", "!--", "<b>", "</B>", "<a href=\"x\">",
    "<IMG", "<img src=\"a\\b.gif\"", "<Img ", "alt=", "ALT=", "src=", "<A NAME=", "\r", "\n",
    "\r\n", "\n\r", "\r\r", "\n\n", "a", "Z", "q", "Mn", "x", "1", " ", "=", "'", "&amp;",
    "META", "\xE9", std::string(1, '\0'), "<!-- Index -->", "text ", "<br/>", "<h1", "\t",
    "<1", "< ", "<?xml", "<script>", "</script>", "<Script ", "</SCRIPT", "<style/>", "</style ",
    "<title>", "</Title>", "<textarea", "</textarea>", "<scripts>", "<![CDATA[", "]]>", "'a'",
    "=x", "= \"y\"", "<a href='b'>"};

std::string RandomPage(std::mt19937& random, std::size_t max_pieces) {
  std::uniform_int_distribution<std::size_t> count(0, max_pieces);
  std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
  std::string page;
  for (std::size_t n = count(random); n > 0; --n) page += kPieces[pick(random)];
  return page;
}

// Short pages reach every corner of the flags; a few long ones cross long stretches.
std::vector<std::string> GeneratedPages() {
  std::mt19937 random(20240611);
  std::vector<std::string> pages = {"", "<", "<a", "a<", "<!", "\r", "\n", "\r\n", "\n\r"};
  for (int k = 0; k < 20000; ++k) pages.push_back(RandomPage(random, 24));
  for (int k = 0; k < 20; ++k) pages.push_back(RandomPage(random, 20000));
  return pages;
}

const std::vector<std::string>& Pages() {
  static const std::vector<std::string> pages = GeneratedPages();
  return pages;
}

std::string Shown(std::string_view page) {
  std::string out;
  for (char c : page) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\0') {
      out += "\\0";
    } else {
      out += c;
    }
  }
  return out;
}

TEST(ReferenceScans, ConvertTagsMatchesTheCharacterByCharacterScan) {
  for (int target : {0, 1, 2, 7}) {
    for (bool name_only : {false, true}) {
      for (const std::string& page : Pages()) {
        ASSERT_EQ(ConvertTags(page, target, name_only), PlainConvertTags(page, target, name_only))
            << "target " << target << ", name_only " << name_only << ", page " << Shown(page);
      }
    }
  }
}

TEST(ReferenceScans, ConvertBreaksMatchesTheCharacterByCharacterScan) {
  for (int format = -1; format <= 4; ++format) {
    for (const std::string& page : Pages()) {
      ASSERT_EQ(ConvertBreaks(page, format), PlainConvertBreaks(page, format))
          << "format " << format << ", page " << Shown(page);
    }
  }
}

TEST(ReferenceScans, InsertAltTextMatchesTheCharacterByCharacterScan) {
  for (std::string_view alt : {"Image", "<Leaf>"}) {
    for (bool enclose : {false, true}) {
      for (const std::string& page : Pages()) {
        ASSERT_EQ(InsertAltText(page, alt, enclose), PlainInsertAltText(page, alt, enclose))
            << "alt " << alt << ", enclose " << enclose << ", page " << Shown(page);
      }
    }
  }
}

TEST(ReferenceScans, ConvertCaseMatchesTheLetterByLetterShift) {
  std::string every_byte;
  for (int c = 0; c < 256; ++c) every_byte += static_cast<char>(c);
  for (int mode : {0, 1, 2, 3}) {
    ASSERT_EQ(ConvertCase(every_byte, mode), PlainConvertCase(every_byte, mode)) << mode;
    for (const std::string& page : Pages()) {
      ASSERT_EQ(ConvertCase(page, mode), PlainConvertCase(page, mode))
          << "mode " << mode << ", page " << Shown(page);
    }
  }
}

// Every match replaced, left to right, each search going on behind the last replacement.
std::string PlainReplace(std::string_view page, std::string_view find, std::string_view with) {
  std::string out;
  std::size_t at = 0;
  while (at < page.size()) {
    if (page[at] == find.front() && page.compare(at, find.size(), find) == 0) {
      out.append(with);
      at += find.size();
    } else {
      out += page[at++];
    }
  }
  return out;
}

TEST(ReferenceScans, LiteralReplaceMatchesThePlaceByPlaceSearch) {
  std::mt19937 random(7);
  // Pages of few letters hold many near matches, which send the quick search over to the
  // linear one part of the way through; long runs of one letter do that the most.
  std::vector<std::string> pages = Pages();
  for (int i = 0; i < 200; ++i) {
    std::string page(1 + random() % 300, 'a');
    for (char& c : page) c = "aab"[random() % 3];
    pages.push_back(page);
  }
  pages.push_back(std::string(20000, 'a') + "b");
  pages.push_back(std::string(9000, 'a') + "b" + std::string(9000, 'a') + "ab" +
                  std::string(30, 'a'));
  std::vector<std::string> finds = {"ab", "ba", "aab", "abab", "bb", "ARE", "<IMG"};
  for (std::size_t n : {1, 2, 4, 8, 15, 16, 30, 300}) {
    finds.push_back(std::string(n, 'a') + "b");
    // Its two ends match wherever the page has a run of n letters a: every place is a
    // candidate there.
    finds.push_back(std::string(n, 'a') + "b" + std::string(n, 'a'));
  }
  for (const std::string& find : finds) {
    for (const std::string& page : pages) {
      ASSERT_EQ(FindReplaceText(page, find, "#", 1, 0), PlainReplace(page, find, "#"))
          << "find " << find.substr(0, 40) << ", page " << Shown(page);
    }
  }
}

}  // namespace
}  // namespace ts2
