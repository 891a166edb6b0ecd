#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "preview/preview_report.h"
#include "process/process.h"
#include "walk/job_host.h"
#include "walk/operation.h"
#include "walk/tool.h"

// A command run as a preview: every job as the command itself runs it, each seeing the pages as
// the jobs before it left them, and nothing written.
namespace ts2 {

// Runs the jobs that request selects as Process does, through a PreviewStore, then hands sink
// one entry per file the command would change or create (see WritePreview). Nothing in the
// site changes, and no journal, lock or other file is made; the site's lock is shared while
// the preview runs, so that no command changes the site under it. Problems go to host; the
// title ends as "Tessarine 2". Returns the summary, or nothing, having walked nothing, when the
// folder label names no site, another command holds it, or the preview cannot start.
std::optional<PreviewSummary> PreviewProcess(Tool& tool, JobHost& host,
                                             const ProcessRequest& request, PreviewSink& sink);

// Runs a filename command (operation one of the three renames) as RunAllFilesJob does, through
// a PreviewStore, then hands sink one entry per rename it would make; otherwise as
// PreviewProcess.
std::optional<PreviewSummary> PreviewAllFilesJob(Tool& tool, JobHost& host,
                                                 const std::string& folder_label,
                                                 Operation operation, PreviewSink& sink);

}  // namespace ts2
