#pragma once

#include <string>

#include "walk/job_host.h"
#include "walk/tool.h"

namespace ts2 {

// Creates the validation-links page in JobState.SiteRoot and writes its head.
// Returns false if and only if the page could not be created (reported).
bool OpenValidationPage(Tool& tool, JobHost& host);

// The per-file routine of code 5: one link line for the page.
void AddValidationLink(Tool& tool, JobHost& host, const std::string& path);

// Writes the closing lines and closes the page; a write failure is reported.
void CloseValidationPage(Tool& tool, JobHost& host);

}  // namespace ts2
