#pragma once

#include <string>

#include "walk/job_host.h"
#include "walk/tool.h"

namespace ts2 {

// The per-file routine of codes 4 ("FileSize") and 10 ("FileUpdate").
void UpdatePageStamps(Tool& tool, JobHost& host, const std::string& path, int code);

// The per-file routine of code 101: raises JobState.NewestDate to the page's date.
void NoteNewestDate(Tool& tool, JobHost& host, const std::string& path);

}  // namespace ts2
