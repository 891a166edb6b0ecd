/*
 * Reads and replaces symbolic links relative to an open folder. The two path forms pass AT_FDCWD,
 * so a relative path starts at the working directory and both forms share one body. System call
 * failures come back as text made from errno.
 */
#include "platform/symbolic_link.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/error_text.h"

namespace ts2 {

std::string ReadLinkTarget(const std::string& path, std::string& target) {
  return ReadLinkTargetAt(AT_FDCWD, path, target);
}

std::string ReadLinkTargetAt(int dir_fd, const std::string& name, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlinkat(dir_fd, name.c_str(), buffer.data(), buffer.size());
    if (length < 0) return ErrorText(errno);
    // readlinkat cuts a long target without an error, so a full buffer may hold only part of it: a
    // target of 256 bytes fills the first buffer and is read again with 512.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(length));
      return {};
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string RepointLink(const std::string& path, const std::string& target,
                        const std::string& temporary) {
  return RepointLinkAt(AT_FDCWD, path, target, temporary);
}

std::string RepointLinkAt(int dir_fd, const std::string& name, const std::string& target,
                          const std::string& temporary) {
  struct stat st {};
  if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return ErrorText(errno);
  if (!S_ISLNK(st.st_mode)) return "not a symbolic link; not re-pointed";
  if (symlinkat(target.c_str(), dir_fd, temporary.c_str()) != 0) {
    return "cannot make the new link: " + ErrorText(errno);
  }
  if (renameat(dir_fd, temporary.c_str(), dir_fd, name.c_str()) != 0) {
    // Kept first, since unlinkat may set errno itself.
    const int error = errno;
    unlinkat(dir_fd, temporary.c_str(), 0);
    return "cannot put the new link in place: " + ErrorText(error);
  }
  return {};
}

}  // namespace ts2
