#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "preview/diff_sink.h"
#include "preview/unified_diff.h"

namespace ts2 {

// Writes what WritePageDiff writes for a page too large to hold twice: the new version whole
// in memory, the old one, old_length bytes, read piece by piece through read_old, twice. Beside
// the new version it keeps a few bytes per compared line of both (a line's class, its marks)
// and a slot and an offset per distinct line of the new version's middle, never the old
// version's text nor a table of its lines.
//
// The old version's lines are classed by the new version's alone: a line that no line of the
// new version equals is left out as changed whatever the lines it equals, and the matching
// then never compares it, so one class for all of them comes out as its own classes would.
//
// counts is set when the texts differ (nothing is written when they are equal). Returns an
// empty text on success, else what a read failed with: the entry is then cut short. piece is
// the most that one read asks for.
std::string WriteLargePageDiff(std::string_view path, std::int64_t old_length,
                               const TextPieceReader& read_old, std::string_view new_text,
                               DiffSink& sink, std::optional<DiffCounts>& counts,
                               std::int64_t piece = 1 << 20);

}  // namespace ts2
