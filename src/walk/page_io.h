#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/page_store.h"
#include "walk/job_host.h"
#include "walk/tool.h"

namespace ts2 {

// Reads the page at path through the command's store into text without its trailing CR and LF
// characters, which go to *ending when it is given. Returns what the read saw, to be handed
// back to the write that follows; nothing if and only if the page could not be read whole,
// which is reported.
std::optional<PageRead> ReadPage(Tool& tool, JobHost& host, const std::string& path,
                                 std::string& text, std::string* ending = nullptr);

// Strips every trailing CR and LF from text.
void StripTrailingBreaks(std::string& text);

// Returns bytes without their trailing CR and LF characters: the text ReadPage gives of them.
std::string_view WithoutTrailingBreaks(std::string_view bytes);

// Rewrites the page as new_text followed by PageEnding(new_text, old_ending) when new_text
// differs from old_text; an unchanged page is not touched. old_text and old_ending are the
// text and the ending ReadPage gave, with read, what it returned; a PageRead{} stands for a
// text that no read gave. A failure is reported and leaves the page as it was. times, when
// given, is filled as PageStore::ReplacePage fills it. Returns false if and only if the store
// refused the new text.
bool WritePageIfChanged(Tool& tool, JobHost& host, const std::string& path, const PageRead& read,
                        std::string_view old_text, std::string_view new_text,
                        std::string_view old_ending, PageTimes* times = nullptr);

// Rewrites the page as WritePageIfChanged does, as options ask, even when new_text is old_text
// if they ask so. A failure is reported and leaves the page as it was.
void RewritePage(Tool& tool, JobHost& host, const std::string& path, const PageRead& read,
                 std::string_view old_text, std::string_view new_text,
                 std::string_view old_ending, const PageWriteOptions& options, PageTimes* times);

// Reports what the command's store met while writing pages that waited.
void ReportStoreProblems(Tool& tool, JobHost& host);

}  // namespace ts2
