/*
 * Turns mode bits and access() into a refusal text, empty when no check objects. access() adds
 * what the bits alone don't show, such as a read-only mount.
 */
#include "platform/write_checks.h"

#include <unistd.h>

#include <cerrno>

#include "platform/error_text.h"

namespace ts2 {

std::string WriteRefusal(const std::string& path, const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "is a symbolic link; not rewritten";
  if (S_ISDIR(st.st_mode)) return "is a folder";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if ((st.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0) {
    return "read-only; not rewritten";
  }
  return {};
}

std::string FolderWriteRefusal(const std::string& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return "cannot reach the folder: " + ErrorText(errno);
  // Creating an entry needs search permission on the folder besides write permission, hence X_OK.
  if ((st.st_mode & 0222) == 0 || access(folder.c_str(), W_OK | X_OK) != 0) {
    return "the folder is read-only; nothing written";
  }
  return {};
}

}  // namespace ts2
