#include "walk/walker.h"

#include <algorithm>
#include <new>

#include "platform/file_system.h"
#include "platform/page_names.h"
#include "walk/caption.h"

namespace ts2 {
namespace {

void WalkTree(Tool& tool, JobHost& host, const std::string& folder, Operation operation,
              bool all_files);

// Returns true when path is the name under which the current walk changes its page: false for
// a symbolic link to a page that the walk meets under its own name, and for a hard link of a
// file that the walk met before. A job changes each page once: "a" to "aa" never twice.
bool NameToChange(JobState& job, const std::string& path) {
  const NameInfo name = NameOf(path);
  if (name.symbolic_link) return !LeadsToAPageBelow(path, job.WalkTop);
  if (name.regular_file && name.links > 1) return job.PagesWithLinks.insert(name.id).second;
  return true;
}

}  // namespace

const OperationRow* OperationTable::Find(Operation operation) const {
  for (const OperationRow& row : rows) {
    if (row.operation == operation) return &row;
  }
  return nullptr;
}

void WalkFolder(Tool& tool, JobHost& host, const std::string& folder, Operation operation,
                bool all_files) {
  // The nested walk of a folder's date runs inside a page job's walk and leaves its record alone.
  if (IsCounted(operation)) {
    tool.job.WalkTop = folder;
    tool.job.PagesWithLinks.clear();
  }
  WalkTree(tool, host, folder, operation, all_files);
}

namespace {

void WalkTree(Tool& tool, JobHost& host, const std::string& folder, Operation operation,
              bool all_files) {
  // Listed whole before the first visit: a visitor may rename the file it is given.
  FolderListing listing = ListFolder(folder, all_files ? ListMode::kAllFiles : ListMode::kPages);
  if (!listing.error.empty()) {
    host.ReportProblem(folder, "cannot list the folder: " + listing.error);
    return;
  }
  // Where pages come from the disk, the next few are asked for ahead of the one at hand; only
  // for the walks whose routines read the pages (the others look at names and lengths).
  constexpr std::size_t kAhead = 16;
  const OperationRow* row =
      tool.job.Operations != nullptr ? tool.job.Operations->Find(operation) : nullptr;
  const bool reads_pages = row != nullptr && row->reads_pages;
  // A markup job reads only the first group of a listing of pages, the ".htm" and ".html" ones.
  std::size_t read_end = listing.files.size();
  if (row != nullptr && row->markup_only) {
    read_end = static_cast<std::size_t>(
        std::find_if_not(listing.files.begin(), listing.files.end(),
                         [](const std::string& name) { return IsMarkupPage(name); }) -
        listing.files.begin());
  }
  std::size_t asked = 0;
  for (std::size_t i = 0; i < listing.files.size(); ++i) {
    if (reads_pages && i < read_end && tool.job.PageReads.ReadsWaitForTheDisk() &&
        asked < i + kAhead / 2) {
      asked = std::max(asked, i + 1);
      PrefetchFiles(folder, listing.files, asked, std::min(read_end, i + 1 + kAhead));
      asked = i + 1 + kAhead;
    }
    DoOperation(tool, host, JoinPath(folder, listing.files[i]), operation);
  }
  for (const std::string& name : listing.subfolders) {
    WalkTree(tool, host, JoinPath(folder, name), operation, all_files);
  }
}

}  // namespace

void DoOperation(Tool& tool, JobHost& host, const std::string& path, Operation operation) {
  if (IsCounted(operation)) ++tool.job.FileCount;
  if (operation == Operation::kCount) {
    CountFile(tool, host);
    return;
  }
  if (tool.job.Operations == nullptr) return;
  const OperationRow* row = tool.job.Operations->Find(operation);
  if (row == nullptr || row->routine == nullptr) return;
  if (row->markup_only && !IsMarkupPage(path)) {
    host.SetTitle(JobCaption(tool.job));
    return;
  }
  if (row->changes_pages && !NameToChange(tool.job, path)) return;
  ++tool.job.Tally.pages;
  // A file too large for the memory left is named and passed over; the walk goes on, and the
  // page is written only once its whole new text exists.
  try {
    row->routine(tool, host, path);
  } catch (const std::bad_alloc&) {
    host.ReportProblem(path, "not enough memory for this file; it is left as it was");
  }
}

void CountFile(Tool& tool, JobHost& host) {
  ++tool.job.FileTotal;
  host.SetTitle(CountingCaption(tool.job));
}

}  // namespace ts2
