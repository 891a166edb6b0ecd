#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "stamps/stamp_values.h"
#include "walk/job_host.h"
#include "walk/operation.h"
#include "walk/tool.h"

namespace ts2 {

// Gives the text that a stamp with this argument must show.
using StampValueSource = std::function<std::string(std::string_view argument)>;

// The per-file routine of codes 4 ("FileSize") and 10 ("FileUpdate").
void UpdatePageStamps(Tool& tool, JobHost& host, const std::string& path, Operation operation);

// Returns the stamp name of an operation: "FileSize" for the size stamps, "FileUpdate" for the
// date stamps, else "".
std::string_view StampNameOf(Operation operation);

// Returns true if and only if the pair whose opening marker ends with the " -->" at 0-based
// position e and whose closing marker starts at k (npos = not found) fences a region of 0 to 26
// characters; a closing marker before that " -->" fails.
bool StampPairFits(std::size_t e, std::size_t k);

// Returns the region of a pair that fits: the k - e - 4 characters that begin at e + 4.
std::string_view StampRegionText(std::string_view text, std::size_t e, std::size_t k);

// Returns text with the region of every fitting pair of stamp name that differs from what value
// gives for its argument replaced by that value, markers and all other text kept byte for byte.
std::string ReplaceStamps(std::string_view text, std::string_view name,
                          const StampValueSource& value);

}  // namespace ts2
