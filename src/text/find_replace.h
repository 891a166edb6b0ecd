#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "walk/job_host.h"
#include "walk/operation.h"
#include "walk/tool.h"

namespace ts2 {

// Returns page with every literal match of pattern in search_copy, left to right and never
// overlapping, replaced by replacement; a match at the last character is not taken, and an
// empty pattern changes nothing. search_copy must have the length of page.
std::string ReplaceLiteral(std::string_view search_copy, std::string_view page,
                           std::string_view pattern, std::string_view replacement);

// Returns page with every wildcard match of pattern in search_copy replaced by replacement,
// as ReplaceLiteral does; a pattern without "*" matches literally.
std::string ReplaceWild(std::string_view search_copy, std::string_view page,
                        std::string_view pattern, std::string_view replacement);

// Returns the 1-based position of the next wildcard match at or after start in text, or 0
// when there is none.
std::int64_t WildMatchStart(std::int64_t start, std::string_view text, std::string_view pattern);

// Returns the length of the wildcard match that begins at the 1-based position match_start
// (the pattern's length when it holds no "*"), or 0 when the after part does not follow.
std::int64_t WildMatchLength(std::int64_t match_start, std::string_view text,
                             std::string_view pattern);

// Returns page with find replaced by replacement as the selector case_sens + 2 * allow_wilds
// chooses (0 to 3); any other selector, or an empty find text, leaves page unchanged. matches,
// when given, gets the number of matches replaced.
std::string FindReplaceText(std::string_view page, std::string_view find,
                            std::string_view replacement, std::int64_t case_sens,
                            std::int64_t allow_wilds, std::int64_t* matches = nullptr);

// Returns the number of matches that FindReplaceText would replace, building no page.
std::int64_t CountMatches(std::string_view page, std::string_view find, std::int64_t case_sens,
                          std::int64_t allow_wilds);

// The readers' look at each page of a find and replace walk (SurveyMaker): true when the
// page's text, as ReadPage gives it, holds no match of JobState.FindTxt nor of
// JobState.FindTxtOther as the preferences find them. Such a page FindReplacePage takes as it
// is, counting nothing.
PageSurvey FindReplaceSurvey(const Tool& tool);

// The per-file routine of code 0: replaces JobState.FindTxt by JobState.ReplTxt in the page,
// counting the matches, and those of JobState.FindTxtOther, in JobState.Tally.
void FindReplacePage(Tool& tool, JobHost& host, const std::string& path);

}  // namespace ts2
