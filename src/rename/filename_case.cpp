#include "rename/filename_case.h"

#include "platform/ascii.h"
#include "platform/file_system.h"
#include "walk/caption.h"

namespace ts2 {
namespace {

using NewName = std::string (*)(std::string_view name);

void RenameTo(Tool& tool, JobHost& host, const std::string& path, NewName new_name_of) {
  host.SetTitle(JobCaption(tool.job));
  std::string name = LeafName(path);
  std::string new_name = new_name_of(name);
  if (new_name == name) return;
  std::string folder = ParentFolder(path);
  if (folder.empty()) folder.push_back(kSeparator);
  if (std::string error = tool.Store().RenameInFolder(folder, name, new_name); !error.empty()) {
    host.ReportProblem(path, error);
  } else {
    ++tool.job.Tally.changed;
    if (tool.job.Renamed != nullptr) tool.job.Renamed->push_back(path);
  }
}

}  // namespace

std::string LeafName(const std::string& path) {
  std::size_t slash = path.rfind(kSeparator);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string UpperName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

std::string LowerName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string ProperName(std::string_view name) {
  std::string out = LowerName(name);
  if (!out.empty()) out.front() = AsciiUpper(out.front());
  return out;
}

std::string RenamedName(Operation operation, std::string_view name) {
  switch (operation) {
    case Operation::kUpperName:
      return UpperName(name);
    case Operation::kLowerName:
      return LowerName(name);
    case Operation::kProperName:
      return ProperName(name);
    default:
      return std::string(name);
  }
}

void UpperFilename(Tool& tool, JobHost& host, const std::string& path) {
  RenameTo(tool, host, path, UpperName);
}

void LowerFilename(Tool& tool, JobHost& host, const std::string& path) {
  RenameTo(tool, host, path, LowerName);
}

void ProperFilename(Tool& tool, JobHost& host, const std::string& path) {
  RenameTo(tool, host, path, ProperName);
}

}  // namespace ts2
