#include "links/site_files.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/ascii.h"
#include "platform/folder_entries.h"

namespace ts2 {
namespace {

// Whether a comes before b with their letters in upper case: the first order of listings.
bool UpperBefore(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(AsciiUpper(x)) < static_cast<unsigned char>(AsciiUpper(y));
  });
}

}  // namespace

// A folder's names, in one text, in listing order: by their letters in upper case, then by
// their bytes. The names that differ only in case stand together, the first in listing order
// first, so that one search finds a name and its other spellings; a large site's listings cost
// a few bytes a name beyond the names.
struct SiteFiles::Folder {
  struct Entry {
    std::uint32_t at = 0;  // in names
    std::uint32_t size = 0;
    PathKind kind = PathKind::kMissing;
  };
  std::string names;
  std::vector<Entry> entries;
  std::string path;  // full
  std::string error;

  std::string_view Name(const Entry& entry) const {
    return std::string_view(names).substr(entry.at, entry.size);
  }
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
  std::size_t names_size = 0;
  for (const FolderEntry& entry : listing.entries) names_size += entry.name.size();
  folder->names.reserve(names_size);
  folder->entries.reserve(listing.entries.size());
  for (const FolderEntry& entry : listing.entries) {
    folder->entries.push_back({static_cast<std::uint32_t>(folder->names.size()),
                               static_cast<std::uint32_t>(entry.name.size()), entry.kind});
    folder->names += entry.name;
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
    // The first name that differs from name at most in case, and name itself among those.
    const auto first = std::lower_bound(
        folder.entries.begin(), folder.entries.end(), std::string_view(name),
        [&](const Folder::Entry& entry, std::string_view n) {
          return UpperBefore(folder.Name(entry), n);
        });
    auto same = first;
    while (same != folder.entries.end() && SameIgnoringAsciiCase(folder.Name(*same), name) &&
           folder.Name(*same) != name) {
      ++same;
    }
    std::string_view spelling = name;
    if (same != folder.entries.end() && folder.Name(*same) == name) {
      kind = same->kind;
    } else if (first != folder.entries.end() && SameIgnoringAsciiCase(folder.Name(*first), name)) {
      kind = first->kind;
      spelling = folder.Name(*first);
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
