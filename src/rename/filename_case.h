#pragma once

#include <string>

#include "walk/job_host.h"
#include "walk/tool.h"

namespace ts2 {

// The per-file routines of codes 7, 8 and 9: rename the file to UPPER, lower or Proper case.
void UpperFilename(Tool& tool, JobHost& host, const std::string& path);
void LowerFilename(Tool& tool, JobHost& host, const std::string& path);
void ProperFilename(Tool& tool, JobHost& host, const std::string& path);

}  // namespace ts2
