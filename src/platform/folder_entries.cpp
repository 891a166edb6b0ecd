/*
 * Reads a folder through one open handle and sorts each name into a kind, trusting the type the
 * directory entry carries and querying only links and untyped entries.
 */
#include "platform/folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/descriptor.h"
#include "platform/error_text.h"

namespace ts2 {
namespace {

PathKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return PathKind::kFile;
  if (S_ISDIR(mode)) return PathKind::kFolder;
  return PathKind::kOther;
}

}  // namespace

FolderEntries ListFolderEntries(const std::string& folder) {
  FolderEntries listing;
  FolderHandle dir = FolderHandle::ToList(folder);
  if (!dir.IsOpen()) {
    listing.error = ErrorText(errno);
    return listing;
  }
  const int dir_fd = dir.Fd();
  while (const dirent* entry = dir.Next()) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    PathKind kind = PathKind::kOther;
    if (entry->d_type == DT_REG) {
      kind = PathKind::kFile;
    } else if (entry->d_type == DT_DIR) {
      kind = PathKind::kFolder;
    } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      // Only links (and file systems that do not tell the type) cost a query of their own.
      struct stat st {};
      // The leaf name is resolved against the open folder, and flags 0 follow links. A link whose
      // target is gone fails here and is still listed, as kMissing.
      kind = fstatat(dir_fd, entry->d_name, &st, 0) == 0 ? KindOfMode(st.st_mode)
                                                          : PathKind::kMissing;
    }
    listing.entries.push_back({std::string(name), kind});
  }
  // Entries read before a failure stay in the listing. This test needs Next to clear errno, since
  // a failed fstatat leaves it set.
  if (errno != 0) listing.error = ErrorText(errno);
  return listing;
}

}  // namespace ts2
