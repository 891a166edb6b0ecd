#include "links/site_files.h"

#include <algorithm>
#include <vector>

#include "platform/folder_entries.h"

namespace ts2 {
namespace {

std::string UpperAscii(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return upper;
}

}  // namespace

struct SiteFiles::Folder {
  std::unordered_map<std::string, PathKind> exact;
  // By the name with its letters upper-cased: the first entry of that name in listing order,
  // so that the same spelling is named on every run.
  std::unordered_map<std::string, FolderEntry> folded;
  std::string path;  // full
  std::string error;
};

SiteFiles::SiteFiles(std::string root) : root_(std::move(root)) {}

SiteFiles::SiteFiles(std::string root, bool keep_lookups)
    : root_(std::move(root)), keep_lookups_(keep_lookups) {}

SiteFiles::~SiteFiles() = default;

const SiteFiles::Folder& SiteFiles::FolderAt(const std::string& path) {
  auto found = folders_.find(path);
  if (found != folders_.end()) return *found->second;
  auto folder = std::make_unique<Folder>();
  folder->path = path.empty() ? root_ : JoinPath(root_, path);
  FolderEntries listing = ListFolderEntries(folder->path);
  folder->error = std::move(listing.error);
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return ListingBefore(a.name, b.name); });
  folder->exact.reserve(listing.entries.size());
  for (FolderEntry& entry : listing.entries) {
    folder->exact.emplace(entry.name, entry.kind);
    folder->folded.emplace(UpperAscii(entry.name), std::move(entry));
  }
  return *folders_.emplace(path, std::move(folder)).first->second;
}

const FileLookup& SiteFiles::Find(std::string_view path, bool names_folder) {
  if (!keep_lookups_) {
    last_ = LookUp(path, names_folder);
    return last_;
  }
  key_.assign(path);
  if (names_folder) key_ += '/';
  auto found = lookups_.find(key_);
  if (found != lookups_.end()) return found->second;
  FileLookup lookup = LookUp(path, names_folder);
  return lookups_.emplace(key_, std::move(lookup)).first->second;
}

FileLookup SiteFiles::LookUp(std::string_view path, bool names_folder) {
  FileLookup lookup;
  std::string on_disk;
  PathKind kind = PathKind::kFolder;
  bool differs = false;
  std::string name;
  for (std::size_t start = 0; !path.empty() && start <= path.size();) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    name.assign(path.substr(start, slash - start));
    start = slash + 1;
    if (kind != PathKind::kFolder) return lookup;  // a file cannot hold another
    const Folder& folder = FolderAt(on_disk);
    if (!folder.error.empty()) {
      lookup.status = FileStatus::kUnlisted;
      lookup.name = folder.path;
      lookup.error = folder.error;
      return lookup;
    }
    std::string_view spelling = name;
    if (auto exact = folder.exact.find(name); exact != folder.exact.end()) {
      kind = exact->second;
    } else if (auto folded = folder.folded.find(UpperAscii(name)); folded != folder.folded.end()) {
      kind = folded->second.kind;
      spelling = folded->second.name;
      differs = true;
    } else {
      return lookup;
    }
    if (!on_disk.empty()) on_disk += '/';
    on_disk += spelling;
  }
  if (kind == PathKind::kFolder || (kind == PathKind::kFile && !names_folder)) {
    lookup.status = differs ? FileStatus::kCaseDiffers : FileStatus::kFound;
    lookup.kind = kind;
    lookup.name = std::move(on_disk);
  }
  return lookup;
}

}  // namespace ts2
