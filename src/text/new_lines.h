#pragma once

#include <string>
#include <string_view>

#include "walk/job_host.h"
#include "walk/tool.h"

namespace ts2 {

// The per-file routine of code 3: rewrites every line break as Prefs.NuLine says.
void ConvertNewLines(Tool& tool, JobHost& host, const std::string& path);

}  // namespace ts2
