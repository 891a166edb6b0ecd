#include "preview/preview_report.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/descriptor.h"
#include "platform/file_system.h"
#include "preview/large_page_diff.h"

namespace ts2 {
namespace {

// The order in which `diff -r` meets files: folder by folder, names compared byte by byte, a
// folder's files and subfolders mixed.
bool DiffOrderBefore(std::string_view a, std::string_view b) {
  while (true) {
    const std::size_t a_end = std::min(a.find(kSeparator), a.size());
    const std::size_t b_end = std::min(b.find(kSeparator), b.size());
    const int by_name = a.substr(0, a_end).compare(b.substr(0, b_end));
    if (by_name != 0) return by_name < 0;
    if (a_end == a.size() || b_end == b.size()) return a_end == a.size() && b_end != b.size();
    a.remove_prefix(a_end + 1);
    b.remove_prefix(b_end + 1);
  }
}

// A page whose two versions together pass this is compared with its old version read from the
// disk piece by piece: held whole beside the new one, with the tables of their lines, it would
// pass the memory that the command itself needs for the page.
constexpr std::int64_t kLargePage = 32 << 20;

// Writes the entry of a large changed page into entry and sink; returns false, having
// reported why, when it is not shown.
bool WriteLargePage(const PreviewStore& store, const PreviewStore::Made& made,
                    const std::string& path, std::string& after, JobHost& host,
                    PreviewSink& sink, PreviewEntry& entry) {
  Descriptor fd;
  struct stat st {};
  if (std::string error = OpenForReading(made.path, fd, st); !error.empty()) {
    host.ReportProblem(made.path, "cannot read: " + error + "; not shown");
    return false;
  }
  if (made.original && SignatureOfStat(st) != *made.original) {
    host.ReportProblem(made.path, "changed by another program during the preview; not shown");
    return false;
  }
  if (std::string error = store.ReadMade(made, after); !error.empty()) {
    host.ReportProblem(made.path, error + "; not shown");
    return false;
  }
  std::optional<DiffCounts> counts;
  const std::string error = WriteLargePageDiff(
      path, static_cast<std::int64_t>(st.st_size),
      [&](std::int64_t offset, std::int64_t length, std::string& out) {
        return ReadAllAt(fd.Get(), out, offset, length, "the page");
      },
      after, sink.EntryText(), counts);
  after = std::string();
  if (!error.empty()) {
    host.ReportProblem(made.path, "cannot read: " + error + "; its entry is cut short");
    return false;
  }
  if (!counts) return false;
  entry.counts = *counts;
  return true;
}

}  // namespace

std::string EntryPath(const std::string& root, const std::string& path) {
  if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
      path[root.size()] == kSeparator) {
    return path.substr(root.size() + 1);
  }
  return path;
}

void MakePageEntry(const std::string& site_root, const std::string& path, std::string_view before,
                   std::string_view after, PreviewStore::Entry& entry) {
  entry.text.clear();
  StringSink sink(entry.text);
  const DiffCounts counts = WritePageDiff(EntryPath(site_root, path), before, after, sink);
  entry.insertions = counts.insertions;
  entry.deletions = counts.deletions;
  entry.hunks = counts.hunks;
}

PreviewSummary WritePreview(const PreviewStore& store, const std::string& site_root,
                            JobHost& host, PreviewSink& sink) {
  PreviewSummary summary;
  struct Item {
    std::string path;
    const PreviewStore::Made* made;
  };
  std::vector<Item> items;
  for (const PreviewStore::Made& made : store.MadeFiles()) {
    items.push_back({EntryPath(site_root, made.path), &made});
  }
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return DiffOrderBefore(a.path, b.path);
  });
  std::string before;
  std::string after;
  for (const Item& item : items) {
    const PreviewStore::Made& made = *item.made;
    PreviewEntry entry;
    entry.path = item.path;
    if (made.created) {
      // A list page may be long: read a piece at a time.
      entry.kind = PreviewEntry::Kind::kCreated;
      const std::string error = WriteNewPageInPieces(
          item.path, made.length,
          [&](std::int64_t offset, std::int64_t length, std::string& out) {
            return store.ReadMadePart(made, offset, length, out);
          },
          sink.EntryText(), entry.counts);
      if (!error.empty()) {
        host.ReportProblem(made.path, error + "; its entry is cut short");
        continue;
      }
      ++summary.pages_created;
    } else if (made.entry && made.original && SignatureOf(made.path) == made.original) {
      // Made as the page changed, from the bytes the job read: the page, seen to stand as it
      // was, need not be read again. One that changed since is compared below, which says so.
      if (std::string error = store.ReadEntry(made, after); !error.empty()) {
        host.ReportProblem(made.path, error + "; not shown");
        continue;
      }
      if (after.empty()) continue;
      sink.EntryText().Write(after);
      entry.counts = {made.entry->insertions, made.entry->deletions, made.entry->hunks};
      ++summary.pages_changed;
    } else if (made.original && made.length + made.original->size > kLargePage) {
      if (!WriteLargePage(store, made, item.path, after, host, sink, entry)) continue;
      ++summary.pages_changed;
    } else {
      if (std::string error = store.ReadMade(made, after); !error.empty()) {
        host.ReportProblem(made.path, error + "; not shown");
        continue;
      }
      FileSignature now;
      if (std::string error = ReadWholeFile(made.path, before, &now); !error.empty()) {
        host.ReportProblem(made.path, "cannot read: " + error + "; not shown");
        continue;
      }
      if (made.original && now != *made.original) {
        host.ReportProblem(made.path, "changed by another program during the preview; not shown");
        continue;
      }
      if (before == after) continue;
      entry.counts = WritePageDiff(item.path, before, after, sink.EntryText());
      ++summary.pages_changed;
    }
    summary.insertions += entry.counts.insertions;
    summary.deletions += entry.counts.deletions;
    sink.EntryDone(entry);
  }
  before = std::string();
  after = std::string();

  std::vector<PreviewEntry> renames;
  for (const PreviewStore::Rename& rename : store.Renames()) {
    PreviewEntry entry;
    entry.kind = PreviewEntry::Kind::kRenamed;
    entry.path = EntryPath(site_root, JoinPath(rename.folder, rename.from));
    entry.new_path = EntryPath(site_root, JoinPath(rename.folder, rename.to));
    renames.push_back(std::move(entry));
  }
  std::stable_sort(renames.begin(), renames.end(),
                   [](const PreviewEntry& a, const PreviewEntry& b) {
                     return DiffOrderBefore(a.path, b.path);
                   });
  for (const PreviewEntry& entry : renames) {
    WriteRename(entry.path, entry.new_path, sink.EntryText());
    ++summary.renames;
    sink.EntryDone(entry);
  }
  return summary;
}

}  // namespace ts2
