/*
 * Keeps one output page open in the job state and writes lines to it. OpenListFile has to succeed
 * before WriteListLine has an effect, and CloseListFile ends the page and reports a failed write.
 * With no page open, the last two do nothing.
 */
#include "lists/list_file.h"

#include <memory>

#include "platform/file_system.h"

namespace ts2 {

std::string ListPageNameRefusal(std::string_view name) {
  // "/" counts on every system, so a name saved on one system means the same on another.
  if (name.find_first_of(std::string{'/', kSeparator}) != std::string_view::npos) {
    return "the list page name holds a path separator; page not written";
  }
  if (name.find('\0') != std::string_view::npos) {
    return "the list page name holds a NUL; page not written";
  }
  // Two dots are refused anywhere in the name, so "a..b" is turned down too.
  if (name.find("..") != std::string_view::npos) {
    return "the list page name holds \"..\"; page not written";
  }
  return {};
}

bool OpenListFile(Tool& tool, JobHost& host, const std::string& root, const std::string& name,
                  std::string_view field) {
  tool.job.RootLen = static_cast<std::int64_t>(root.size());
  // Dropped before the name is checked, so after a refusal no earlier page is left to receive the
  // new lines.
  tool.job.ListFileNo.reset();
  if (std::string refusal = ListPageNameRefusal(name); !refusal.empty()) {
    host.ReportProblem(field, refusal);
    return false;
  }
  std::string path = JoinPath(root, name + ".html");
  auto file = std::make_unique<OutputFile>();
  if (std::string error = file->Open(tool.Store(), path); !error.empty()) {
    host.ReportProblem(path, error);
    return false;
  }
  // Stored only once it is open, so a non-null ListFileNo means a page that can be written.
  tool.job.ListFileNo = std::move(file);
  return true;
}

void WriteListLine(Tool& tool, std::string_view text) {
  if (!tool.job.ListFileNo) return;
  tool.job.ListFileNo->Write(text);
  tool.job.ListFileNo->Write("\r\n");
}

void CloseListFile(Tool& tool, JobHost& host) {
  if (!tool.job.ListFileNo) return;
  // Taken out of the job first: lines written after this are dropped, and the file object is
  // destroyed on return.
  std::unique_ptr<OutputFile> file = std::move(tool.job.ListFileNo);
  if (std::string error = file->Close(); !error.empty()) host.ReportProblem(file->Target(), error);
}

}  // namespace ts2
