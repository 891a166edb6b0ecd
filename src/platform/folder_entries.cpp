#include "platform/folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

namespace ts2 {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

PathKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return PathKind::kFile;
  if (S_ISDIR(mode)) return PathKind::kFolder;
  return PathKind::kOther;
}

}  // namespace

FolderEntries ListFolderEntries(const std::string& folder) {
  FolderEntries listing;
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.empty() ? "/" : folder.c_str()));
  if (!dir) {
    listing.error = ErrorText(errno);
    return listing;
  }
  const int dir_fd = dirfd(dir.get());
  errno = 0;
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") {
      errno = 0;
      continue;
    }
    PathKind kind = PathKind::kOther;
    if (entry->d_type == DT_REG) {
      kind = PathKind::kFile;
    } else if (entry->d_type == DT_DIR) {
      kind = PathKind::kFolder;
    } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      // Only links (and file systems that do not tell the type) cost a query of their own.
      struct stat st {};
      kind = fstatat(dir_fd, entry->d_name, &st, 0) == 0 ? KindOfMode(st.st_mode)
                                                          : PathKind::kMissing;
    }
    listing.entries.push_back({std::string(name), kind});
    errno = 0;
  }
  if (errno != 0) listing.error = ErrorText(errno);
  return listing;
}

}  // namespace ts2
