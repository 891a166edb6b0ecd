#include "text/find_replace.h"

#include <algorithm>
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
// find(needle, from) is FindText over the text searched.
template <typename Find>
Match FindWildWith(const Find& find, const WildPattern& wild, std::size_t start) {
  const std::size_t begin = find(wild.before, start);
  if (begin == kNone) return {};
  if (!wild.has_star) return {begin, wild.before.size()};
  const std::size_t after = find(wild.after, begin + wild.before.size() + 1);
  if (after == kNone) return {};
  return {begin, after - begin + wild.after.size()};
}

Match FindWild(std::string_view text, const WildPattern& wild, std::size_t start) {
  return FindWildWith(
      [&](std::string_view needle, std::size_t from) { return FindText(text, needle, from); },
      wild, start);
}

// The page in upper case, as FindText over it sees it, made a window of about a megabyte at a
// time rather than copied whole: a case-insensitive search of a page of any size costs the
// page once, not twice. The searches of one page move forward, and so does the window.
class UpperCaseWindow {
 public:
  explicit UpperCaseWindow(std::string_view page) : page_(page) {}

  std::size_t Find(std::string_view needle, std::size_t from) {
    if (from > page_.size()) return kNone;
    if (needle.empty()) return from;
    if (needle.size() > page_.size() - from) return kNone;
    for (;;) {
      if (from < begin_ || from + needle.size() > begin_ + window_.size()) Fill(from, needle.size());
      const std::size_t found = FindText(window_, needle, from - begin_);
      if (found != kNone) return begin_ + found;
      const std::size_t end = begin_ + window_.size();
      if (end == page_.size()) return kNone;
      // A match that the window cut off begins in its last needle.size() - 1 bytes.
      from = end - (needle.size() - 1);
    }
  }

 private:
  static constexpr std::size_t kWindow = std::size_t{1} << 20;

  void Fill(std::size_t from, std::size_t needle_size) {
    begin_ = from;
    const std::size_t size = std::min(page_.size() - from, std::max(kWindow, 2 * needle_size));
    window_ = ConvertCase(page_.substr(from, size), kUpperCase);
  }

  std::string_view page_;
  std::string window_;
  std::size_t begin_ = 0;
};

// The one loop of both kinds of matching. Output is copied from page, never from the search
// copy, so text between matches keeps its case. find_match(start) never returns an empty match.
// Returns the number of matches; out, when given, gets the new page, but only when something
// matched: a page without a match is not copied. pattern_length is the shortest length a
// match can have.
template <typename FindMatch>
std::int64_t ReplaceMatches(std::string_view page, std::string_view replacement,
                            std::size_t pattern_length, FindMatch find_match, std::string* out) {
  const std::size_t length = page.size();
  std::string result;
  std::int64_t matches = 0;
  std::size_t start = 0;
  for (;;) {
    const Match match = find_match(start);
    // A match is taken only when it begins before the page's last character.
    if (match.begin == kNone || match.begin + 1 >= length) break;
    if (out != nullptr) {
      if (matches == 0) {
        // A page that grows is given room ahead, which costs nothing until it is filled:
        // grown step by step, a text of hundreds of megabytes would be copied whole each time.
        result.reserve(page.size() +
                       (replacement.size() > pattern_length ? page.size() / 4 : 0));
      }
      result.append(page.substr(start, match.begin - start));
      result.append(replacement);
    }
    ++matches;
    start = match.begin + match.length;
  }
  if (out != nullptr && matches > 0) {
    result.append(page.substr(start));
    *out = std::move(result);
  }
  return matches;
}

// find(needle, from) is FindText over the page as it is searched.
template <typename Find>
std::int64_t LiteralMatchesWith(const Find& find, std::string_view page,
                                std::string_view pattern, std::string_view replacement,
                                std::string* out) {
  auto find_match = [&](std::size_t start) { return Match{find(pattern, start), pattern.size()}; };
  return ReplaceMatches(page, replacement, pattern.size(), find_match, out);
}

template <typename Find>
std::int64_t WildMatchesWith(const Find& find, std::string_view page, std::string_view pattern,
                             std::string_view replacement, std::string* out) {
  const WildPattern wild = SplitWild(pattern);
  return ReplaceMatches(
      page, replacement, pattern.size(),
      [&](std::size_t start) { return FindWildWith(find, wild, start); }, out);
}

// search_copy is the page as it is searched, of the page's length.
std::int64_t LiteralMatches(std::string_view search_copy, std::string_view page,
                            std::string_view pattern, std::string_view replacement,
                            std::string* out) {
  return LiteralMatchesWith(
      [&](std::string_view needle, std::size_t from) { return FindText(search_copy, needle, from); },
      page, pattern, replacement, out);
}

std::int64_t WildMatches(std::string_view search_copy, std::string_view page,
                         std::string_view pattern, std::string_view replacement,
                         std::string* out) {
  return WildMatchesWith(
      [&](std::string_view needle, std::size_t from) { return FindText(search_copy, needle, from); },
      page, pattern, replacement, out);
}

// Finds find in page as the selector case_sens + 2 * allow_wilds chooses (0 to 3), and puts
// the new page into out when it is given and something matched. Returns the number of
// matches; nothing for a selector outside the table or an empty find text, which leave the
// page as it is.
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
  if (selector == 0 || selector == 2) {
    const std::string pattern = ConvertCase(find, kUpperCase);
    UpperCaseWindow upper(page);
    auto find_upper = [&](std::string_view needle, std::size_t from) {
      return upper.Find(needle, from);
    };
    if (selector == 0) return LiteralMatchesWith(find_upper, page, pattern, replacement, out);
    return WildMatchesWith(find_upper, page, pattern, replacement, out);
  }
  if (selector == 1) return LiteralMatches(page, page, find, replacement, out);
  if (selector == 3) return WildMatches(page, page, find, replacement, out);
  return std::nullopt;
}

}  // namespace

std::string ReplaceLiteral(std::string_view search_copy, std::string_view page,
                           std::string_view pattern, std::string_view replacement) {
  // An empty pattern would be found at the scan position forever.
  if (pattern.empty()) return std::string(page);
  std::string out;
  if (LiteralMatches(search_copy, page, pattern, replacement, &out) == 0) return std::string(page);
  return out;
}

std::string ReplaceWild(std::string_view search_copy, std::string_view page,
                        std::string_view pattern, std::string_view replacement) {
  if (pattern.empty()) return std::string(page);
  std::string out;
  if (WildMatches(search_copy, page, pattern, replacement, &out) == 0) return std::string(page);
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
  if (!found || *found == 0) return std::string(page);
  return out;
}

std::int64_t CountMatches(std::string_view page, std::string_view find, std::int64_t case_sens,
                          std::int64_t allow_wilds) {
  return SelectedMatches(page, find, {}, case_sens, allow_wilds, nullptr).value_or(0);
}

PageSurvey FindReplaceSurvey(const Tool& tool) {
  return [find = tool.job.FindTxt, other = tool.job.FindTxtOther,
          case_sens = tool.prefs.CaseSens,
          allow_wilds = tool.prefs.AllowWilds](std::string_view bytes, std::string&) {
    // The very searches FindReplacePage makes of the text it reads: none of them finds a
    // match, so it would count, tally and change nothing.
    const std::string_view text = WithoutTrailingBreaks(bytes);
    if (CountMatches(text, find, case_sens, allow_wilds) > 0) return false;
    return other.empty() || CountMatches(text, other, case_sens, allow_wilds) == 0;
  };
}

void FindReplacePage(Tool& tool, JobHost& host, const std::string& path) {
  host.SetTitle(JobCaption(tool.job));
  std::string& text = tool.job.PageBuffer;
  std::string ending;
  const std::optional<PageRead> read = ReadPage(tool, host, path, text, &ending);
  if (!read) return;
  JobState& job = tool.job;
  // The readers found no match in these very bytes: the page as the store read it from disk
  // is the one they surveyed, and the searches below would find nothing.
  if (read->disk && job.PageReads.TakenClear()) return;
  // A page without a match is not copied.
  std::string out;
  const std::int64_t matches = SelectedMatches(text, job.FindTxt, job.ReplTxt, tool.prefs.CaseSens,
                                               tool.prefs.AllowWilds, &out)
                                   .value_or(0);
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
  if (matches > 0 && WritePageIfChanged(tool, host, path, *read, text, out, ending)) {
    job.Tally.matches += matches;
  }
}

}  // namespace ts2
