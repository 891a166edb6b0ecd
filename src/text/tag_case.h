#pragma once

#include <string>

#include "walk/job_host.h"
#include "walk/tool.h"

namespace ts2 {

// The per-file routine of code 1: gives the page's tags the case of Prefs.TagCase.
void ConvertTagCase(Tool& tool, JobHost& host, const std::string& path);

}  // namespace ts2
