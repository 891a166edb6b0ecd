// Rewrites every page of a site with its own bytes, one of three ways, with nothing else in
// the loop: what any page job pays at least for writing, by the way it writes.
//
//   rewrite_pages truncate|rename|inplace SITE
//
// truncate: open with O_TRUNC and write; rename: write a temporary file beside the page, give
// it the page's mode and rename it over the page; inplace: write over the old bytes, then
// truncate to the new length. No fsync in any of them: ext4 already forces the data out on a
// truncate to zero and on a rename over a file, which is the cost being measured.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum class Mode { kTruncate, kRename, kInPlace };

// The same pages as the reference read: names holding ".htm", or ending in ".txt", any case.
bool IsPage(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  std::transform(name.begin(), name.end(), name.begin(), [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  });
  return name.find(".htm") != std::string::npos ||
         (name.size() >= 4 && name.compare(name.size() - 4, 4, ".txt") == 0);
}

bool WriteAll(int fd, const std::string& bytes, bool positioned) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = positioned ? pwrite(fd, bytes.data() + done, bytes.size() - done,
                                    static_cast<off_t>(done))
                           : write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadAll(const std::string& path, std::string& bytes, mode_t& mode) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    close(fd);
    return false;
  }
  mode = st.st_mode & 07777;
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  close(fd);
  return true;
}

bool Rewrite(Mode mode, const std::string& path, const std::string& bytes, mode_t page_mode) {
  switch (mode) {
    case Mode::kTruncate: {
      int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (fd < 0) return false;
      bool ok = WriteAll(fd, bytes, false);
      return close(fd) == 0 && ok;
    }
    case Mode::kRename: {
      std::string folder = std::filesystem::path(path).parent_path().string();
      std::string temp = folder + "/.ts2-XXXXXX";
      int fd = mkostemp(temp.data(), O_CLOEXEC);
      if (fd < 0) return false;
      bool ok = WriteAll(fd, bytes, false) && fchmod(fd, page_mode) == 0;
      ok = close(fd) == 0 && ok;
      if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
      if (!ok) unlink(temp.c_str());
      return ok;
    }
    case Mode::kInPlace: {
      int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return false;
      bool ok = WriteAll(fd, bytes, true) && ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
      return close(fd) == 0 && ok;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: rewrite_pages truncate|rename|inplace SITE\n", stderr);
    return 2;
  }
  std::string_view how = argv[1];
  Mode mode = Mode::kInPlace;
  if (how == "truncate") {
    mode = Mode::kTruncate;
  } else if (how == "rename") {
    mode = Mode::kRename;
  } else if (how != "inplace") {
    std::fprintf(stderr, "rewrite_pages: unknown way %s\n", argv[1]);
    return 2;
  }
  // Listed whole first, as a walk does, so a renamed page is never met twice.
  std::vector<std::string> pages;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(argv[2], error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error) && IsPage(it->path())) pages.push_back(it->path().string());
  }
  if (error) {
    std::fprintf(stderr, "rewrite_pages: %s: %s\n", argv[2], error.message().c_str());
    return 1;
  }
  std::string bytes;
  int failures = 0;
  for (const std::string& page : pages) {
    mode_t page_mode = 0644;
    if (!ReadAll(page, bytes, page_mode) || !Rewrite(mode, page, bytes, page_mode)) {
      std::fprintf(stderr, "rewrite_pages: %s: %s\n", page.c_str(), std::strerror(errno));
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
