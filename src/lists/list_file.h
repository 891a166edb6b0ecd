#pragma once

#include <string>
#include <string_view>

#include "walk/job_host.h"
#include "walk/tool.h"

// The one list page open at a time, held in JobState.ListFileNo; shared by the three pages.
namespace ts2 {

// Returns why name (without ".html") may not name a list page, or an empty text: a list page
// is only ever written into the site's top folder.
std::string ListPageNameRefusal(std::string_view name);

// Creates root + "/" + name + ".html" as the open list page and sets JobState.RootLen.
// Returns false if and only if it is refused or cannot be created (reported; field names the
// setting that gave the name).
bool OpenListFile(Tool& tool, JobHost& host, const std::string& root, const std::string& name,
                  std::string_view field);

// Writes text and CR LF to the open list page, if one is open.
void WriteListLine(Tool& tool, std::string_view text);

// Closes the open list page; the first write failure is reported.
void CloseListFile(Tool& tool, JobHost& host);

}  // namespace ts2
