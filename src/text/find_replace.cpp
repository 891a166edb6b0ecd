#include "text/find_replace.h"

#include <optional>

#include "text/case.h"
#include "text/encodings.h"
#include "walk/caption.h"
#include "walk/page_io.h"
#include "walk/text_search.h"

namespace ts2 {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The pattern split at its first "*"; a later "*" belongs to the after part.
struct WildPattern {
  std::string_view before;
  std::string_view after;
  bool has_star = false;
};

WildPattern SplitWild(std::string_view pattern) {
  const std::size_t star = pattern.find('*');
  if (star == kNone) return {pattern, {}, false};
  return {pattern.substr(0, star), pattern.substr(star + 1), true};
}

struct Match {
  std::size_t begin = kNone;
  std::size_t length = 0;
};

// The after part is sought only from one character behind the before part, so the star
// covers at least one character; an empty after part takes exactly that character.
Match FindWild(std::string_view text, const WildPattern& wild, std::size_t start) {
  const std::size_t begin = FindText(text, wild.before, start);
  if (begin == kNone) return {};
  if (!wild.has_star) return {begin, wild.before.size()};
  const std::size_t after = FindText(text, wild.after, begin + wild.before.size() + 1);
  if (after == kNone) return {};
  return {begin, after - begin + wild.after.size()};
}

// The one loop of both kinds of matching. Output is copied from page, never from the search
// copy, so text between matches keeps its case. find_match(start) never returns an empty match.
// Returns the number of matches; out, when given, gets the new page.
template <typename FindMatch>
std::int64_t ReplaceMatches(std::string_view search_copy, std::string_view page,
                            std::string_view replacement, FindMatch find_match,
                            std::string* out) {
  const std::size_t length = search_copy.size();
  if (out != nullptr) {
    out->clear();
    out->reserve(page.size());
  }
  std::int64_t matches = 0;
  std::size_t start = 0;
  for (;;) {
    const Match match = find_match(start);
    // A match is taken only when it begins before the page's last character.
    if (match.begin == kNone || match.begin + 1 >= length) break;
    ++matches;
    if (out != nullptr) {
      out->append(page.substr(start, match.begin - start));
      out->append(replacement);
    }
    start = match.begin + match.length;
  }
  if (out != nullptr) out->append(page.substr(start));
  return matches;
}

std::int64_t LiteralMatches(std::string_view search_copy, std::string_view page,
                            std::string_view pattern, std::string_view replacement,
                            std::string* out) {
  auto find_match = [&](std::size_t start) {
    return Match{FindText(search_copy, pattern, start), pattern.size()};
  };
  return ReplaceMatches(search_copy, page, replacement, find_match, out);
}

std::int64_t WildMatches(std::string_view search_copy, std::string_view page,
                         std::string_view pattern, std::string_view replacement,
                         std::string* out) {
  const WildPattern wild = SplitWild(pattern);
  return ReplaceMatches(
      search_copy, page, replacement,
      [&](std::size_t start) { return FindWild(search_copy, wild, start); }, out);
}

// Finds find in page as the selector case_sens + 2 * allow_wilds chooses (0 to 3), and puts
// the new page into out when it is given. Returns the number of matches; nothing for a
// selector outside the table or an empty find text, which leave the page as it is.
std::optional<std::int64_t> SelectedMatches(std::string_view page, std::string_view find,
                                            std::string_view replacement,
                                            std::int64_t case_sens, std::int64_t allow_wilds,
                                            std::string* out) {
  std::int64_t twice = 0;
  std::int64_t selector = 0;
  // Values that overflow cannot add up to a selector of the table.
  if (__builtin_mul_overflow(allow_wilds, 2, &twice) ||
      __builtin_add_overflow(case_sens, twice, &selector)) {
    return std::nullopt;
  }
  if (find.empty()) return std::nullopt;
  switch (selector) {
    case 0:
      return LiteralMatches(ConvertCase(page, kUpperCase), page, ConvertCase(find, kUpperCase),
                            replacement, out);
    case 1:
      return LiteralMatches(page, page, find, replacement, out);
    case 2:
      return WildMatches(ConvertCase(page, kUpperCase), page, ConvertCase(find, kUpperCase),
                         replacement, out);
    case 3:
      return WildMatches(page, page, find, replacement, out);
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string ReplaceLiteral(std::string_view search_copy, std::string_view page,
                           std::string_view pattern, std::string_view replacement) {
  // An empty pattern would be found at the scan position forever.
  if (pattern.empty()) return std::string(page);
  std::string out;
  LiteralMatches(search_copy, page, pattern, replacement, &out);
  return out;
}

std::string ReplaceWild(std::string_view search_copy, std::string_view page,
                        std::string_view pattern, std::string_view replacement) {
  if (pattern.empty()) return std::string(page);
  std::string out;
  WildMatches(search_copy, page, pattern, replacement, &out);
  return out;
}

std::int64_t WildMatchStart(std::int64_t start, std::string_view text, std::string_view pattern) {
  const auto from = static_cast<std::size_t>(start < 1 ? 0 : start - 1);
  const Match match = FindWild(text, SplitWild(pattern), from);
  return match.begin == kNone ? 0 : static_cast<std::int64_t>(match.begin) + 1;
}

std::int64_t WildMatchLength(std::int64_t match_start, std::string_view text,
                             std::string_view pattern) {
  const WildPattern wild = SplitWild(pattern);
  if (!wild.has_star) return static_cast<std::int64_t>(pattern.size());
  if (match_start < 1) return 0;
  const auto begin = static_cast<std::size_t>(match_start - 1);
  const std::size_t after = FindText(text, wild.after, begin + wild.before.size() + 1);
  if (after == kNone) return 0;
  return static_cast<std::int64_t>(after - begin + wild.after.size());
}

std::string FindReplaceText(std::string_view page, std::string_view find,
                            std::string_view replacement, std::int64_t case_sens,
                            std::int64_t allow_wilds, std::int64_t* matches) {
  std::string out;
  const std::optional<std::int64_t> found =
      SelectedMatches(page, find, replacement, case_sens, allow_wilds, &out);
  if (matches != nullptr) *matches = found.value_or(0);
  if (!found) return std::string(page);
  return out;
}

std::int64_t CountMatches(std::string_view page, std::string_view find, std::int64_t case_sens,
                          std::int64_t allow_wilds) {
  return SelectedMatches(page, find, {}, case_sens, allow_wilds, nullptr).value_or(0);
}

void FindReplacePage(Tool& tool, JobHost& host, const std::string& path) {
  host.SetTitle(JobCaption(tool.job));
  std::string& text = tool.job.PageBuffer;
  std::string ending;
  const std::optional<PageRead> read = ReadPage(tool, host, path, text, &ending);
  if (!read) return;
  JobState& job = tool.job;
  std::int64_t matches = 0;
  const std::string out = FindReplaceText(text, job.FindTxt, job.ReplTxt, tool.prefs.CaseSens,
                                          tool.prefs.AllowWilds, &matches);
  if (!job.FindTxtOther.empty()) {
    // Only for a find text beyond ASCII: a page that holds it as the other encoding writes
    // it, and whose bytes look that encoding, is counted for the summary.
    const std::int64_t other =
        CountMatches(text, job.FindTxtOther, tool.prefs.CaseSens, tool.prefs.AllowWilds);
    if (other > 0 && IsValidUtf8(text) == job.FindTxtOtherIsUtf8) {
      ++job.Tally.other_pages;
      job.Tally.other_matches += other;
    }
  }
  // The matches of a page that could not be written were not replaced.
  if (WritePageIfChanged(tool, host, path, *read, text, out, ending)) {
    job.Tally.matches += matches;
  }
}

}  // namespace ts2
