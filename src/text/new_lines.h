#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "walk/job_host.h"
#include "walk/tool.h"

namespace ts2 {

// Line breaks and new line formats share these numbers; kNoBreak is not a format.
enum BreakCode : int { kNoBreak = -1, kLoneCr = 0, kLoneLf = 1, kCrLf = 2, kLfCr = 3 };

// Returns the kind of line break that begins at the 1-based position of text: 0 lone CR,
// 1 lone LF, 2 CR LF, 3 LF CR, -1 none (also for a position outside the text).
int BreakKind(std::string_view text, std::int64_t position);

// Returns page with every line break, of any of the four kinds, written as the sequence of
// format (0 CR, 1 LF, 2 CR LF, 3 LF CR); any other format leaves page unchanged.
std::string ConvertBreaks(std::string_view page, int format);

// The per-file routine of code 3: rewrites every line break as Prefs.NuLine says.
void ConvertNewLines(Tool& tool, JobHost& host, const std::string& path);

}  // namespace ts2
