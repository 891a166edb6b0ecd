#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "walk/job_state.h"

// The lines that sum up each job of a command once it ends, as both front ends show them:
// the job, then what it did to how many pages.
namespace ts2 {

// "tag case: 3 of 300 pages changed". job names the job, tally is what it did.
std::string PagesChangedLine(std::string_view job, const JobTally& tally);

// "find and replace: 12 of 340 pages changed, 57 matches", or "find and replace: no match in
// 340 pages". typed is the find text as the user typed it, in UTF-8; when the find text as the
// other encoding writes it was found (tally.other_pages), the line names the encoding the pages
// look to be in and how many pages hold it so: other_is_utf8 tells which.
std::string FindReplaceLine(const JobTally& tally, std::string_view typed, bool other_is_utf8);

// "upper case names: 12 of 400 files renamed".
std::string RenamedLine(std::string_view job, const JobTally& tally);

// "validation page: vld.html lists 341 pages", or "validation page: vld.html not written" when
// it could not be made; entries, when not negative, is the number of entries it holds, shown
// instead of the pages ("index page: idx.html holds 52 entries").
std::string ListPageLine(std::string_view job, std::string_view file, bool written,
                         std::int64_t pages, std::int64_t entries = -1);

}  // namespace ts2
