#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "walk/job_host.h"
#include "walk/tool.h"

namespace ts2 {

// The per-file routine of code 12: counts the file and its bytes under its kind.
void AddFileStats(Tool& tool, JobHost& host, const std::string& path);

// The kinds that the statistics tell apart.
enum class FileKind { kHtml, kJpeg, kGif, kPng, kZip, kArc, kOther };

// Returns the text after the last "." of path in upper case; empty when path has no ".".
std::string UpperExtension(const std::string& path);

// Returns the kind of a file whose upper-case extension is ext.
FileKind KindOfExtension(std::string_view ext);

// One row of the statistics window.
struct StatisticsRow {
  std::string_view caption_name;  // the caption label's control name, "Ttl_jpg"
  std::string_view kind;          // the value labels' suffix, "jpg": q_jpg, s_jpg, p_jpg
  std::string_view caption;       // "JPEGs (.jpg/.jpeg):"
  std::int64_t files = 0;
  std::int64_t bytes = 0;
  std::int64_t percent = 0;
  bool total = false;  // shown on the button-shadow colour
};

// Returns the ten rows of the statistics window, in their order, from totals.
std::array<StatisticsRow, 10> FillStatistics(const StatTotals& totals);

}  // namespace ts2
