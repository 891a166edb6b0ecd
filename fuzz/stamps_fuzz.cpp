// The stamp pass over a page, with a value source that needs no files, and the stamp values.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_target.h"
#include "stamps/stamp_values.h"
#include "stamps/stamps.h"
#include "walk/caption.h"

namespace ts2::fuzz {
namespace {

std::int64_t Number(Input& in) {
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = (value << 8) | in.Byte();
  return static_cast<std::int64_t>(value);
}

// True when the stretch of one opening marker, from its start to the end of its closing
// marker (or of its " -->" when that comes later), reaches into the next one's.
bool PairsOverlap(std::string_view text, const std::string& opening, const std::string& closing) {
  std::size_t reach = 0;
  bool first = true;
  for (std::size_t o = text.find(opening); o != std::string_view::npos;
       o = text.find(opening, o + 1)) {
    if (!first && o < reach) return true;
    first = false;
    const std::size_t e = text.find(" -->", o);
    const std::size_t k = text.find(closing, o);
    std::size_t end = o + opening.size();
    if (e != std::string_view::npos) end = std::max(end, e + 4);
    if (k != std::string_view::npos) end = std::max(end, k + closing.size() + 4);
    reach = std::max(reach, end);
  }
  return false;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

// Input: a byte of flags, 8 bytes of a number, then the page.
void FuzzStamps(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t flags = in.Byte();
  const std::int64_t number = Number(in);
  const std::string_view name = (flags & 1) != 0 ? kDateStampName : kSizeStampName;
  const std::string_view text = in.Rest();

  // The values: every number gives a text of the promised form.
  const std::string size_text = SizeText(number);
  TS2_FUZZ_CHECK(EndsWith(size_text, number <= 4095 ? " bytes" : " Kbytes"));
  (void)FolderDateText(number);
  const std::string_view suffix = DaySuffix(number);
  TS2_FUZZ_CHECK(suffix == "st " || suffix == "nd " || suffix == "rd " || suffix == "th ");
  LocalDate date;
  date.day = static_cast<int>(number & 0xffff) - 0x8000;
  date.month = static_cast<int>((number >> 16) & 0xff) - 0x80;
  date.year = static_cast<int>(number >> 32);
  (void)FileDateText(date);
  const std::int64_t packed = PackDate(date);
  if (date.day >= 1 && date.day <= 31 && date.month >= 1 && date.month <= 12 && date.year >= 0) {
    // The packed date unpacks to the same day: FolderDateText starts with it.
    TS2_FUZZ_CHECK(FolderDateText(packed).rfind(std::to_string(date.day), 0) == 0);
  }
  const std::string page_path = "/site/sub/page.htm";
  const std::string target = StampTarget(page_path, text.substr(0, 40));
  TS2_FUZZ_CHECK(target == page_path || target.rfind("/site/sub/", 0) == 0);

  // The values are runs of a byte the page does not hold, so that every byte of the result is
  // known to come from the page or from a value.
  bool seen[256] = {};
  for (char c : text) seen[static_cast<unsigned char>(c)] = true;
  int free_byte = -1;
  for (int b = 255; b >= 0 && free_byte < 0; --b) {
    if (!seen[b]) free_byte = b;
  }
  std::vector<std::string> arguments;
  const StampValueSource source = [&](std::string_view argument) {
    arguments.emplace_back(argument);
    std::size_t length = 1 + (argument.size() + (flags >> 1)) % 40;
    return std::string(length, static_cast<char>(free_byte < 0 ? 'x' : free_byte));
  };
  const std::string out = ReplaceStamps(text, name, source);
  for (const std::string& argument : arguments) {
    TS2_FUZZ_CHECK(text.find(argument) != std::string_view::npos);
  }

  if (free_byte >= 0) {
    // A stamp pass changes nothing outside regions: walking the page and the result side by
    // side, they differ only where a region of at most 26 characters, just behind the " -->"
    // of an opening marker and up to the next closing marker, became a value.
    const auto value_byte = static_cast<char>(free_byte);
    const std::string opening = "<!-- " + std::string(name) + ":";
    const std::string closing = "<!-- /" + std::string(name);
    std::size_t i = 0;
    std::size_t j = 0;
    std::size_t regions = 0;
    while (j < out.size()) {
      if (out[j] != value_byte) {
        TS2_FUZZ_CHECK(i < text.size() && text[i] == out[j]);
        if (i >= text.size() || text[i] != out[j]) return;
        ++i;
        ++j;
        continue;
      }
      ++regions;
      TS2_FUZZ_CHECK(i >= 4 && text.substr(i - 4, 4) == " -->");
      TS2_FUZZ_CHECK(text.rfind(opening, i) != std::string_view::npos);
      while (j < out.size() && out[j] == value_byte) ++j;
      const std::size_t k = text.find(closing, i);
      TS2_FUZZ_CHECK(k != std::string_view::npos && k - i <= 26);
      if (k == std::string_view::npos) return;
      TS2_FUZZ_CHECK(out.compare(j, closing.size(), closing) == 0);
      i = k;
    }
    TS2_FUZZ_CHECK(i == text.size());
    TS2_FUZZ_CHECK(regions <= arguments.size());
    // A page whose regions already hold their values is left as it is, as long as no marker
    // pair lies inside another: two opening markers that share one " -->", or a pair inside a
    // region, take turns at the region from pass to pass.
    if (PairsOverlap(text, opening, closing)) return;
    std::vector<std::string> again_arguments;
    const StampValueSource same = [&](std::string_view argument) {
      again_arguments.emplace_back(argument);
      return source(argument);
    };
    arguments.clear();
    const std::string twice = ReplaceStamps(out, name, same);
    if (twice != out) {
      // Only a value that grew past the 26 characters a region may hold can stay unmatched.
      bool long_value = false;
      for (const std::string& argument : again_arguments) {
        long_value |= source(argument).size() > 26;
      }
      TS2_FUZZ_CHECK(long_value);
    }
  }

}

}  // namespace ts2::fuzz
