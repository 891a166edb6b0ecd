/*
 * Changes the letter case of file names, for one path or for a whole list in batches. Each path is
 * split into folder and leaf, a case rule is applied to the leaf alone, and only a name that comes
 * out different reaches the store. The list form also records which renames succeeded, by place in
 * the list, so that its caller can tell which links to update.
 */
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
  // The store is handed a folder and a leaf, so an empty parent is given as the top folder.
  if (folder.empty()) folder.push_back(kSeparator);
  if (std::string error = tool.Store().RenameInFolder(folder, name, new_name); !error.empty()) {
    host.ReportProblem(path, error);
  } else {
    ++tool.job.Tally.changed;
  }
}

}  // namespace

std::string LeafName(const std::string& path) {
  std::size_t slash = path.rfind(kSeparator);
  // "/site/A.HTM" has its last separator at 5 and gives "A.HTM"; a path without one is already a
  // leaf.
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
  // "INDEX.HTML" becomes "index.html", then "Index.html". An empty name has no front to change.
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
      // An unchanged name makes RenameFiles skip the file.
      return std::string(name);
  }
}

void RenameFiles(Tool& tool, JobHost& host, const PathList& paths,
                 Operation operation, std::vector<bool>& renamed) {
  // One sync each, and few folders held open; enough that a batch spans several folders,
  // whose renames the store makes on several threads.
  constexpr std::size_t kBatch = 4096;
  // A place stays false both when the name needs no change and when its rename fails.
  renamed.assign(paths.size(), false);
  // Both lists are filled and cleared together, so errors[i] belongs to paths[changed[i]]. If only
  // places 1 and 4 need new names, errors[1] is about paths[4].
  std::vector<PageStore::NameChange> changes;
  std::vector<std::size_t> changed;  // in paths
  auto rename_batch = [&] {
    const std::vector<std::string> errors = tool.Store().RenameEach(changes);
    for (std::size_t i = 0; i < changed.size(); ++i) {
      if (!errors[i].empty()) {
        host.ReportProblem(paths[changed[i]], errors[i]);
      } else {
        ++tool.job.Tally.changed;
        renamed[changed[i]] = true;
      }
    }
    changes.clear();
    changed.clear();
  };
  for (std::size_t at = 0; at < paths.size(); ++at) {
    const std::string path = paths[at];
    // Counted before the name is compared, so pages covers each file looked at and changed only
    // those renamed.
    ++tool.job.FileCount;
    ++tool.job.Tally.pages;
    host.SetTitle(JobCaption(tool.job));
    std::string name = LeafName(path);
    std::string new_name = RenamedName(operation, name);
    if (new_name == name) continue;
    std::string folder = ParentFolder(path);
    if (folder.empty()) folder.push_back(kSeparator);
    changes.push_back({std::move(folder), std::move(name), std::move(new_name)});
    changed.push_back(at);
    if (changes.size() == kBatch) rename_batch();
  }
  // The last batch is seldom full: 5000 changes go as 4096, then 904 here.
  if (!changes.empty()) rename_batch();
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
