#pragma once

#include <string>

#include "walk/job_host.h"
#include "walk/tool.h"

namespace ts2 {

// Empties the table.
void ResetIndex(IndexTable& table);

// The per-file routine of code 13: adds the page's anchors, keywords and regions.
void CollectPageIndex(Tool& tool, JobHost& host, const std::string& path);

// Writes one line per entry of JobState.Index, in label order, into the open list page.
void WriteIndexEntries(Tool& tool, JobHost& host);

}  // namespace ts2
