// Preloaded (LD_PRELOAD) into tessarine2-cli by the reliability tests, never linked into the
// program: it makes chosen file system calls fail the way a bad disk, a full disk or another
// program would, for the paths that environment variables name. Without those variables every
// call goes straight through. Lists in a variable hold one path per line ('\n'); paths are
// absolute, as the program uses them.
//
//   TS2_FAULT_READ            read() of a file of these paths fails with EIO
//   TS2_FAULT_WRITE           these folders are on a full disk (with a trailing '/', the whole
//                             tree below): their files may grow by TS2_FAULT_WRITE_BYTES bytes
//                             in all (default 16), then a write, pwrite or pwritev stores what
//                             fits and
//                             the next fails with ENOSPC
//   TS2_FAULT_RENAME          rename()/renameat()/renameat2() onto these paths fails with EIO
//   TS2_FAULT_KILL_ON_RENAME  rename()/renameat()/renameat2() onto these paths kills the
//                             program (SIGKILL) before the rename: a command cut short there
//   TS2_FAULT_LIST            opendir() of these folders fails with EACCES
//   TS2_FAULT_READDIR         readdir() of these folders fails with EIO after the first name
//   TS2_FAULT_REMOVE_ON_OPEN  lines "TRIGGER\tVICTIM": opening TRIGGER first removes VICTIM
//                             (a file, or a folder with everything in it)
//   TS2_FAULT_LOG             a file that gets one line "KIND PATH" per fault made, so that a
//                             test knows its fault was met and is not passing vacuously
//
// Only C library calls are used here: the shim sits in front of the sanitizer runtime too.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Calls fn for each line of the variable; stops when fn returns true, and returns that.
template <typename Fn>
bool ForEachLine(const char* variable, Fn fn) {
  const char* list = std::getenv(variable);
  if (list == nullptr) return false;
  const char* p = list;
  while (*p != '\0') {
    const char* end = std::strchr(p, '\n');
    std::size_t length = end != nullptr ? static_cast<std::size_t>(end - p) : std::strlen(p);
    if (fn(p, length)) return true;
    if (end == nullptr) break;
    p = end + 1;
  }
  return false;
}

// Appends "kind path" to the log, through the real calls so that the shim does not see itself.
void Log(const char* kind, const char* path) {
  const char* log = std::getenv("TS2_FAULT_LOG");
  if (log == nullptr) return;
  static auto real_open = Next<int (*)(const char*, int, ...)>("open");
  static auto real_write = Next<ssize_t (*)(int, const void*, std::size_t)>("write");
  int fd = real_open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[PATH_MAX + 64];
  int n = std::snprintf(line, sizeof line, "%s %s\n", kind, path);
  if (n > 0) (void)real_write(fd, line, static_cast<std::size_t>(n));
  close(fd);
}

bool Listed(const char* variable, const char* path) {
  if (path == nullptr) return false;
  std::size_t n = std::strlen(path);
  return ForEachLine(variable, [&](const char* line, std::size_t length) {
    return length == n && std::memcmp(line, path, n) == 0;
  });
}

// The path that fd was opened with, from /proc.
bool PathOfFd(int fd, char* out, std::size_t size) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, out, size - 1);
  if (n < 0) return false;
  out[n] = '\0';
  return true;
}

// Returns true when fd's path is listed in variable; logs the fault as kind.
bool FdListed(const char* variable, int fd, const char* kind) {
  if (std::getenv(variable) == nullptr) return false;
  char path[PATH_MAX + 1];
  if (!PathOfFd(fd, path, sizeof path) || !Listed(variable, path)) return false;
  Log(kind, path);
  return true;
}

// Returns true when fd's path is directly inside a folder listed in variable, or anywhere
// below a listed folder written with a trailing '/'; fills path.
bool FdFolderListed(const char* variable, int fd, char* path, std::size_t size) {
  if (std::getenv(variable) == nullptr) return false;
  if (!PathOfFd(fd, path, size)) return false;
  std::size_t n = std::strlen(path);
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr || slash == path) return false;
  auto folder_length = static_cast<std::size_t>(slash - path);
  return ForEachLine(variable, [&](const char* line, std::size_t length) {
    if (length > 0 && line[length - 1] == '/') {
      return length <= n && std::memcmp(line, path, length) == 0;
    }
    return length == folder_length && std::memcmp(line, path, length) == 0;
  });
}

int RemoveEntry(const char* path, const struct stat*, int, FTW*) { return std::remove(path); }

void RemoveOnOpen(const char* path) {
  if (path == nullptr || std::getenv("TS2_FAULT_REMOVE_ON_OPEN") == nullptr) return;
  std::size_t n = std::strlen(path);
  ForEachLine("TS2_FAULT_REMOVE_ON_OPEN", [&](const char* line, std::size_t length) {
    const char* tab = static_cast<const char*>(std::memchr(line, '\t', length));
    if (tab == nullptr || static_cast<std::size_t>(tab - line) != n ||
        std::memcmp(line, path, n) != 0) {
      return false;
    }
    char victim[PATH_MAX + 1];
    std::size_t victim_length = length - n - 1;
    if (victim_length > PATH_MAX) return false;
    std::memcpy(victim, tab + 1, victim_length);
    victim[victim_length] = '\0';
    if (nftw(victim, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) == 0) Log("remove", victim);
    return false;
  });
}

bool ReadFails(int fd) { return FdListed("TS2_FAULT_READ", fd, "read"); }

// What is left of the free space of the "full" folders; -1 until first used.
long long g_free_bytes = -1;

// Returns how many of count bytes a write at offset (-1: the file position) may store, or -1
// when the disk is full. As on a real disk, overwriting bytes a file already has costs no
// space; every byte a file grows by comes from the shared free space.
long long WriteAllowance(int fd, std::size_t count, long long offset) {
  auto all = static_cast<long long>(count);
  char path[PATH_MAX + 1];
  if (!FdFolderListed("TS2_FAULT_WRITE", fd, path, sizeof path)) return all;
  if (g_free_bytes < 0) {
    const char* bytes = std::getenv("TS2_FAULT_WRITE_BYTES");
    g_free_bytes = bytes != nullptr ? std::atoll(bytes) : 16;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) return all;
  if (offset < 0) offset = static_cast<long long>(lseek(fd, 0, SEEK_CUR));
  if (offset < 0) return all;
  long long size = static_cast<long long>(st.st_size);
  // A write past the end leaves a hole, which takes no space; its bytes all do.
  long long growth = offset + all - (offset > size ? offset : size);
  if (growth < 0) growth = 0;
  if (growth <= g_free_bytes) {
    g_free_bytes -= growth;
    return all;
  }
  long long allowed = all - (growth - g_free_bytes);
  g_free_bytes = 0;
  if (allowed <= 0) {
    Log("write", path);
    return -1;
  }
  return allowed;
}

// True when the target of a rename is one of the paths in variable; logged as kind.
bool RenameMeets(const char* variable, const char* kind, int dir_fd, const char* to) {
  if (to == nullptr || std::getenv(variable) == nullptr) return false;
  char path[PATH_MAX + 1];
  if (to[0] == '/' || dir_fd == AT_FDCWD) {
    if (std::strlen(to) > PATH_MAX) return false;
    std::strcpy(path, to);
  } else {
    if (!PathOfFd(dir_fd, path, sizeof path)) return false;
    std::size_t used = std::strlen(path);
    if (used + 1 + std::strlen(to) > PATH_MAX) return false;
    path[used] = '/';
    std::strcpy(path + used + 1, to);
  }
  if (!Listed(variable, path)) return false;
  Log(kind, path);
  return true;
}

bool RenameFails(int dir_fd, const char* to) {
  if (RenameMeets("TS2_FAULT_KILL_ON_RENAME", "kill", dir_fd, to)) raise(SIGKILL);
  return RenameMeets("TS2_FAULT_RENAME", "rename", dir_fd, to);
}

mode_t ModeArgument(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, unsigned))
                                              : 0;
}

// The folder whose listing is failing, and whether it has given its first name yet.
DIR* g_failing_dir = nullptr;
bool g_first_name_given = false;

dirent* ReadEntry(DIR* dir, dirent* (*real)(DIR*)) {
  if (std::getenv("TS2_FAULT_READDIR") == nullptr) return real(dir);
  char path[PATH_MAX + 1];
  if (!PathOfFd(dirfd(dir), path, sizeof path) || !Listed("TS2_FAULT_READDIR", path)) {
    return real(dir);
  }
  if (dir != g_failing_dir) {
    g_failing_dir = dir;
    g_first_name_given = false;
  }
  for (;;) {
    dirent* entry = real(dir);
    if (entry == nullptr) return nullptr;
    if (entry->d_name[0] == '.') return entry;
    if (!g_first_name_given) {
      g_first_name_given = true;
      return entry;
    }
    Log("readdir", path);
    errno = EIO;
    return nullptr;
  }
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, std::size_t count) {
  static auto real = Next<ssize_t (*)(int, void*, std::size_t)>("read");
  if (ReadFails(fd)) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, count);
}

ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) {
  static auto real = Next<ssize_t (*)(int, void*, std::size_t, off_t)>("pread");
  if (ReadFails(fd)) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, std::size_t count, off_t offset) {
  static auto real = Next<ssize_t (*)(int, void*, std::size_t, off_t)>("pread64");
  if (ReadFails(fd)) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, count, offset);
}

ssize_t __read_chk(int fd, void* buffer, std::size_t count, std::size_t buffer_size) {
  static auto real = Next<ssize_t (*)(int, void*, std::size_t, std::size_t)>("__read_chk");
  if (ReadFails(fd)) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, count, buffer_size);
}

ssize_t write(int fd, const void* buffer, std::size_t count) {
  static auto real = Next<ssize_t (*)(int, const void*, std::size_t)>("write");
  long long allowed = WriteAllowance(fd, count, -1);
  if (allowed < 0) {
    errno = ENOSPC;
    return -1;
  }
  return real(fd, buffer, static_cast<std::size_t>(allowed));
}

// A positioned write stores what fits, as on a disk that fills up under it.
static ssize_t PositionedWrite(ssize_t (*real)(int, const void*, std::size_t, off_t), int fd,
                               const void* buffer, std::size_t count, off_t offset) {
  long long allowed = WriteAllowance(fd, count, static_cast<long long>(offset));
  if (allowed < 0) {
    errno = ENOSPC;
    return -1;
  }
  return real(fd, buffer, static_cast<std::size_t>(allowed), offset);
}

ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
  static auto real = Next<ssize_t (*)(int, const void*, std::size_t, off_t)>("pwrite");
  return PositionedWrite(real, fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, std::size_t count, off_t offset) {
  static auto real = Next<ssize_t (*)(int, const void*, std::size_t, off_t)>("pwrite64");
  return PositionedWrite(real, fd, buffer, count, offset);
}

// The vector writes store what fits of their parts, in order, as a short write does.
static ssize_t VectorWrite(ssize_t (*real)(int, const iovec*, int, off_t), int fd,
                           const iovec* parts, int count, off_t offset) {
  std::size_t total = 0;
  for (int i = 0; i < count; ++i) total += parts[i].iov_len;
  long long allowed = WriteAllowance(fd, total, static_cast<long long>(offset));
  if (allowed < 0) {
    errno = ENOSPC;
    return -1;
  }
  if (static_cast<std::size_t>(allowed) == total) return real(fd, parts, count, offset);
  iovec cut[64];
  int used = 0;
  for (int i = 0; i < count && i < 64 && allowed > 0; ++i) {
    cut[used] = parts[i];
    if (static_cast<long long>(cut[used].iov_len) > allowed) {
      cut[used].iov_len = static_cast<std::size_t>(allowed);
    }
    allowed -= static_cast<long long>(cut[used].iov_len);
    ++used;
  }
  return real(fd, cut, used, offset);
}

ssize_t pwritev(int fd, const iovec* parts, int count, off_t offset) {
  static auto real = Next<ssize_t (*)(int, const iovec*, int, off_t)>("pwritev");
  return VectorWrite(real, fd, parts, count, offset);
}

ssize_t pwritev64(int fd, const iovec* parts, int count, off_t offset) {
  static auto real = Next<ssize_t (*)(int, const iovec*, int, off_t)>("pwritev64");
  return VectorWrite(real, fd, parts, count, offset);
}

int rename(const char* from, const char* to) {
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  if (RenameFails(AT_FDCWD, to)) {
    errno = EIO;
    return -1;
  }
  return real(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  static auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
  if (RenameFails(to_dir, to)) {
    errno = EIO;
    return -1;
  }
  return real(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  static auto real = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  if (RenameFails(to_dir, to)) {
    errno = EIO;
    return -1;
  }
  return real(from_dir, from, to_dir, to, flags);
}

int open(const char* path, int flags, ...) {
  static auto real = Next<int (*)(const char*, int, ...)>("open");
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArgument(flags, args);
  va_end(args);
  RemoveOnOpen(path);
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  static auto real = Next<int (*)(const char*, int, ...)>("open64");
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArgument(flags, args);
  va_end(args);
  RemoveOnOpen(path);
  return real(path, flags, mode);
}

int __open_2(const char* path, int flags) {
  static auto real = Next<int (*)(const char*, int)>("__open_2");
  RemoveOnOpen(path);
  return real(path, flags);
}

int __open64_2(const char* path, int flags) {
  static auto real = Next<int (*)(const char*, int)>("__open64_2");
  RemoveOnOpen(path);
  return real(path, flags);
}

int openat(int dir_fd, const char* path, int flags, ...) {
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat");
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArgument(flags, args);
  va_end(args);
  RemoveOnOpen(path);
  return real(dir_fd, path, flags, mode);
}

DIR* opendir(const char* name) {
  static auto real = Next<DIR* (*)(const char*)>("opendir");
  if (Listed("TS2_FAULT_LIST", name)) {
    Log("list", name);
    errno = EACCES;
    return nullptr;
  }
  return real(name);
}

int closedir(DIR* dir) {
  static auto real = Next<int (*)(DIR*)>("closedir");
  if (dir == g_failing_dir) g_failing_dir = nullptr;
  return real(dir);
}

dirent* readdir(DIR* dir) {
  static auto real = Next<dirent* (*)(DIR*)>("readdir");
  return ReadEntry(dir, real);
}

dirent64* readdir64(DIR* dir) {
  static auto real = Next<dirent* (*)(DIR*)>("readdir64");
  return reinterpret_cast<dirent64*>(ReadEntry(dir, real));
}

}  // extern "C"
