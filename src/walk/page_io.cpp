#include "walk/page_io.h"

#include "platform/file_system.h"
#include "platform/journal_writer.h"
#include "walk/page_ending.h"

namespace ts2 {

void StripTrailingBreaks(std::string& text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
}

bool ReadPage(JobHost& host, const std::string& path, std::string& text, std::string* ending) {
  std::string error = ReadWholeFile(path, text);
  if (!error.empty()) {
    host.ReportProblem(path, "cannot read: " + error);
    return false;
  }
  const std::size_t last = text.find_last_not_of("\r\n");
  const std::size_t kept = last == std::string::npos ? 0 : last + 1;
  if (ending != nullptr) ending->assign(text, kept);
  text.resize(kept);
  return true;
}

void WritePageIfChanged(JobHost& host, const std::string& path, std::string_view old_text,
                        std::string_view new_text, std::string_view old_ending,
                        PageTimes* times) {
  if (new_text == old_text) return;
  std::string error =
      ReplacePageFile(path, new_text, PageEnding(new_text, old_ending), old_text, times);
  if (!error.empty()) host.ReportProblem(path, error);
  ReportJournalProblems(host);
}

void RewritePage(JobHost& host, const std::string& path, std::string_view old_text,
                 std::string_view new_text, std::string_view old_ending,
                 const PageWriteOptions& options, PageTimes* times) {
  if (new_text == old_text && !options.even_if_same) return;
  std::string error = ReplacePageFile(path, new_text, PageEnding(new_text, old_ending),
                                      old_text, times, &options);
  if (!error.empty()) host.ReportProblem(path, error);
  ReportJournalProblems(host);
}

void ReportJournalProblems(JobHost& host) {
  if (JournalWriter* journal = ActiveJournal()) {
    for (const PageProblem& problem : journal->TakeProblems()) {
      host.ReportProblem(problem.path, problem.what);
    }
  }
}

}  // namespace ts2
