#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/file_system.h"

namespace ts2 {

enum class FileStatus {
  kFound,        // a file or folder of exactly that name
  kCaseDiffers,  // none of that name, but one whose name differs only in ASCII letter case
  kMissing,
  kUnlisted,     // a folder on the way could not be listed, so nothing can be told
};

// What a site holds under a path below its top folder.
struct FileLookup {
  FileStatus status = FileStatus::kMissing;
  PathKind kind = PathKind::kMissing;  // kFile or kFolder when found or differing in case
  // For kFound and kCaseDiffers, the path below the site folder as the disk spells it; for
  // kUnlisted, the full path of the folder that could not be listed.
  std::string name;
  std::string error;  // for kUnlisted: why
};

// The files of one site as its links see them: every folder is listed once, when a link
// first leads into it, and every path is looked up once. Symbolic links are followed, to
// files and to folders alike, as a web server follows them. The site must not change while
// one is in use.
class SiteFiles {
 public:
  explicit SiteFiles(std::string root);
  // keep_lookups false keeps no path looked up: Find's answer then holds only until the next
  // call, and a large site costs its listings only (a caller that keeps what it needs of each
  // answer itself).
  SiteFiles(std::string root, bool keep_lookups);
  ~SiteFiles();
  SiteFiles(const SiteFiles&) = delete;
  SiteFiles& operator=(const SiteFiles&) = delete;

  const std::string& Root() const { return root_; }

  // Returns what the site holds at path (names joined with "/", "" for the top folder): a
  // file or a folder; when names_folder, only a folder. Kept as long as the SiteFiles is, or
  // (keep_lookups false) until the next call.
  const FileLookup& Find(std::string_view path, bool names_folder);

 private:
  struct Folder;
  const Folder& FolderAt(const std::string& path);
  FileLookup LookUp(std::string_view path, bool names_folder);

  std::string root_;
  std::unordered_map<std::string, std::unique_ptr<Folder>> folders_;
  bool keep_lookups_ = true;
  std::unordered_map<std::string, FileLookup> lookups_;
  FileLookup last_;
  std::string key_;
};

}  // namespace ts2
