#include "platform/page_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/descriptor.h"

namespace ts2 {
namespace {

struct FreeCloser {
  void operator()(char* text) const { std::free(text); }
};

// The path with every link and every "." and ".." resolved, or an empty text when it has none.
std::string ResolvedPath(const std::string& path) {
  std::unique_ptr<char, FreeCloser> real(realpath(path.c_str(), nullptr));
  return real ? std::string(real.get()) : std::string();
}

FileId IdOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Counts the names of the folder open at folder and below it.
void CountNamesIn(Descriptor folder, std::map<FileId, std::int64_t>& counts) {
  FolderHandle dir = FolderHandle::ToList(std::move(folder));
  if (!dir.IsOpen()) return;
  const int fd = dir.Fd();
  while (const dirent* entry = dir.Next()) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || entry->d_type == DT_LNK) continue;
    if (entry->d_type == DT_DIR) {
      // Opened by name without following a link: a folder swapped for one is not walked.
      Descriptor sub(openat(fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub.IsOpen()) CountNamesIn(std::move(sub), counts);
      continue;
    }
    struct stat st {};
    if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_nlink > 1) {
      ++counts[IdOf(st)];
    } else if (S_ISDIR(st.st_mode)) {
      Descriptor sub(openat(fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub.IsOpen()) CountNamesIn(std::move(sub), counts);
    }
  }
}

}  // namespace

NameInfo NameOf(const std::string& path, struct stat* seen) {
  NameInfo info;
  struct stat st {};
  if (path.empty() || lstat(path.c_str(), &st) != 0) return info;
  if (seen != nullptr) *seen = st;
  info.exists = true;
  info.symbolic_link = S_ISLNK(st.st_mode);
  info.regular_file = S_ISREG(st.st_mode);
  info.id = IdOf(st);
  info.links = static_cast<std::uint64_t>(st.st_nlink);
  return info;
}

bool LeadsToAPageBelow(const std::string& path, const std::string& root) {
  const std::string target = ResolvedPath(path);
  const std::string top = ResolvedPath(root);
  if (target.empty() || top.empty()) return false;
  const std::size_t start = top == "/" ? 1 : top.size() + 1;
  if (target.size() <= start || target.compare(0, top.size(), top) != 0 ||
      target[start - 1] != kSeparator) {
    return false;
  }
  // The walk passes over hidden files and folders; a link to one is no page it visits.
  for (std::size_t at = start; at < target.size();) {
    if (target[at] == '.') return false;
    const std::size_t slash = target.find(kSeparator, at);
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  const std::size_t leaf = target.rfind(kSeparator) + 1;
  if (!IsPageName(std::string_view(target).substr(leaf))) return false;
  struct stat st {};
  return stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::map<FileId, std::int64_t> CountNamesBelow(const std::string& root) {
  std::map<FileId, std::int64_t> counts;
  Descriptor top(open(root.empty() ? "/" : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (top.IsOpen()) CountNamesIn(std::move(top), counts);
  return counts;
}

}  // namespace ts2
