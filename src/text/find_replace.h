#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "walk/job_host.h"
#include "walk/tool.h"

namespace ts2 {

// The per-file routine of code 0: replaces JobState.FindTxt by JobState.ReplTxt in the page.
void FindReplacePage(Tool& tool, JobHost& host, const std::string& path);

}  // namespace ts2
