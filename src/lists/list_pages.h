#pragma once

#include <string>
#include <string_view>

#include "walk/job_host.h"
#include "walk/tool.h"

namespace ts2 {

// Returns the template of Prefs.TemFil, or the built-in one when none is set, it cannot be
// read (reported) or it holds no split marker.
std::string LoadListTemplate(Tool& tool, JobHost& host);

// Create the file list or the index page in root and write the template's head.
// Return false if and only if the page could not be created (reported).
bool OpenFileListPage(Tool& tool, JobHost& host, const std::string& list_template,
                      const std::string& root);
bool OpenIndexPage(Tool& tool, JobHost& host, const std::string& list_template,
                   const std::string& root);

// Writes the template's tail and closes the open list page; a failure is reported.
void CloseListPage(Tool& tool, JobHost& host, const std::string& list_template);

// The per-file routine of code 6: one link line of the file list.
void AddFileListEntry(Tool& tool, JobHost& host, const std::string& path);

// Returns the file list's line for page_link (without CR LF): encoded in the HREF, shown as text.
std::string FileListLine(std::string_view line_prefix, std::string_view page_link);

}  // namespace ts2
