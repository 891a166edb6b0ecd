#pragma once

#include <cstdint>
#include <string>

#include "walk/job_state.h"

namespace ts2 {

inline constexpr const char* kIdleTitle = "Tessarine 2";

// Returns value in decimal with one leading space when it is not negative.
std::string SignedNumber(std::int64_t value);

// Returns the counting form: prefix + "(" + total + " )".
std::string CountingCaption(const JobState& job);

// Returns the job form: prefix + " (" + count + " /" + total + " )".
std::string JobCaption(const JobState& job);

// Returns the folder that holds path: path without its last component and the separator
// before it; the top folder's own files give "" (the root is then the top folder itself).
std::string ParentFolder(const std::string& path);

}  // namespace ts2
