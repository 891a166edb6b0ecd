#pragma once

#include <optional>
#include <string>
#include <vector>

#include "links/link_check.h"
#include "platform/descriptor.h"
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

// Every operation: its per-file routine, caption, command and what its walks do.
const OperationTable& Operations();

// Counts the site's pages, then runs every job the request selects, one walk each, in the
// fixed order; the title ends as "Tessarine 2". Returns at once for an empty folder label.
void Process(Tool& tool, JobHost& host, const ProcessRequest& request);

// Counts the pages of the site tool.job.SiteRoot, then runs every job the request selects as
// Process does, through the store that tool has now; the caller has locked the site. Returns
// the matches that find and replace replaced.
std::int64_t RunProcessJobs(Tool& tool, JobHost& host, const ProcessRequest& request);

// Counts the files of the site tool.job.SiteRoot, then walks them with operation, as
// RunAllFilesJob does, through the store that tool has now.
void RunAllFilesWalks(Tool& tool, JobHost& host, Operation operation, bool all_files);

// Counts all files under the site of folder_label, then walks them with operation (one of the
// three renames, or the statistics). Returns false, having walked nothing, when folder_label
// names no site.
bool RunAllFilesJob(Tool& tool, JobHost& host, const std::string& folder_label,
                    Operation operation, bool all_files);

// Counts the site's pages, then checks the local links of every .htm and .html page (code 14);
// the title ends as "Tessarine 2". Returns the broken links in walk order, or nothing, having
// walked nothing, when folder_label names no site.
std::optional<std::vector<BrokenLink>> CheckSiteLinks(Tool& tool, JobHost& host,
                                                      const std::string& folder_label,
                                                      const LinkCheckOptions& options);

// The site folder that a folder label names, or why it names none.
struct SiteRoot {
  std::string root;  // empty when there is none
  std::string problem_path;
  std::string problem;
};

// Returns the site root of folder_label: the folder of the page it names, the folder itself
// when it names a folder, or the folder FOLDER of "FOLDER/."; an empty root, with the reason,
// when folder_label has no separator, names nothing that exists, or leads to the file system's
// top folder.
SiteRoot ResolveSiteRoot(const std::string& folder_label);

// Returns ResolveSiteRoot's root, after reporting its problem when there is no root.
std::string SiteRootOf(JobHost& host, const std::string& folder_label);

// Takes the lock of the site whose top folder is root for one command that changes it, held
// while lock stays open. Returns false, having reported why, when the command must not run:
// another command, from either front end, is running on the site.
bool LockSiteForCommand(JobHost& host, const std::string& root, Descriptor& lock);

}  // namespace ts2
