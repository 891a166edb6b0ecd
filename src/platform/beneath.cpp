/*
 * Opens files below a folder that is held open, refusing links and steps out of it, and maps full
 * paths to that folder. A path given to SiteTop goes through Relative, which cuts off the root or
 * another name of the same folder; the rest goes to OpenBeneath. That tries openat2 and falls back
 * to a walk by components, a choice kept for the whole process in g_has_openat2. Failures come
 * back as a closed Descriptor with the reason in errno, so a caller must read errno before another
 * call changes it.
 */
#include "platform/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/file_system.h"

namespace ts2 {
namespace {

// Unknown until the first call; then whether openat2 works here.
std::atomic<int> g_has_openat2{-1};

// Opens each name before the last slash as a folder, then the leaf with the caller's flags. For
// "a/b/c.htm" that is a, then b in a, then c.htm in b.
Descriptor OpenByComponents(int top_fd, const std::string& relative, int flags, mode_t mode) {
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
    // openat runs before the assignment closes the previous folder, so at is still valid during
    // the call. A link here fails with ENOTDIR, because O_DIRECTORY is joined with O_NOFOLLOW.
    folder = Descriptor(openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.IsOpen()) return Descriptor();
    at = folder.Get();
  }
  std::string leaf = relative.substr(from);
  if (leaf == "..") {
    errno = EXDEV;
    return Descriptor();
  }
  // An empty relative, or one that ends in a slash, has no leaf: "." then opens the folder reached
  // so far.
  if (leaf.empty()) leaf = ".";
  return Descriptor(openat(at, leaf.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Returns the part of path below root ("" for root itself), or false.
bool Below(const std::string& path, const std::string& root, std::string& relative) {
  if (root.empty()) return false;
  if (path == root) {
    relative.clear();
    return true;
  }
  // The added slash keeps "/srv/site2/a.htm" from counting as below "/srv/site"; a root of "/"
  // already ends in one.
  const std::string prefix = root.back() == '/' ? root : root + "/";
  if (!path.starts_with(prefix)) return false;
  relative = path.substr(prefix.size());
  return true;
}

}  // namespace

Descriptor OpenBeneath(int top_fd, const std::string& relative, int flags, mode_t mode) {
  if (g_has_openat2.load() != 0) {
    open_how how {};
    how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
    // openat2 fails with EINVAL when a mode is given but no file is to be created, where openat
    // would ignore it.
    if ((flags & O_CREAT) != 0) how.mode = mode;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    const char* path = relative.empty() ? "." : relative.c_str();
    const long fd = syscall(SYS_openat2, top_fd, path, &how, sizeof how);
    if (fd >= 0) {
      g_has_openat2.store(1);
      return Descriptor(static_cast<int>(fd));
    }
    // A kernel before 5.6, or a sandbox that filters the call.
    if (errno != ENOSYS && errno != EPERM) return Descriptor();
    // Later calls then go straight to the walk by components.
    g_has_openat2.store(0);
  }
  return OpenByComponents(top_fd, relative, flags, mode);
}

bool LeavesTheFolder(int err) { return err == ELOOP || err == EXDEV || err == ENOTDIR; }

std::string OutsideText(std::string_view not_done) {
  return "lies outside the site as it was opened at the start (a folder on its path is a "
         "link, or was moved); " +
         std::string(not_done);
}

SiteTop::SiteTop(const std::string& root)
    : top_(open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)), root_(root) {}

SiteTop SiteTop::AtRealPath(const std::string& root) {
  SiteTop site;
  site.root_ = root;
  if (!root.starts_with('/')) return site;
  const Descriptor file_system_top(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (file_system_top.IsOpen()) {
    // OpenBeneath takes no leading slash: "/srv/site" is passed as "srv/site", and "/" as "", the
    // top itself.
    site.top_ = OpenBeneath(file_system_top.Get(), root.substr(1), O_PATH | O_DIRECTORY);
  }
  return site;
}

bool SiteTop::Relative(const std::string& path, std::string& relative) const {
  if (Below(path, root_, relative) || Below(path, other_root_, relative)) return true;
  // The shortest folder above path that is the top folder itself: the name the command was
  // given for its site.
  struct stat top {};
  if (!top_.IsOpen() || fstat(top_.Get(), &top) != 0) return false;
  // With root "/srv/site" and "/www" a link to it, "/www/a/b.htm" matches at "/www": other_root_
  // becomes "/www" and relative "a/b.htm". Later paths below "/www" match by text, without a stat
  // for each folder.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0 && SameFile(st, top)) {
      other_root_ = folder;
      relative = path.substr(slash + 1);
      return true;
    }
  }
  return false;
}

Descriptor SiteTop::Open(const std::string& path, int flags, mode_t mode) const {
  std::string relative;
  if (!top_.IsOpen() || !Relative(path, relative)) {
    errno = EXDEV;
    return Descriptor();
  }
  return OpenBeneath(top_.Get(), relative, flags, mode);
}

Descriptor SiteTop::OpenFolderOf(const std::string& path, std::string& name) const {
  std::string relative;
  if (!top_.IsOpen() || !Relative(path, relative) || relative.empty()) {
    errno = EXDEV;
    return Descriptor();
  }
  const std::size_t slash = relative.rfind('/');
  name = slash == std::string::npos ? relative : relative.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    errno = EXDEV;
    return Descriptor();
  }
  // For "a/b.htm" the folder is "a" and name is "b.htm"; for "b.htm" the folder is "", the top
  // itself.
  const std::string folder = slash == std::string::npos ? std::string() : relative.substr(0, slash);
  return OpenBeneath(top_.Get(), folder, O_PATH | O_DIRECTORY);
}

bool SiteTop::Reaches(const std::string& path) const {
  std::string relative;
  if (!top_.IsOpen() || !Relative(path, relative)) return false;
  struct stat beneath {};
  struct stat followed {};
  // The top folder has no name within itself, so OpenFolderOf would refuse it; it is compared
  // directly.
  if (relative.empty()) {
    return fstat(top_.Get(), &beneath) == 0 && stat(path.c_str(), &followed) == 0 &&
           SameFile(beneath, followed);
  }
  std::string name;
  const Descriptor folder = OpenFolderOf(path, name);
  if (!folder.IsOpen()) {
    // A folder gone whichever way it is looked for leads nowhere: nothing there to write.
    const bool gone_beneath = errno == ENOENT;
    return gone_beneath && stat(FolderOfPath(path).c_str(), &followed) != 0 && errno == ENOENT;
  }
  // Neither call follows a link in the last place, so a link there is compared as itself and not
  // as its target.
  const bool there = fstatat(folder.Get(), name.c_str(), &beneath, AT_SYMLINK_NOFOLLOW) == 0;
  const bool named = lstat(path.c_str(), &followed) == 0;
  if (there != named) return false;
  if (there) return SameFile(beneath, followed);
  // Neither is there: the folders must be one.
  struct stat folder_beneath {};
  struct stat folder_followed {};
  return fstat(folder.Get(), &folder_beneath) == 0 &&
         stat(FolderOfPath(path).c_str(), &folder_followed) == 0 &&
         SameFile(folder_beneath, folder_followed);
}

}  // namespace ts2
