/*
 * Works out the text a stamp shows: a file's size, a file's date, or the date of the newest page
 * below a folder. StampValue resolves the target and hands folders to NewestPageDate, which runs a
 * walk; NoteNewestDate raises the shared tool.job.NewestDate that this walk's result is read from.
 * Dates are compared as packed integers. Folder results are cached in tool.job.FolderDates, so
 * NotePageRewritten has to be called when a page is rewritten, or a cached date goes stale.
 */
#include "stamps/stamp_values.h"

#include <algorithm>
#include <array>
#include <optional>

#include "settings/prefs.h"
#include "walk/caption.h"
#include "walk/walker.h"

namespace ts2 {
namespace {

// Folder dates are English whatever the locale.
constexpr std::array<std::string_view, 12> kFolderMonths = {
    "January, ", "February, ", "March, ",     "April, ",   "May, ",      "June, ",
    "July, ",    "August, ",   "September, ", "October, ", "November, ", "December, ",
};

// Pads 7 to 07 at width 2; a longer number is not cut and a negative one is not padded.
std::string Padded(std::int64_t value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (value >= 0 && digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

}  // namespace

// Whole days are listed, not last digits, so 11, 12 and 13 rightly get "th ".
std::string_view DaySuffix(std::int64_t day) {
  switch (day) {
    case 1:
    case 21:
    case 31:
      return "st ";
    case 2:
    case 22:
      return "nd ";
    case 3:
    case 23:
      return "rd ";
    default:
      return "th ";
  }
}

std::string SizeText(std::int64_t bytes) {
  if (bytes <= 4095) return std::to_string(bytes) + " bytes";
  // The division drops the remainder: 4096 and 5119 both show as 4 Kbytes.
  return std::to_string(bytes / 1024) + " Kbytes";
}

std::string FileDateText(const LocalDate& date) {
  std::string text = Padded(date.day, 2);
  text += DaySuffix(date.day);
  text += MonthName(date.month);
  text += ", ";
  text += Padded(date.year, 4);
  return text;
}

// A day is below 32 and a month below 13, and 416 is 13 * 32, so the parts never overlap and a
// later date is always the larger number. 5 March 2024 gives 5 + 96 + 841984 = 842085.
std::int64_t PackDate(const LocalDate& date) {
  return date.day + 32 * std::int64_t{date.month} + 416 * std::int64_t{date.year};
}

// Undoes PackDate: 842085 holds year 2024 with 101 left, which is month 3 and day 5, so "5th
// March, 2024". Unlike FileDateText, the day is not padded.
std::string FolderDateText(std::int64_t packed) {
  const std::int64_t year = packed / 416;
  const std::int64_t rest = packed - 416 * year;
  const std::int64_t month = rest / 32;
  const std::int64_t day = rest - 32 * month;
  std::string text = std::to_string(day);
  text += DaySuffix(day);
  // Packed 0, the value a walk starts from, has month 0 and so gets no month name.
  if (month >= 1 && month <= 12) text += kFolderMonths[static_cast<std::size_t>(month - 1)];
  text += std::to_string(year);
  return text;
}

std::int64_t NewestPageDate(Tool& tool, JobHost& host, const std::string& folder,
                            std::optional<FileId> id) {
  if (!id) id = IdentityOf(folder);
  // The cache goes by identity, so two spellings of one folder share an entry. Without an identity
  // the folder is walked on each call.
  if (id) {
    auto known = tool.job.FolderDates.dates.find(*id);
    if (known != tool.job.FolderDates.dates.end()) return known->second;
  }
  // NoteNewestDate only ever raises this, so a value left by an earlier walk would win over older
  // pages.
  tool.job.NewestDate = 0;
  {
    FolderStatScope by_folder;
    tool.job.DateWalkFolders = &by_folder;
    WalkFolder(tool, host, folder, Operation::kNewestDate, false);
    // The pointer must be cleared before by_folder goes out of scope.
    tool.job.DateWalkFolders = nullptr;
  }
  if (id) tool.job.FolderDates.dates[*id] = tool.job.NewestDate;
  return tool.job.NewestDate;
}

void NotePageRewritten(Tool& tool, const std::string& path, std::int64_t old_date,
                       std::optional<std::int64_t> date_now) {
  FolderDateCache& cache = tool.job.FolderDates;
  std::map<FileId, std::int64_t>& dates = cache.dates;
  if (dates.empty()) return;
  if (!date_now) {
    std::optional<LocalDate> date = tool.Store().ModificationDate(path, nullptr);
    // An unreadable date counts as 0, so any positive old date drops the cached folder dates
    // below.
    date_now = date ? PackDate(*date) : 0;
  }
  const std::int64_t new_date = *date_now;
  // Every folder above the page holds it in its tree: the walks never enter linked folders.
  for (std::string folder = ParentFolder(path);; folder = ParentFolder(folder)) {
    auto [place, added] = cache.ids.try_emplace(folder);
    // The identity is asked for once per folder path, and a failure is remembered too. An empty
    // path stands for the root.
    if (added) place->second = IdentityOf(folder.empty() ? std::string(1, kSeparator) : folder);
    const std::optional<FileId>& id = place->second;
    if (id) {
      auto known = dates.find(*id);
      if (known != dates.end()) {
        // A page dated in the future may have been the newest; its folder is walked afresh.
        if (old_date > new_date) {
          dates.erase(known);
        } else {
          // A date that did not go back can only raise the maximum, so no new walk is needed.
          known->second = std::max(known->second, new_date);
        }
      }
    }
    // Tested at the end so that the root itself is still handled.
    if (folder.empty()) break;
  }
}

void NoteNewestDate(Tool& tool, JobHost& host, const std::string& path) {
  const std::optional<LocalDate> date =
      tool.Store().ModificationDate(path, tool.job.DateWalkFolders);
  if (!date) {
    host.ReportProblem(path, "cannot read the modification date");
    return;
  }
  tool.job.NewestDate = std::max(tool.job.NewestDate, PackDate(*date));
}

std::string StampTarget(const std::string& page_path, std::string_view argument) {
  // Each end is tested by itself: a quote at one end only is still removed.
  if (!argument.empty() && argument.front() == '"') argument.remove_prefix(1);
  // Emptiness is tested again because an argument of one lone quote is empty by now.
  if (!argument.empty() && argument.back() == '"') argument.remove_suffix(1);
  if (argument == "ThisFile") return page_path;
  std::string target = ParentFolder(page_path);
  target += kSeparator;
  for (char c : argument) target += (c == '/' || c == '\\') ? kSeparator : c;
  return target;
}

std::string StampValue(Tool& tool, JobHost& host, const std::string& page_path,
                       std::string_view name, std::string_view argument, const PathInfo* self,
                       bool* names_page) {
  const std::string target = StampTarget(page_path, argument);
  // Set before any return, so the caller gets it even when the target is not found.
  if (names_page != nullptr) *names_page = target == page_path;
  // The system would read a path only up to a NUL and so find some other file.
  if (target.find('\0') != std::string::npos) return std::string(kTargetNotFound);
  FolderDateCache& cache = tool.job.FolderDates;
  // Only folders are entered in named, so a hit spares the InfoOf call. Size stamps skip it, as a
  // folder has no size to show.
  if (name != kSizeStampName) {
    auto named = cache.named.find(target);
    if (named != cache.named.end()) {
      return FolderDateText(NewestPageDate(tool, host, target, named->second));
    }
  }
  const PathInfo info =
      self != nullptr && target == page_path ? *self : tool.Store().InfoOf(target);
  if (info.kind == PathKind::kMissing) return std::string(kTargetNotFound);
  const bool folder = info.kind == PathKind::kFolder;
  if (folder && name != kSizeStampName) cache.named.emplace(target, info.id);
  if (name == kSizeStampName) {
    // A folder has no length of its own to show.
    if (folder) return std::string(kTargetNotFound);
    return SizeText(info.length);
  }
  if (folder) return FolderDateText(NewestPageDate(tool, host, target, info.id));
  return info.date ? FileDateText(*info.date) : std::string(kTargetNotFound);
}

}  // namespace ts2
