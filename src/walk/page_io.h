#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "walk/job_host.h"

namespace ts2 {

// Reads the page at path into text without its trailing CR and LF characters, which go to
// *ending when it is given. Returns false if and only if the page could not be read whole;
// that is reported.
bool ReadPage(JobHost& host, const std::string& path, std::string& text,
              std::string* ending = nullptr);

// Strips every trailing CR and LF from text.
void StripTrailingBreaks(std::string& text);

// Rewrites the page as new_text followed by PageEnding(new_text, old_ending) when new_text
// differs from old_text; an unchanged page is not touched. old_ending is the ending ReadPage
// took from the page. A failure is reported and leaves the page as it was. times, when given,
// is filled as ReplacePageFile fills it.
void WritePageIfChanged(JobHost& host, const std::string& path, std::string_view old_text,
                        std::string_view new_text, std::string_view old_ending,
                        PageTimes* times = nullptr);

// Rewrites the page as WritePageIfChanged does, as options ask (ReplacePageFile), even when
// new_text is old_text if they ask so. A failure is reported and leaves the page as it was.
void RewritePage(JobHost& host, const std::string& path, std::string_view old_text,
                 std::string_view new_text, std::string_view old_ending,
                 const PageWriteOptions& options, PageTimes* times);

// Reports what the running command's journal met while writing pages queued earlier.
void ReportJournalProblems(JobHost& host);

}  // namespace ts2
