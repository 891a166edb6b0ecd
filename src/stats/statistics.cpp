/*
 * Sorts files into seven kinds by the extension in their path, and turns the collected counts into
 * rows with whole percentages. For each file, AddFileStats passes the extension through
 * KindOfExtension to TallyOf, which picks the two counters in tool.stats to raise. FillStatistics
 * only reads the totals it is given, so it can be run on them repeatedly.
 */
#include "stats/statistics.h"

#include <cmath>
#include <optional>

#include "platform/ascii.h"
#include "platform/file_system.h"
#include "walk/caption.h"

namespace ts2 {
namespace {


// Holds pointers to members, not values: they name two counters and need a StatTotals object to
// act on, so one pair of additions serves every kind.
struct Tally {
  std::int64_t StatTotals::*files;
  std::int64_t StatTotals::*bytes;
};

Tally TallyOf(FileKind kind) {
  switch (kind) {
    case FileKind::kHtml: return {&StatTotals::q_htm, &StatTotals::s_htm};
    case FileKind::kJpeg: return {&StatTotals::q_jpg, &StatTotals::s_jpg};
    case FileKind::kGif: return {&StatTotals::q_gif, &StatTotals::s_gif};
    case FileKind::kPng: return {&StatTotals::q_png, &StatTotals::s_png};
    case FileKind::kZip: return {&StatTotals::q_zip, &StatTotals::s_zip};
    case FileKind::kArc: return {&StatTotals::q_arc, &StatTotals::s_arc};
    case FileKind::kOther: break;
  }
  return {&StatTotals::q_oth, &StatTotals::s_oth};
}

// Rounds half to even, as the shares are defined; the default rounding mode is never changed.
std::int64_t Share(std::int64_t bytes, std::int64_t total) {
  // total must not be 0. A half goes to the even neighbour: 1 of 8 bytes is 12.5 and gives 12, 3
  // of 8 is 37.5 and gives 38.
  double share = (static_cast<double>(bytes) / static_cast<double>(total)) * 100.0;
  return static_cast<std::int64_t>(std::nearbyint(share));
}

}  // namespace

std::string UpperExtension(const std::string& path) {
  // The whole path is searched, so "a.zip/readme" yields "ZIP/README", which matches no kind and
  // counts as other.
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = AsciiUpper(c);
  return ext;
}

FileKind KindOfExtension(std::string_view ext) {
  if (ext == "HTML" || ext == "HTM") return FileKind::kHtml;
  if (ext == "JPEG" || ext == "JPG") return FileKind::kJpeg;
  if (ext == "GIF") return FileKind::kGif;
  if (ext == "PNG") return FileKind::kPng;
  if (ext == "ZIP") return FileKind::kZip;
  if (ext == "ARC") return FileKind::kArc;
  return FileKind::kOther;
}

void AddFileStats(Tool& tool, JobHost& host, const std::string& path) {
  FileKind kind = KindOfExtension(UpperExtension(path));
  // An empty file has a length of 0 and is still counted; without a length neither counter moves,
  // so files and bytes stay in step.
  if (std::optional<std::int64_t> size = tool.Store().FileLength(path)) {
    Tally tally = TallyOf(kind);
    tool.stats.*tally.files += 1;
    tool.stats.*tally.bytes += *size;
  } else {
    host.ReportProblem(path, "cannot read the file's length; not counted");
  }
  host.SetTitle(JobCaption(tool.job));
}

std::array<StatisticsRow, 10> FillStatistics(const StatTotals& totals) {
  const StatTotals& t = totals;
  const std::int64_t total_bytes =
      t.s_jpg + t.s_gif + t.s_png + t.s_zip + t.s_arc + t.s_htm + t.s_oth;

  // The seven kinds in the order in which the largest share is looked for.
  std::array<std::int64_t, 7> bytes = {t.s_jpg, t.s_gif, t.s_png, t.s_zip,
                                       t.s_arc, t.s_htm, t.s_oth};
  std::array<std::int64_t, 7> share{};
  std::int64_t share_total = 100;
  // Dividing 0 by 0 would give NaN, which has no defined conversion to an integer.
  if (total_bytes == 0) {
    // No bytes at all: no share is defined, so every one shows 0, the total's too.
    share_total = 0;
  } else {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      share[i] = Share(bytes[i], total_bytes);
      sum += share[i];
    }
    // Rounded shares can miss 100: three equal kinds give 33 each, 99 in all, so the largest takes
    // the missing 1. Shares of 38, 38 and 25 make 101, and the first drops to 37.
    if (sum != 100) {
      std::size_t largest = 0;
      for (std::size_t i = 1; i < share.size(); ++i) {
        // The strict comparison lets the earliest of equal shares take the correction.
        if (share[i] > share[largest]) largest = i;
      }
      share[largest] += 100 - sum;
    }
  }
  // These indexes must follow the order of bytes above.
  constexpr std::size_t kJpg = 0, kGif = 1, kPng = 2, kZip = 3, kArc = 4, kHtm = 5, kOth = 6;

  // Subtotals add the corrected shares instead of rounding their own, so they agree with the rows
  // they sum up.
  return {{
      {"Ttl_jpg", "jpg", "JPEGs (.jpg/.jpeg):", t.q_jpg, t.s_jpg, share[kJpg], false},
      {"Ttl_gif", "gif", "GIFs (.gif):", t.q_gif, t.s_gif, share[kGif], false},
      {"Ttl_png", "png", "PNGs (.png):", t.q_png, t.s_png, share[kPng], false},
      {"Ttl_gfx", "gfx", "Total Images:", t.q_jpg + t.q_gif + t.q_png, t.s_jpg + t.s_gif + t.s_png,
       share[kJpg] + share[kGif] + share[kPng], true},
      {"Ttl_zip", "zip", "Zips (.zip):", t.q_zip, t.s_zip, share[kZip], false},
      {"Ttl_arc", "arc", "Archives (.arc):", t.q_arc, t.s_arc, share[kArc], false},
      {"Ttl_cmp", "cmp", "Total Compressed:", t.q_zip + t.q_arc, t.s_zip + t.s_arc,
       share[kZip] + share[kArc], true},
      {"Ttl_htm", "htm", "HTML (.html/.htm):", t.q_htm, t.s_htm, share[kHtm], false},
      {"Total_oth", "oth", "Other:", t.q_oth, t.s_oth, share[kOth], false},
      {"Ttl_fls", "fls", "TOTAL FILES:",
       t.q_jpg + t.q_gif + t.q_png + t.q_zip + t.q_arc + t.q_htm + t.q_oth, total_bytes,
       share_total, true},
  }};
}

}  // namespace ts2
