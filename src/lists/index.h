#pragma once

#include <string>
#include <string_view>

#include "lists/index_table.h"
#include "walk/job_host.h"
#include "walk/tool.h"

namespace ts2 {

// The per-file routine of code 13: adds the page's anchors, keywords and regions, as the
// index settings choose, in that order, linked to its path below the site root.
void CollectPageIndex(Tool& tool, JobHost& host, const std::string& path);

// Adds the entries of one page's text to table, as CollectPageIndex does after reading it.
void CollectIndexOfText(const Prefs& prefs, IndexTable& table, std::string_view page,
                        std::string_view page_link);

// Writes one line per entry of JobState.Index, in label order, into the open list page.
void WriteIndexEntries(Tool& tool, JobHost& host);

// Returns the index page's line of entry (without CR LF); label and link as collected.
std::string IndexEntryLine(std::string_view line_prefix, const IndexEntry& entry);

}  // namespace ts2
