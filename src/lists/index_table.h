#pragma once

#include <cstdint>
#include <string_view>

#include "walk/job_state.h"

namespace ts2 {

// Empties the table.
void ResetIndex(IndexTable& table);

// Stores the four fields of slot, growing the table to hold it; label and link are copied into
// the table. The order beside the chain is left to the caller (AddIndexEntry keeps it).
void SetIndexEntry(IndexTable& table, std::int64_t slot, std::int64_t prev, std::int64_t next,
                   std::string_view label, std::string_view link);

// Returns the slot of the first entry whose label is greater than label in byte order, or
// table.Count when label belongs at the end (after every equal label).
std::int64_t FindIndexPlace(const IndexTable& table, std::string_view label);

// Adds one entry in label order, after the entries with an equal label; link comes first.
void AddIndexEntry(IndexTable& table, std::string_view link, std::string_view label);

}  // namespace ts2
