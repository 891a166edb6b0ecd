#include "platform/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace ts2 {
namespace {

// Unknown until the first call; then whether openat2 works here.
std::atomic<int> g_has_openat2{-1};

Descriptor OpenByComponents(int top_fd, const std::string& relative, int flags) {
  Descriptor folder;
  int at = top_fd;
  std::size_t from = 0;
  for (std::size_t slash; (slash = relative.find('/', from)) != std::string::npos;
       from = slash + 1) {
    const std::string name = relative.substr(from, slash - from);
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      errno = EXDEV;
      return Descriptor();
    }
    folder = Descriptor(openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.IsOpen()) return Descriptor();
    at = folder.Get();
  }
  const std::string leaf = relative.substr(from);
  if (leaf.empty() || leaf == "." || leaf == "..") {
    errno = EXDEV;
    return Descriptor();
  }
  return Descriptor(openat(at, leaf.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
}

}  // namespace

Descriptor OpenBeneath(int top_fd, const std::string& relative, int flags) {
  if (g_has_openat2.load() != 0) {
    open_how how {};
    how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    const long fd = syscall(SYS_openat2, top_fd, relative.c_str(), &how, sizeof how);
    if (fd >= 0) {
      g_has_openat2.store(1);
      return Descriptor(static_cast<int>(fd));
    }
    // A kernel before 5.6, or a sandbox that filters the call.
    if (errno != ENOSYS && errno != EPERM) return Descriptor();
    g_has_openat2.store(0);
  }
  return OpenByComponents(top_fd, relative, flags);
}

}  // namespace ts2
