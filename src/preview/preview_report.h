#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/preview_store.h"
#include "preview/diff_sink.h"
#include "preview/unified_diff.h"
#include "walk/job_host.h"

namespace ts2 {

// One entry of a preview: a page the command changes, a list page it creates, or a rename.
struct PreviewEntry {
  enum class Kind { kChanged, kCreated, kRenamed };
  Kind kind = Kind::kChanged;
  std::string path;      // relative to the site folder, "/" between folders; a rename's old name
  std::string new_path;  // a rename's new name
  DiffCounts counts;     // lines added and removed (none for a rename)
};

// Where a preview goes, entry by entry, in output order: the pages in the order `diff -r`
// visits them (names compared byte by byte, folder by folder), then the renames in the same
// order. An entry's text (its `diff -u` form, see preview/unified_diff.h) is written to
// EntryText() as it is made; EntryDone follows with what it was. One entry's text is at most a
// page's diff; a sink that keeps every entry's text keeps the whole preview.
class PreviewSink {
 public:
  virtual ~PreviewSink() = default;
  virtual DiffSink& EntryText() = 0;
  virtual void EntryDone(const PreviewEntry& entry) = 0;
};

// What a preview found.
struct PreviewSummary {
  std::int64_t pages_changed = 0;  // pages and list pages that exist and would change
  std::int64_t pages_created = 0;  // list pages that would be created
  std::int64_t renames = 0;
  std::int64_t insertions = 0;
  std::int64_t deletions = 0;
  std::int64_t matches = 0;  // the matches find and replace would replace
};

// Returns path relative to the folder root, "/" between folders, or path itself when it lies
// elsewhere: the name a preview's entry gives a page.
std::string EntryPath(const std::string& root, const std::string& path);

// Makes a changed page's entry as WritePreview writes it, from the page's bytes before and
// after the command; for PreviewStore::MakeEntriesAtFirstChange.
void MakePageEntry(const std::string& site_root, const std::string& path, std::string_view before,
                   std::string_view after, PreviewStore::Entry& entry);

// Hands sink an entry for each file that store saw the command change or make, and for each
// rename, after the command has run through it; site_root is the site's top folder. Each
// changed page is compared with the page on disk, read again one at a time (a page too large
// to hold twice is read in pieces), unless the store kept the entry made as the page changed;
// a page that another program changed since the command first read it is reported to host and
// left out.
PreviewSummary WritePreview(const PreviewStore& store, const std::string& site_root,
                            JobHost& host, PreviewSink& sink);

}  // namespace ts2
