#include "walk/walker.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <utility>

#include "platform/file_system.h"
#include "platform/folder_listers.h"
#include "platform/page_readers.h"
#include "platform/page_names.h"
#include "walk/caption.h"

namespace ts2 {
namespace {

// The largest page buffer kept for the next page.
constexpr std::size_t kKeptPageBuffer = std::size_t{8} << 20;

// The helpers of a walk that lists and reads ahead: readers for a walk that reads pages,
// listers for the counting pass. Either may be missing.
struct Ahead {
  PageReaders* readers = nullptr;
  FolderListers* listers = nullptr;
};

void WalkTree(Tool& tool, JobHost& host, const std::string& folder, Operation operation,
              bool all_files, Ahead ahead, const std::string& after);

// A page buffer larger than this is let go after the page's turn.
constexpr std::size_t kLargestKeptBuffer = std::size_t{8} << 20;

// Returns true when path is the name under which the current walk changes its page: false for
// a symbolic link to a page that the walk meets under its own name, and for a hard link of a
// file that the walk met before. A job changes each page once: "a" to "aa" never twice.
bool NameToChange(JobState& job, const std::string& path) {
  struct stat seen {};
  const NameInfo name = NameOf(path, &seen);
  // The page's one look at its turn: the store checks a page read ahead against it.
  if (name.regular_file) job.PageReads.NoteStatus(path, seen);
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

namespace {

// The pages of a listing that the walk's routine reads: none for a routine that looks only at
// names and lengths; for a markup job only the first group of a listing of pages, the ".htm"
// and ".html" ones.
std::size_t PagesToRead(const OperationRow* row, const FolderListing& listing) {
  if (row == nullptr || !row->reads_pages) return 0;
  if (!row->markup_only) return listing.files.size();
  return static_cast<std::size_t>(
      std::find_if_not(listing.files.begin(), listing.files.end(),
                       [](const std::string& name) { return IsMarkupPage(name); }) -
      listing.files.begin());
}

}  // namespace

void WalkFolder(Tool& tool, JobHost& host, const std::string& folder, Operation operation,
                bool all_files) {
  // The nested walk of a folder's date runs inside a page job's walk and leaves its record
  // alone; it lists and reads nothing ahead either.
  if (!IsCounted(operation)) {
    WalkTree(tool, host, folder, operation, all_files, {}, {});
    return;
  }
  tool.job.WalkTop = folder;
  tool.job.PagesWithLinks.clear();
  const OperationRow* row =
      tool.job.Operations != nullptr ? tool.job.Operations->Find(operation) : nullptr;
  // Only a walk whose routine reads the pages gets readers: listing folders ahead alone costs
  // a walk of names and lengths more than it saves (bench/run count, validation, index).
  const bool reads_pages = row != nullptr && row->reads_pages;
  // A routine that reads only the markup pages of the files it is handed gets only those read
  // ahead: the rest would be read in vain (a site's pictures, for the link walks).
  PageReaders::ReadsName reads;
  if (row != nullptr && row->reads_markup) {
    reads = [](std::string_view name) { return IsMarkupPage(name); };
  }
  PageReaders readers(reads_pages ? ReaderCount() : 0,
                      all_files ? ListMode::kAllFiles : ListMode::kPages,
                      [row](const FolderListing& listing) { return PagesToRead(row, listing); },
                      PageReaders::Limits{}, LongSettled,
                      reads_pages && row->survey != nullptr ? row->survey(tool) : nullptr,
                      std::move(reads));
  // The counting pass reads no page, but lists every folder: many are listed at once, ahead of
  // it.
  const int listers = operation == Operation::kCount ? ReaderCount() : 0;
  FolderListers folder_listers(listers, all_files ? ListMode::kAllFiles : ListMode::kPages,
                               LongSettled);
  WalkTree(tool, host, folder, operation, all_files,
           {&readers, listers > 0 ? &folder_listers : nullptr}, {});
}

namespace {

// True when a listing of folder made ahead still holds: a name added, removed or renamed in the
// folder since moves its times.
bool StillHolds(const std::optional<FolderListing>& made, const std::string& folder) {
  return made && SignatureOf(folder) == made->signature;
}

// Returns the folder's listing made ahead by readers or listers when it still holds, else lists
// it now; the pages to read of a listing made now are asked for, or its subfolders listed ahead.
FolderListing ListingOf(const std::string& folder, ListMode mode, Ahead ahead,
                        const OperationRow* row) {
  if (ahead.listers != nullptr) {
    if (std::optional<FolderListing> made = ahead.listers->Take(folder); StillHolds(made, folder)) {
      return std::move(*made);
    }
    FolderListing listing = ListFolder(folder, mode);
    if (listing.error.empty()) ahead.listers->Listed(folder, listing);
    return listing;
  }
  PageReaders* readers = ahead.readers;
  if (readers != nullptr) {
    if (std::optional<FolderListing> made = readers->TakeListing(folder);
        StillHolds(made, folder)) {
      return std::move(*made);
    }
  }
  FolderListing listing = ListFolder(folder, mode);
  if (readers != nullptr && listing.error.empty()) {
    if (LongSettled(listing.signature)) readers->FolderSettled();
    readers->Add(folder, listing.files, PagesToRead(row, listing));
  }
  return listing;
}

void WalkTree(Tool& tool, JobHost& host, const std::string& folder, Operation operation,
              bool all_files, Ahead ahead, const std::string& after) {
  const OperationRow* row =
      tool.job.Operations != nullptr ? tool.job.Operations->Find(operation) : nullptr;
  // Listed whole before the first visit: a visitor may rename the file it is given.
  FolderListing listing = ListingOf(folder, all_files ? ListMode::kAllFiles : ListMode::kPages,
                                    ahead, row);
  PageReaders* const readers = ahead.readers;
  if (!listing.error.empty()) {
    host.ReportProblem(folder, "cannot list the folder: " + listing.error);
    return;
  }
  // A store that writes nothing has list pages that the disk does not show yet.
  tool.Store().AddFilesMade(folder, all_files, listing.files);
  // The folder the walk lists next is listed ahead, and its pages read after this one's.
  if (readers != nullptr) {
    const std::string next =
        listing.subfolders.empty() ? after : JoinPath(folder, listing.subfolders.front());
    if (!next.empty()) readers->ListAhead(next);
  }
  const std::size_t read_end = readers != nullptr ? PagesToRead(row, listing) : 0;
  PageAhead done_with;
  for (std::size_t i = 0; i < listing.files.size(); ++i) {
    const std::string path = JoinPath(folder, listing.files[i]);
    if (i >= read_end || (row->reads_markup && !IsMarkupPage(listing.files[i]))) {
      DoOperation(tool, host, path, operation);
      continue;
    }
    if (std::optional<PageAhead> page = readers->Take(path, std::move(done_with))) {
      tool.job.PageReads.Offer(std::move(*page));
    }
    DoOperation(tool, host, path, operation);
    done_with = tool.job.PageReads.Withdraw();
    // The buffer that a large page left is given back now, not held for the rest of the walk.
    if (tool.job.PageBuffer.capacity() > kLargestKeptBuffer) {
      std::string().swap(tool.job.PageBuffer);
    }
  }
  for (std::size_t i = 0; i < listing.subfolders.size(); ++i) {
    const std::string next = i + 1 < listing.subfolders.size()
                                 ? JoinPath(folder, listing.subfolders[i + 1])
                                 : after;
    WalkTree(tool, host, JoinPath(folder, listing.subfolders[i]), operation, all_files, ahead,
             next);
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
  // The page buffer is kept from page to page, but not at the size of an unusually large
  // page: held on, it would stand beside every copy that a later walk makes of that page.
  if (tool.job.PageBuffer.capacity() > kKeptPageBuffer) std::string().swap(tool.job.PageBuffer);
}

void CountFile(Tool& tool, JobHost& host) {
  ++tool.job.FileTotal;
  host.SetTitle(CountingCaption(tool.job));
}

}  // namespace ts2
