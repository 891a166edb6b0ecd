#pragma once

#include <string>

#include "walk/job_host.h"
#include "walk/tool.h"

namespace ts2 {

// The per-file routine of code 2: gives every IMG tag of the page an ALT attribute.
void CheckAltText(Tool& tool, JobHost& host, const std::string& path);

}  // namespace ts2
