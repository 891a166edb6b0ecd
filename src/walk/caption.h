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

}  // namespace ts2
