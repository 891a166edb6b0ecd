#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "walk/job_host.h"
#include "walk/tool.h"

namespace ts2 {

inline constexpr std::string_view kSizeStampName = "FileSize";
inline constexpr std::string_view kDateStampName = "FileUpdate";
inline constexpr std::string_view kTargetNotFound = "Not Found";

// Returns the suffix of a day of the month with its trailing blank: "st ", "nd ", "rd " or "th ".
std::string_view DaySuffix(std::int64_t day);

// Returns bytes as "N bytes" up to 4095, and as whole kilobytes rounded down, "N Kbytes", above.
std::string SizeText(std::int64_t bytes);

// Returns the two-digit day, its suffix, the locale's month name, ", " and the four-digit year.
std::string FileDateText(const LocalDate& date);

// Returns day + 32 * month + 416 * year, which is larger for every later day.
std::int64_t PackDate(const LocalDate& date);

// Returns the day without leading zero, its suffix, the English month name with ", " (nothing
// for a month outside 1 to 12) and the year, all unpacked from a PackDate value.
std::string FolderDateText(std::int64_t packed);

// Returns the PackDate of the newest page in folder's tree, 0 when it holds no page, found by
// a walk with code 101 through JobState.NewestDate, or once per date walk from FolderDates.
// id, when known, is the folder's identity.
std::int64_t NewestPageDate(Tool& tool, JobHost& host, const std::string& folder,
                            std::optional<FileId> id = std::nullopt);

// The per-file routine of the nested walk of a folder's date (Operation::kNewestDate): raises
// JobState.NewestDate to the page's date.
void NoteNewestDate(Tool& tool, JobHost& host, const std::string& path);

// Keeps the folder dates of the current date walk exact after the page at path, dated
// old_date (a PackDate) before, was rewritten; new_date is its date now when known.
void NotePageRewritten(Tool& tool, const std::string& path, std::int64_t old_date,
                       std::optional<std::int64_t> new_date = std::nullopt);

// Returns the path that argument names from the page at page_path: one quote is dropped at
// each end, "ThisFile" is the page, anything else is relative to the page's folder.
std::string StampTarget(const std::string& page_path, std::string_view argument);

// Returns the text that a stamp of name ("FileSize", or else "FileUpdate") with argument must
// show in the page at page_path: a size, a date, or "Not Found" for a missing target.
// self, when given, is what InfoOf would tell of the page itself right now; names_page, when
// given, is set to whether the stamp names that page.
std::string StampValue(Tool& tool, JobHost& host, const std::string& page_path,
                       std::string_view name, std::string_view argument,
                       const PathInfo* self = nullptr, bool* names_page = nullptr);

}  // namespace ts2
