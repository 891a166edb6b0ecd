#include "walk/walker.h"

#include <algorithm>
#include <new>

#include "platform/file_system.h"
#include "walk/caption.h"

namespace ts2 {

PerFileRoutine OperationTable::Find(int code) const {
  if (code >= 0 && code < static_cast<int>(counted.size())) {
    return counted[static_cast<std::size_t>(code)];
  }
  return code == kNewestDateCode ? newest_date : nullptr;
}

void WalkFolder(Tool& tool, JobHost& host, const std::string& folder, int code, bool all_files) {
  // Listed whole before the first visit: a visitor may rename the file it is given. The
  // counting pass opens every run, so it also clears what an interrupted earlier run left.
  FolderListing listing = ListFolder(folder, all_files ? ListMode::kAllFiles : ListMode::kPages,
                                     code == kCountCode);
  if (!listing.error.empty()) {
    host.ReportProblem(folder, "cannot list the folder: " + listing.error);
    return;
  }
  // Where pages come from the disk, the next few are asked for ahead of the one at hand; only
  // for the walks whose routines read the pages (the others look at names and lengths).
  constexpr std::size_t kAhead = 16;
  const OperationTable* table = tool.job.Operations;
  const bool reads_pages = table != nullptr && code >= 0 &&
                           code < static_cast<int>(table->reads_pages.size()) &&
                           table->reads_pages[static_cast<std::size_t>(code)];
  std::size_t asked = 0;
  for (std::size_t i = 0; i < listing.files.size(); ++i) {
    if (reads_pages && ReadsWaitForTheDisk() && asked < i + kAhead / 2) {
      asked = std::max(asked, i + 1);
      PrefetchFiles(folder, listing.files, asked, i + 1 + kAhead);
      asked = i + 1 + kAhead;
    }
    DoOperation(tool, host, JoinPath(folder, listing.files[i]), code);
  }
  for (const std::string& name : listing.subfolders) {
    WalkFolder(tool, host, JoinPath(folder, name), code, all_files);
  }
}

void DoOperation(Tool& tool, JobHost& host, const std::string& path, int code) {
  if (code < 100) ++tool.job.FileCount;
  if (code == kCountCode) {
    CountFile(tool, host);
    return;
  }
  if (tool.job.Operations == nullptr) return;
  PerFileRoutine routine = tool.job.Operations->Find(code);
  if (routine == nullptr) return;
  // A file too large for the memory left is named and passed over; the walk goes on, and the
  // page is written only once its whole new text exists.
  try {
    routine(tool, host, path);
  } catch (const std::bad_alloc&) {
    host.ReportProblem(path, "not enough memory for this file; it is left as it was");
  }
}

void CountFile(Tool& tool, JobHost& host) {
  ++tool.job.FileTotal;
  host.SetTitle(CountingCaption(tool.job));
}

}  // namespace ts2
