#include "platform/symbolic_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/error_text.h"

namespace ts2 {

std::string ReadLinkTarget(const std::string& path, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return ErrorText(errno);
    if (static_cast<std::size_t>(length) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(length));
      return {};
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string RepointLink(const std::string& path, const std::string& target,
                        const std::string& temporary) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return ErrorText(errno);
  if (!S_ISLNK(st.st_mode)) return "not a symbolic link; not re-pointed";
  if (symlink(target.c_str(), temporary.c_str()) != 0) {
    return "cannot make the new link: " + ErrorText(errno);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    return "cannot put the new link in place: " + ErrorText(error);
  }
  return {};
}

}  // namespace ts2
