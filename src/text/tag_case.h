#pragma once

#include <string>
#include <string_view>

#include "walk/job_host.h"
#include "walk/tool.h"

namespace ts2 {

// Returns page with the letters of its tag names and attribute names shifted to target_case
// (1 upper, 2 lower; any other value changes nothing); with name_only only tag names change.
// Attribute values, text, comments' own text, CDATA sections and the content of script,
// style, title and textarea elements never change, nor does the page's last character.
std::string ConvertTags(std::string_view page, int target_case, bool name_only);

// Returns the target case of a Prefs.TagCase text: 1 for "Upper", 2 for "Lower", else 0.
int TagTargetCase(std::string_view tag_case);

// The per-file routine of code 1: gives the page's tags the case of Prefs.TagCase.
void ConvertTagCase(Tool& tool, JobHost& host, const std::string& path);

}  // namespace ts2
