/*
 * Records a folder tree as a map, compares two such maps, and makes, reads and deletes the files
 * that tests work on. Snapshot opens the root and hands its descriptor to Walk, which fills the
 * map by path below the root; Temporaries filters that map and Differences compares two of them.
 * Folders, links and entries that cannot be read get marker text in place of contents, so a change
 * of kind shows up too. Both recursive walkers take over the descriptor passed to them and follow
 * no symbolic link below the root.
 */
#include "reliability/tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ts2::reliability {
namespace {

// Walks with openat from the top, so that a path longer than PATH_MAX is no obstacle.
void Walk(int dir_fd, const std::string& prefix, Tree& tree) {
  // On success the stream owns dir_fd and closedir releases it; only on failure must it be closed
  // by hand.
  DIR* dir = fdopendir(dir_fd);
  if (dir == nullptr) {
    close(dir_fd);
    tree[prefix + "<unlistable>"] = "";
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = prefix + name;
    struct stat st {};
    // An entry removed since readdir returned it is recorded, not dropped.
    if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      tree[path] = "<gone>";
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      tree[path] = "<dir>";
      // O_NOFOLLOW makes the open fail if the folder has become a link since fstatat, so the walk
      // cannot stray out of the tree.
      int sub = openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
      if (sub >= 0) {
        Walk(sub, path + "/", tree);
      } else {
        tree[path + "/<unopenable>"] = "";
      }
    } else if (S_ISLNK(st.st_mode)) {
      std::string target(4096, '\0');
      // readlinkat adds no terminator, so its return value sets the length.
      ssize_t n = readlinkat(dirfd(dir), name.c_str(), target.data(), target.size());
      target.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
      tree[path] = "-> " + target;
    } else if (S_ISREG(st.st_mode)) {
      int fd = openat(dirfd(dir), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      std::string bytes;
      if (fd >= 0) {
        // On the heap: this runs once per level of a tree that may be hundreds deep.
        std::vector<char> buffer(1 << 16);
        ssize_t n;
        while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
          bytes.append(buffer.data(), static_cast<std::size_t>(n));
        }
        close(fd);
      } else {
        bytes = "<unreadable>";
      }
      tree[path] = std::move(bytes);
    } else {
      tree[path] = "<special>";
    }
  }
  closedir(dir);
}

// Cuts to 80 bytes before escaping, but counts them all: "<P>" with CR LF gives <P>\x0d\x0a (5
// bytes).
std::string Shown(const std::string& bytes) {
  std::string text = bytes.size() > 80 ? bytes.substr(0, 80) + "..." : bytes;
  std::string shown;
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127) {
      shown += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      shown += hex;
    }
  }
  return shown + " (" + std::to_string(bytes.size()) + " bytes)";
}

void RemoveBelow(int dir_fd) {
  DIR* dir = fdopendir(dir_fd);
  if (dir == nullptr) {
    close(dir_fd);
    return;
  }
  // Names are gathered first, since removing entries during readdir may change what it returns.
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  for (const std::string& name : names) {
    struct stat st {};
    if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
      // Restores access to a folder whose mode would keep it from being listed or emptied.
      fchmodat(dirfd(dir), name.c_str(), 0755, 0);
      int sub = openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
      if (sub >= 0) RemoveBelow(sub);
      unlinkat(dirfd(dir), name.c_str(), AT_REMOVEDIR);
    } else {
      unlinkat(dirfd(dir), name.c_str(), 0);
    }
  }
  closedir(dir);
}

}  // namespace

// A root that is itself a link is not opened, and rmdir fails on it, so its target keeps its
// contents.
void RemoveTree(const std::string& root) {
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) RemoveBelow(fd);
  rmdir(root.c_str());
}

// Follows a link at the root, unlike RemoveTree. A root that cannot be opened gives the same empty
// tree as an empty folder.
Tree Snapshot(const std::string& root) {
  Tree tree;
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return tree;
  Walk(fd, "", tree);
  return tree;
}

std::vector<std::string> Temporaries(const std::string& root) {
  std::vector<std::string> found;
  for (const auto& [path, bytes] : Snapshot(root)) {
    std::size_t slash = path.rfind('/');
    std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    if (leaf.rfind(".ts2-", 0) == 0) found.push_back(path);
  }
  return found;
}

// Returns an empty string when the trees are equal.
std::string Differences(const Tree& before, const Tree& after) {
  std::string text;
  for (const auto& [path, bytes] : before) {
    auto it = after.find(path);
    if (it == after.end()) {
      text += "  gone: " + Shown(path) + "\n";
    } else if (it->second != bytes) {
      text += "  changed: " + Shown(path) + "\n    was " + Shown(bytes) + "\n    now " +
              Shown(it->second) + "\n";
    }
  }
  for (const auto& [path, bytes] : after) {
    if (before.find(path) == before.end()) text += "  new: " + Shown(path) + "\n";
  }
  return text;
}

void PutFile(const std::string& path, const std::string& bytes) {
  // Starting at 1 skips the leading slash: /t/site/a.htm makes /t, then /t/site.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
      ADD_FAILURE() << "cannot make " << folder;
      return;
    }
  }
  // O_TRUNC rewrites an existing file in place, so its other hard links see the new bytes.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << "cannot create " << path;
  std::size_t done = 0;
  // write may take only part of the bytes, so the loop resumes at done.
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    ASSERT_GT(n, 0) << "cannot write " << path;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

// Follows links, and gives "<missing>" for every failure to open, not only absence.
std::string Bytes(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "<missing>";
  std::string bytes;
  char buffer[1 << 16];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return bytes;
}

}  // namespace ts2::reliability
