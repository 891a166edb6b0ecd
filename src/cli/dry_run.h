#pragma once

#include <string>

#include "cli/cli_host.h"
#include "process/process.h"
#include "walk/operation.h"
#include "walk/tool.h"

namespace ts2 {

// What a dry run prints on stdout: every entry in `diff -u` form as it comes, or with stat
// only the `diffstat` lines and summary once all are known.
struct DryRunOutput {
  bool stat = false;
};

// Runs Process for request as a preview and prints it; one line on stderr sums it up.
void DryRunProcess(Tool& tool, CliHost& host, const ProcessRequest& request,
                   const DryRunOutput& output);

// Runs the filename command operation over the site of folder_label as a preview and prints it.
void DryRunRenames(Tool& tool, CliHost& host, const std::string& folder_label,
                   Operation operation, const DryRunOutput& output);

}  // namespace ts2
