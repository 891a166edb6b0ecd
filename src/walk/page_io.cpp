/*
 * Reads a page into text without its trailing line breaks and writes changed text back through the
 * tool's store. The breaks cut off on reading return as old_ending on writing, where they complete
 * the record of what was read and help to choose the new ending. Failures go to the host; a
 * changed text that was stored counts in the job's tally.
 */
#include "walk/page_io.h"

#include "walk/page_ending.h"

namespace ts2 {

void StripTrailingBreaks(std::string& text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
}

std::string_view WithoutTrailingBreaks(std::string_view bytes) {
  // A text of nothing but breaks gives npos and so an empty view; "a\r\n\r\n" keeps 1 character.
  const std::size_t last = bytes.find_last_not_of("\r\n");
  return bytes.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

std::optional<PageRead> ReadPage(Tool& tool, JobHost& host, const std::string& path,
                                 std::string& text, std::string* ending) {
  PageRead read;
  if (std::string error = tool.Store().ReadPage(path, text, &read, &tool.job.PageReads);
      !error.empty()) {
    host.ReportProblem(path, "cannot read: " + error);
    return std::nullopt;
  }
  const std::size_t kept = WithoutTrailingBreaks(text).size();
  // The breaks have to be copied out before the resize drops them from text.
  if (ending != nullptr) ending->assign(text, kept);
  text.resize(kept);
  return read;
}

bool WritePageIfChanged(Tool& tool, JobHost& host, const std::string& path, const PageRead& read,
                        std::string_view old_text, std::string_view new_text,
                        std::string_view old_ending, PageTimes* times) {
  // An unchanged text is a success without a write, so true does not mean that the page was
  // stored.
  if (new_text == old_text) return true;
  const TextAsRead as_read{read, old_text, old_ending};
  std::string error = tool.Store().ReplacePage(path, new_text, PageEnding(new_text, old_ending),
                                               &as_read, times, nullptr);
  if (error.empty()) tool.job.Tally.NoteChanged(path);
  if (!error.empty()) host.ReportProblem(path, error);
  // Runs after success and failure alike, as the store hands over its problems separately from the
  // error it returns.
  ReportStoreProblems(tool, host);
  return error.empty();
}

void RewritePage(Tool& tool, JobHost& host, const std::string& path, const PageRead& read,
                 std::string_view old_text, std::string_view new_text,
                 std::string_view old_ending, const PageWriteOptions& options, PageTimes* times) {
  if (new_text == old_text && !options.even_if_same) return;
  const TextAsRead as_read{read, old_text, old_ending};
  std::string error = tool.Store().ReplacePage(path, new_text, PageEnding(new_text, old_ending),
                                               &as_read, times, &options);
  if (!error.empty()) {
    host.ReportProblem(path, error);
  } else if (new_text != old_text) {
    // A write forced by even_if_same with equal texts is left out of the tally.
    tool.job.Tally.NoteChanged(path);
  }
  ReportStoreProblems(tool, host);
}

void ReportStoreProblems(Tool& tool, JobHost& host) {
  for (const PageProblem& problem : tool.Store().TakeProblems()) {
    host.ReportProblem(problem.path, problem.what);
  }
}

}  // namespace ts2
