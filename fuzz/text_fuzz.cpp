// The page text transforms: find and replace in its four modes, search codes, tag case, ALT
// text and line breaks.
#include <string>
#include <string_view>

#include "fuzz_target.h"
#include "text/alt_text.h"
#include "text/case.h"
#include "text/find_replace.h"
#include "text/new_lines.h"
#include "text/tag_case.h"

namespace ts2::fuzz {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// True when every byte of part appears in whole in the same order: whole is part with
// things inserted, nothing taken away or changed.
bool IsSubsequence(std::string_view part, std::string_view whole) {
  std::size_t at = 0;
  for (char c : whole) {
    if (at < part.size() && part[at] == c) ++at;
  }
  return at == part.size();
}

// Counts the line breaks of text as the conversion reads them: a CR LF or LF CR pair is one.
std::size_t Breaks(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    ++count;
    if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') &&
        text[i + 1] != text[i]) {
      ++i;
    }
  }
  return count;
}

}  // namespace

// Input: a byte of flags, the find text, the replacement, then the page.
void FuzzFindReplace(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t flags = in.Byte();
  const std::string_view find = in.Part(24);
  const std::string_view replacement = in.Part(24);
  const std::string_view page = in.Rest();

  for (std::int64_t mode = 0; mode < 4; ++mode) {
    const std::string out = FindReplaceText(page, find, replacement, mode & 1, mode >> 1);
    // Without a find text nothing is replaced.
    if (find.empty()) TS2_FUZZ_CHECK(out == page);
  }
  // Selectors outside the table, also ones that overflow, leave the page as it is.
  const std::int64_t odd = (flags & 1) ? INT64_MAX : -1 - static_cast<std::int64_t>(flags);
  TS2_FUZZ_CHECK(FindReplaceText(page, find, replacement, odd, flags >> 1) == page);

  // A case-sensitive literal replacement by the find text itself changes nothing.
  TS2_FUZZ_CHECK(FindReplaceText(page, find, find, 1, 0) == page);
  // A text that does not hold the find text is not changed by a literal replacement.
  if (!find.empty() && page.find(find) == std::string_view::npos) {
    TS2_FUZZ_CHECK(FindReplaceText(page, find, replacement, 1, 0) == page);
  }
  // Each literal replacement changes the length by the same amount.
  if (!find.empty() && replacement.size() != find.size()) {
    const std::string out = FindReplaceText(page, find, replacement, 1, 0);
    const auto grown = static_cast<long long>(out.size()) - static_cast<long long>(page.size());
    const auto step =
        static_cast<long long>(replacement.size()) - static_cast<long long>(find.size());
    TS2_FUZZ_CHECK(grown % step == 0 && grown / step >= 0);
  }
  // Case-insensitive and case-sensitive agree on a text and a find text without letters.
  bool letters = false;
  for (char c : find) letters |= IsAsciiLetter(c);
  for (char c : page) letters |= IsAsciiLetter(c);
  if (!letters) {
    TS2_FUZZ_CHECK(FindReplaceText(page, find, replacement, 0, 0) ==
                   FindReplaceText(page, find, replacement, 1, 0));
    TS2_FUZZ_CHECK(FindReplaceText(page, find, replacement, 0, 1) ==
                   FindReplaceText(page, find, replacement, 1, 1));
  }
  // A wildcard match starts where it is found and fits in the text.
  const std::int64_t start = 1 + (flags % 8);
  const std::int64_t at = WildMatchStart(start, page, find);
  if (at != 0) {
    TS2_FUZZ_CHECK(at >= start && at <= static_cast<std::int64_t>(page.size()) + 1);
    const std::int64_t length = WildMatchLength(at, page, find);
    TS2_FUZZ_CHECK(length >= 0);
    TS2_FUZZ_CHECK(at - 1 + length <= static_cast<std::int64_t>(page.size()));
  }
}

void FuzzSearchCodes(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::string_view typed = in.Rest();
  const std::string out = ExpandSearchCodes(typed);
  TS2_FUZZ_CHECK(out.size() <= typed.size());
  if (typed.find('|') == std::string_view::npos) TS2_FUZZ_CHECK(out == typed);
  // Every code of two characters gives one, a bar at the very end none.
  std::size_t bars = 0;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    if (typed[i] == '|') {
      ++bars;
      ++i;
    }
  }
  TS2_FUZZ_CHECK(out.size() == typed.size() - bars);
}

// Input: a byte for the target case and the name-only flag, then the page.
void FuzzTagCase(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t flags = in.Byte();
  const int target = flags % 4;
  const bool name_only = (flags & 4) != 0;
  const std::string_view page = in.Rest();

  const std::string out = ConvertTags(page, target, name_only);
  TS2_FUZZ_CHECK(out.size() == page.size());
  if (target != kUpperCase && target != kLowerCase) TS2_FUZZ_CHECK(out == page);
  for (std::size_t i = 0; i < page.size() && i < out.size(); ++i) {
    if (out[i] == page[i]) continue;
    // Only ASCII letters change, each into the target case of the same letter.
    TS2_FUZZ_CHECK(IsAsciiLetter(page[i]));
    TS2_FUZZ_CHECK(ConvertCase(std::string_view(&page[i], 1), target) ==
                   std::string_view(&out[i], 1));
  }
  if (!page.empty()) TS2_FUZZ_CHECK(out.back() == page.back());
  // A second pass finds nothing more to change: letters are not what tags are made of.
  TS2_FUZZ_CHECK(ConvertTags(out, target, name_only) == out);

  for (int mode : {kUpperCase, kLowerCase, kNotLetter}) {
    const std::string converted = ConvertCase(page, mode);
    TS2_FUZZ_CHECK(converted.size() == page.size());
    for (std::size_t i = 0; i < page.size(); ++i) {
      if (converted[i] != page[i]) TS2_FUZZ_CHECK(IsAsciiLetter(page[i]));
    }
  }
}

// Input: a byte of flags, the default ALT text, then the page.
void FuzzAltText(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t flags = in.Byte();
  const bool enclose = (flags & 1) != 0;
  const std::string_view typed_alt = in.Part(16);
  const std::string_view default_alt = (flags & 2) != 0 ? kLeafAlt : typed_alt;
  const std::string_view page = in.Rest();

  const std::string out = InsertAltText(page, default_alt, enclose);
  // ALT insertion only inserts.
  TS2_FUZZ_CHECK(out.size() >= page.size());
  TS2_FUZZ_CHECK(IsSubsequence(page, out));
  // With a plain ALT text, every IMG tag has one afterwards and a second pass adds none.
  bool plain = true;
  for (char c : default_alt) plain &= IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == ' ';
  if (plain && default_alt != kLeafAlt) {
    TS2_FUZZ_CHECK(InsertAltText(out, default_alt, enclose) == out);
  }

  // A tag is only ever added to, at its end.
  const std::string_view tag = TagBody(page, 1 + (flags >> 2));
  const std::string added = AddAltText(tag, default_alt, enclose);
  TS2_FUZZ_CHECK(added.compare(0, tag.size(), tag) == 0);
  if (HasAltAttr(tag) == 1) TS2_FUZZ_CHECK(added == tag);
  (void)SrcLeafName(page);
}

// Input: a byte for the format, then the page.
void FuzzNewLines(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const int format = static_cast<int>(in.Byte() % 6) - 1;  // -1 .. 4: two outside the table
  const std::string_view page = in.Rest();

  const std::string once = ConvertBreaks(page, format);
  if (format < kLoneCr || format > kLfCr) {
    TS2_FUZZ_CHECK(once == page);
    return;
  }
  // Applied twice equals once.
  TS2_FUZZ_CHECK(ConvertBreaks(once, format) == once);
  // Every break stays one break, and the text between breaks is kept.
  TS2_FUZZ_CHECK(Breaks(once) == Breaks(page));
  std::string text_only;
  for (char c : page) {
    if (c != '\r' && c != '\n') text_only += c;
  }
  std::string text_after;
  for (char c : once) {
    if (c != '\r' && c != '\n') text_after += c;
  }
  TS2_FUZZ_CHECK(text_only == text_after);
  for (std::int64_t position = 0; position <= static_cast<std::int64_t>(page.size()) + 1 &&
                                   position < 64;
       ++position) {
    const int kind = BreakKind(page, position);
    TS2_FUZZ_CHECK(kind >= kNoBreak && kind <= kLfCr);
  }
}

}  // namespace ts2::fuzz
