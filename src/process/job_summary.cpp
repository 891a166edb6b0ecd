#include "process/job_summary.h"

namespace ts2 {
namespace {

// "1 page", "340 pages".
std::string Count(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// "3 of 340 pages".
std::string OfPages(std::int64_t part, std::int64_t whole, std::string_view noun_one,
                    std::string_view noun_many) {
  return std::to_string(part) + " of " + Count(whole, noun_one, noun_many);
}

}  // namespace

std::string PagesChangedLine(std::string_view job, const JobTally& tally) {
  return std::string(job) + ": " + OfPages(tally.changed, tally.pages, "page", "pages") +
         " changed";
}

std::string FindReplaceLine(const JobTally& tally, std::string_view typed, bool other_is_utf8) {
  std::string line = "find and replace: ";
  if (tally.matches == 0) {
    line += "no match in " + Count(tally.pages, "page", "pages");
  } else {
    line += OfPages(tally.changed, tally.pages, "page", "pages") + " changed, " +
            Count(tally.matches, "match", "matches");
  }
  if (tally.other_pages == 0) return line;
  const std::string_view typed_as = other_is_utf8 ? "Latin-1" : "UTF-8";
  const std::string_view other = other_is_utf8 ? "UTF-8" : "Latin-1";
  const std::string quoted = "\"" + std::string(typed) + "\"";
  if (tally.matches == 0) {
    // The likely reason for no match at all: the text was typed in the other encoding.
    line += "; the pages look " + std::string(other) + ": " + quoted + ", typed as " +
            std::string(typed_as) + ", matches " + Count(tally.other_pages, "page", "pages") +
            " as " + std::string(other);
  } else {
    // Pages in the other encoding are left as they are: say how many.
    line += "; " + quoted + " as " + std::string(other) + " is in " +
            Count(tally.other_pages, "more page", "more pages") + ", not changed";
  }
  return line;
}

std::string RenamedLine(std::string_view job, const JobTally& tally) {
  return std::string(job) + ": " + OfPages(tally.changed, tally.pages, "file", "files") +
         " renamed";
}

std::string ListPageLine(std::string_view job, std::string_view file, bool written,
                         std::int64_t pages, std::int64_t entries) {
  std::string line = std::string(job) + ": " + std::string(file);
  // Whether its last write went well is a problem of its own when it did not.
  if (!written) return line + " not written";
  if (entries >= 0) return line + " holds " + Count(entries, "entry", "entries");
  // A list page is made before its walk, which lists it too.
  return line + " lists " + Count(pages, "page", "pages");
}

}  // namespace ts2
