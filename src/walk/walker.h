#pragma once

#include <string>

#include "walk/job_host.h"
#include "walk/operation.h"
#include "walk/tool.h"

namespace ts2 {

// Hands every file of folder that the mode lists to DoOperation, then walks each subfolder.
// Each listing is complete before its first name is handed on. A folder that cannot be
// listed is reported. A walk of a counted operation starts afresh from folder (WalkTop).
void WalkFolder(Tool& tool, JobHost& host, const std::string& folder, Operation operation,
                bool all_files);

// Counts the file for a counted operation, then calls the operation's routine from
// tool.job.Operations. For a markup_only operation and a plain-text page it shows the job
// caption instead. For an operation that changes pages the routine is not called for a name of
// a page that the walk changes under another name: a second hard link of a file already handed
// on, or a symbolic link to a page below the walk's top folder that the walk visits itself.
void DoOperation(Tool& tool, JobHost& host, const std::string& path, Operation operation);

// The per-file routine of the counting pass: one more file, shown in the counting caption.
void CountFile(Tool& tool, JobHost& host);

}  // namespace ts2
