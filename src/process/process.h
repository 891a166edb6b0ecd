#pragma once

#include <string>

#include "walk/job_host.h"
#include "walk/tool.h"
#include "walk/walker.h"

namespace ts2 {

// What Process reads from the main window: the folder label, the two texts, the six boxes.
struct ProcessRequest {
  std::string FldrData;
  std::string RepDta;
  std::string RpWDta;
  bool HTMLTags = false;
  bool ALTText = false;
  bool NewLines = false;
  bool DSSChk = false;
  bool ValChk = false;
  bool IdxChk = false;
};

// The per-file routine of every OperationCode.
const OperationTable& Operations();

// Counts the site's pages, then runs every job the request selects, one walk each, in the
// fixed order; the title ends as "Tessarine 2". Returns at once for an empty folder label.
void Process(Tool& tool, JobHost& host, const ProcessRequest& request);

// Counts all files under the site of folder_label, then walks them with code (7, 8, 9 or 12).
void RunAllFilesJob(Tool& tool, JobHost& host, const std::string& folder_label, int code,
                    bool all_files);

// Returns the site root that folder_label names, or an empty text after reporting why there
// is none (no separator, a missing root, the file system's top folder).
std::string SiteRootOf(JobHost& host, const std::string& folder_label);

}  // namespace ts2
