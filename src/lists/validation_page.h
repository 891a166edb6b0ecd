#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "settings/prefs.h"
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

// Returns date as "05 January, 2001", the month named by the locale.
std::string ValidationDate(const LocalDate& date);

// Returns the link line of site_path (without CR LF): in the validator's query, doubly
// encoded, and shown as text.
std::string ValidationLine(const Prefs& prefs, std::string_view site_path,
                           std::string_view date_text);

}  // namespace ts2
