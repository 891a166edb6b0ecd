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
//   TS2_FAULT_KILL_ON_WRITE   the N-th positioned write (pwrite, pwritev) onto these paths, N
//                             TS2_FAULT_KILL_ON_WRITE_COUNT (default 1), stores the first
//                             half of its bytes and kills the program (SIGKILL): a command cut
//                             short in the middle of a page's write
//   TS2_FAULT_LIST            opendir() of these folders fails with EACCES
//   TS2_FAULT_READDIR         readdir() of these folders fails with EIO after the first name
//   TS2_FAULT_SYNCFS          any value: syncfs() fails with EIO
//   TS2_FAULT_REMOVE_ON_OPEN  lines "TRIGGER\tVICTIM": opening TRIGGER first removes VICTIM
//                             (a file, or a folder with everything in it)
//   TS2_FAULT_APPEND_ON_OPEN  lines "TRIGGER\tVICTIM": the first opening of TRIGGER first appends
//                             the line kAppendedEdit to the file VICTIM, as another program
//                             editing it while the command runs would
//   TS2_FAULT_SWAP_ON_OPEN    one line "TRIGGER\tFOLDER\tTARGET": the first opening of TRIGGER
//                             (open, or the opendir that lists a folder) first renames FOLDER
//                             to FOLDER.moved and puts a symbolic link to TARGET in its place,
//                             as a hostile user of a shared folder would
//   TS2_FAULT_SWAP_AT         N: the swap comes at the N-th opening of TRIGGER instead
//   TS2_FAULT_LOG             a file that gets one line "KIND PATH" per fault made, so that a
//                             test knows its fault was met and is not passing vacuously
//
// It also records, for the power-cut test, every change the program makes below some folders,
// with enough to replay it:
//
//   TS2_RECORD_ROOTS          the folders (absolute, real paths) whose changes are recorded
//   TS2_RECORD_LOG            the file that gets them, in the order the calls returned: the
//                             calls that change files are made one at a time while it is set
//
// Each change is a line "KIND DEV INO NUMBER PARTS LENGTH..." followed by the PARTS byte
// strings of the given LENGTHs and a '\n'. KIND is write (NUMBER the offset, the parts the bytes
// written), truncate (NUMBER the length), create, mkdir, rmdir, unlink (the part the path),
// rename, link (the parts the old and the new path), fsync, fdatasync (the part the path of
// the descriptor), syncfs or sync. DEV and INO name the file written, truncated, created or
// synced (0 for the others).
//
// Only C library calls are used here: the shim sits in front of the sanitizer runtime too.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <linux/openat2.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// Another program's edit of a page, as TS2_FAULT_APPEND_ON_OPEN makes it.
constexpr char kAppendedEdit[] = "<P>an edit by another program</P>\n";
bool g_appended = false;

void AppendOnOpen(const char* path) {
  if (path == nullptr || g_appended || std::getenv("TS2_FAULT_APPEND_ON_OPEN") == nullptr) return;
  static auto real_open = Next<int (*)(const char*, int, ...)>("open");
  static auto real_write = Next<ssize_t (*)(int, const void*, std::size_t)>("write");
  std::size_t n = std::strlen(path);
  ForEachLine("TS2_FAULT_APPEND_ON_OPEN", [&](const char* line, std::size_t length) {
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
    g_appended = true;
    int fd = real_open(victim, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return true;
    if (real_write(fd, kAppendedEdit, sizeof kAppendedEdit - 1) > 0) Log("append", victim);
    close(fd);
    return true;
  });
}

bool g_swapped = false;
long g_trigger_openings = 0;

void SwapOnOpen(const char* path) {
  const char* line = std::getenv("TS2_FAULT_SWAP_ON_OPEN");
  if (path == nullptr || line == nullptr || g_swapped) return;
  const char* first = std::strchr(line, '\t');
  const char* second = first == nullptr ? nullptr : std::strchr(first + 1, '\t');
  if (second == nullptr) return;
  const std::size_t n = std::strlen(path);
  if (static_cast<std::size_t>(first - line) != n || std::memcmp(line, path, n) != 0) return;
  const char* count = std::getenv("TS2_FAULT_SWAP_AT");
  if (++g_trigger_openings < (count != nullptr ? std::atol(count) : 1)) return;
  char folder[PATH_MAX + 1];
  char moved[PATH_MAX + 16];
  const std::size_t length = static_cast<std::size_t>(second - first - 1);
  if (length > PATH_MAX) return;
  std::memcpy(folder, first + 1, length);
  folder[length] = '\0';
  std::snprintf(moved, sizeof moved, "%s.moved", folder);
  g_swapped = true;
  static auto real_rename = Next<int (*)(const char*, const char*)>("rename");
  if (real_rename(folder, moved) == 0 && symlink(second + 1, folder) == 0) Log("swap", folder);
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

// The positioned writes met so far onto the paths of TS2_FAULT_KILL_ON_WRITE.
int g_writes_before_kill = 0;

// Returns true when this positioned write onto fd is the one to cut short and then kill.
bool KillsMidWrite(int fd) {
  if (std::getenv("TS2_FAULT_KILL_ON_WRITE") == nullptr) return false;
  char path[PATH_MAX + 1];
  if (!PathOfFd(fd, path, sizeof path) || !Listed("TS2_FAULT_KILL_ON_WRITE", path)) return false;
  const char* count = std::getenv("TS2_FAULT_KILL_ON_WRITE_COUNT");
  if (++g_writes_before_kill != (count != nullptr ? std::atoi(count) : 1)) return false;
  Log("kill", path);
  return true;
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

// ----- recording -----

// Held around each recorded call and its line, so that the log's order is the order in which
// the calls took effect, also between the program's threads. Recursive: a recorded call may
// reach another one through the fault code.
pthread_mutex_t g_record_lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

bool Recording() { return std::getenv("TS2_RECORD_LOG") != nullptr; }

// Holds the recording lock for its lifetime while recording; else nothing.
class RecordScope {
 public:
  RecordScope() : held_(Recording()) {
    if (held_) pthread_mutex_lock(&g_record_lock);
  }
  RecordScope(const RecordScope&) = delete;
  RecordScope& operator=(const RecordScope&) = delete;
  ~RecordScope() {
    if (held_) pthread_mutex_unlock(&g_record_lock);
  }
  bool held() const { return held_; }

 private:
  bool held_;
};

// True when path lies below one of the recorded folders.
bool UnderRoots(const char* path) {
  std::size_t n = std::strlen(path);
  return ForEachLine("TS2_RECORD_ROOTS", [&](const char* line, std::size_t length) {
    return length > 0 && n > length && std::memcmp(line, path, length) == 0 &&
           path[length] == '/';
  });
}

// Puts into out the absolute form of path taken from dir_fd (AT_FDCWD: the current folder).
bool AbsolutePath(int dir_fd, const char* path, char* out, std::size_t size) {
  if (path == nullptr) return false;
  if (path[0] == '/') {
    if (std::strlen(path) >= size) return false;
    std::strcpy(out, path);
    return true;
  }
  if (dir_fd == AT_FDCWD) {
    if (getcwd(out, size) == nullptr) return false;
  } else if (!PathOfFd(dir_fd, out, size)) {
    return false;
  }
  std::size_t used = std::strlen(out);
  if (used + 1 + std::strlen(path) >= size) return false;
  out[used] = '/';
  std::strcpy(out + used + 1, path);
  return true;
}

struct Part {
  const void* bytes;
  std::size_t length;
};

void WriteAllTo(int fd, const void* bytes, std::size_t length) {
  static auto real_write = Next<ssize_t (*)(int, const void*, std::size_t)>("write");
  const char* at = static_cast<const char*>(bytes);
  while (length > 0) {
    ssize_t n = real_write(fd, at, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Appends one change to the log; the caller holds the recording lock.
void Record(const char* kind, const struct stat* st, long long number, const Part* parts,
            int count) {
  static int log_fd = -1;
  if (log_fd < 0) {
    static auto real_open = Next<int (*)(const char*, int, ...)>("open");
    log_fd = real_open(std::getenv("TS2_RECORD_LOG"), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                       0644);
    if (log_fd < 0) return;
  }
  int saved_errno = errno;
  char line[256];
  int n = std::snprintf(line, sizeof line, "%s %llu %llu %lld %d", kind,
                        st != nullptr ? static_cast<unsigned long long>(st->st_dev) : 0ULL,
                        st != nullptr ? static_cast<unsigned long long>(st->st_ino) : 0ULL,
                        number, count);
  for (int i = 0; i < count && n > 0 && static_cast<std::size_t>(n) < sizeof line - 24; ++i) {
    n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), " %zu",
                       parts[i].length);
  }
  line[n++] = '\n';
  WriteAllTo(log_fd, line, static_cast<std::size_t>(n));
  for (int i = 0; i < count; ++i) WriteAllTo(log_fd, parts[i].bytes, parts[i].length);
  WriteAllTo(log_fd, "\n", 1);
  errno = saved_errno;
}

void RecordPath(const char* kind, const struct stat* st, const char* path) {
  Part part{path, std::strlen(path)};
  Record(kind, st, 0, &part, 1);
}

// True when fd is a file below the recorded folders; fills its stat and path.
bool RecordedFd(int fd, struct stat& st, char* path, std::size_t size) {
  return PathOfFd(fd, path, size) && UnderRoots(path) && fstat(fd, &st) == 0;
}

// Where a write through fd lands: its offset, or the end of the file for O_APPEND.
long long WriteOffset(int fd, const struct stat& st) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_APPEND) != 0) return static_cast<long long>(st.st_size);
  return static_cast<long long>(lseek(fd, 0, SEEK_CUR));
}

// Records a write of written bytes of parts (in order) at offset.
void RecordWrite(const struct stat& st, long long offset, const iovec* parts, int count,
                 ssize_t written) {
  if (written <= 0) return;
  Part kept[64];
  int used = 0;
  auto left = static_cast<std::size_t>(written);
  for (int i = 0; i < count && i < 64 && left > 0; ++i) {
    std::size_t take = parts[i].iov_len < left ? parts[i].iov_len : left;
    kept[used++] = {parts[i].iov_base, take};
    left -= take;
  }
  Record("write", &st, offset, kept, used);
}

// Around an open that may create or truncate a file: what was there before, then the change.
class OpenRecord {
 public:
  OpenRecord(const RecordScope& scope, int dir_fd, const char* path, int flags) : flags_(flags) {
    if (!scope.held() || (flags & (O_CREAT | O_TRUNC)) == 0) return;
    if (!AbsolutePath(dir_fd, path, path_, sizeof path_) || !UnderRoots(path_)) return;
    wanted_ = true;
    struct stat st {};
    existed_ = fstatat(AT_FDCWD, path_, &st, (flags & O_NOFOLLOW) != 0 ? AT_SYMLINK_NOFOLLOW : 0) == 0;
  }
  void Done(int fd) {
    struct stat st {};
    if (!wanted_ || fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (!existed_) {
      RecordPath("create", &st, path_);
    } else if ((flags_ & O_TRUNC) != 0) {
      Record("truncate", &st, 0, nullptr, 0);
    }
  }

 private:
  int flags_;
  bool wanted_ = false;
  bool existed_ = false;
  char path_[PATH_MAX + 1] = {};
};

// Records a change of names once it succeeded: kind with the path or paths, from dir_fd.
void RecordNames(const char* kind, int from_dir, const char* from, int to_dir, const char* to) {
  char from_path[PATH_MAX + 1];
  char to_path[PATH_MAX + 1];
  if (!AbsolutePath(from_dir, from, from_path, sizeof from_path)) return;
  if (to == nullptr) {
    if (UnderRoots(from_path)) RecordPath(kind, nullptr, from_path);
    return;
  }
  if (!AbsolutePath(to_dir, to, to_path, sizeof to_path)) return;
  if (!UnderRoots(from_path) && !UnderRoots(to_path)) return;
  Part parts[2] = {{from_path, std::strlen(from_path)}, {to_path, std::strlen(to_path)}};
  Record(kind, nullptr, 0, parts, 2);
}

// True when the path, from dir_fd, names a folder (not through a link).
bool IsFolder(int dir_fd, const char* path) {
  struct stat st {};
  return fstatat(dir_fd, path, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// Records a sync of fd as kind, when fd lies below the recorded folders.
void RecordSync(const char* kind, int fd) {
  struct stat st {};
  char path[PATH_MAX + 1];
  if (RecordedFd(fd, st, path, sizeof path)) RecordPath(kind, &st, path);
}

int CreatedTemporary(const RecordScope& scope, int fd, const char* path) {
  char absolute[PATH_MAX + 1];
  struct stat st {};
  if (scope.held() && fd >= 0 && AbsolutePath(AT_FDCWD, path, absolute, sizeof absolute) &&
      UnderRoots(absolute) && fstat(fd, &st) == 0) {
    RecordPath("create", &st, absolute);
  }
  return fd;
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
  RecordScope scope;
  long long allowed = WriteAllowance(fd, count, -1);
  if (allowed < 0) {
    errno = ENOSPC;
    return -1;
  }
  struct stat st {};
  char path[PATH_MAX + 1];
  const bool recorded = scope.held() && RecordedFd(fd, st, path, sizeof path);
  const long long offset = recorded ? WriteOffset(fd, st) : 0;
  ssize_t n = real(fd, buffer, static_cast<std::size_t>(allowed));
  if (recorded) {
    iovec part{const_cast<void*>(buffer), static_cast<std::size_t>(allowed)};
    RecordWrite(st, offset, &part, 1, n);
  }
  return n;
}

ssize_t writev(int fd, const iovec* parts, int count) {
  static auto real = Next<ssize_t (*)(int, const iovec*, int)>("writev");
  RecordScope scope;
  struct stat st {};
  char path[PATH_MAX + 1];
  const bool recorded = scope.held() && RecordedFd(fd, st, path, sizeof path);
  const long long offset = recorded ? WriteOffset(fd, st) : 0;
  ssize_t n = real(fd, parts, count);
  if (recorded) RecordWrite(st, offset, parts, count, n);
  return n;
}

// A positioned write stores what fits, as on a disk that fills up under it.
static ssize_t PositionedWrite(ssize_t (*real)(int, const void*, std::size_t, off_t), int fd,
                               const void* buffer, std::size_t count, off_t offset) {
  RecordScope scope;
  long long allowed = WriteAllowance(fd, count, static_cast<long long>(offset));
  if (allowed < 0) {
    errno = ENOSPC;
    return -1;
  }
  struct stat st {};
  char path[PATH_MAX + 1];
  const bool recorded = scope.held() && RecordedFd(fd, st, path, sizeof path);
  const bool kill = KillsMidWrite(fd);
  if (kill) allowed /= 2;
  ssize_t n = real(fd, buffer, static_cast<std::size_t>(allowed), offset);
  if (kill) raise(SIGKILL);
  if (recorded) {
    iovec part{const_cast<void*>(buffer), static_cast<std::size_t>(allowed)};
    RecordWrite(st, static_cast<long long>(offset), &part, 1, n);
  }
  return n;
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
  RecordScope scope;
  std::size_t total = 0;
  for (int i = 0; i < count; ++i) total += parts[i].iov_len;
  long long allowed = WriteAllowance(fd, total, static_cast<long long>(offset));
  if (allowed < 0) {
    errno = ENOSPC;
    return -1;
  }
  struct stat st {};
  char path[PATH_MAX + 1];
  const bool recorded = scope.held() && RecordedFd(fd, st, path, sizeof path);
  const bool kill = KillsMidWrite(fd);
  if (kill) allowed /= 2;
  ssize_t n;
  if (static_cast<std::size_t>(allowed) == total) {
    n = real(fd, parts, count, offset);
  } else {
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
    n = real(fd, cut, used, offset);
  }
  if (kill) raise(SIGKILL);
  if (recorded) RecordWrite(st, static_cast<long long>(offset), parts, count, n);
  return n;
}

ssize_t pwritev(int fd, const iovec* parts, int count, off_t offset) {
  static auto real = Next<ssize_t (*)(int, const iovec*, int, off_t)>("pwritev");
  return VectorWrite(real, fd, parts, count, offset);
}

ssize_t pwritev64(int fd, const iovec* parts, int count, off_t offset) {
  static auto real = Next<ssize_t (*)(int, const iovec*, int, off_t)>("pwritev64");
  return VectorWrite(real, fd, parts, count, offset);
}

static int TruncateFd(int (*real)(int, off_t), int fd, off_t length) {
  RecordScope scope;
  struct stat st {};
  char path[PATH_MAX + 1];
  const bool recorded = scope.held() && RecordedFd(fd, st, path, sizeof path);
  int result = real(fd, length);
  if (recorded && result == 0) Record("truncate", &st, static_cast<long long>(length), nullptr, 0);
  return result;
}

int ftruncate(int fd, off_t length) {
  static auto real = Next<int (*)(int, off_t)>("ftruncate");
  return TruncateFd(real, fd, length);
}

int ftruncate64(int fd, off_t length) {
  static auto real = Next<int (*)(int, off_t)>("ftruncate64");
  return TruncateFd(real, fd, length);
}

static int TruncatePath(int (*real)(const char*, off_t), const char* path, off_t length) {
  RecordScope scope;
  int result = real(path, length);
  char absolute[PATH_MAX + 1];
  struct stat st {};
  if (scope.held() && result == 0 && AbsolutePath(AT_FDCWD, path, absolute, sizeof absolute) &&
      UnderRoots(absolute) && stat(absolute, &st) == 0) {
    Record("truncate", &st, static_cast<long long>(length), nullptr, 0);
  }
  return result;
}

int truncate(const char* path, off_t length) {
  static auto real = Next<int (*)(const char*, off_t)>("truncate");
  return TruncatePath(real, path, length);
}

int truncate64(const char* path, off_t length) {
  static auto real = Next<int (*)(const char*, off_t)>("truncate64");
  return TruncatePath(real, path, length);
}

int rename(const char* from, const char* to) {
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  RecordScope scope;
  if (RenameFails(AT_FDCWD, to)) {
    errno = EIO;
    return -1;
  }
  int result = real(from, to);
  if (scope.held() && result == 0) RecordNames("rename", AT_FDCWD, from, AT_FDCWD, to);
  return result;
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  static auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
  RecordScope scope;
  if (RenameFails(to_dir, to)) {
    errno = EIO;
    return -1;
  }
  int result = real(from_dir, from, to_dir, to);
  if (scope.held() && result == 0) RecordNames("rename", from_dir, from, to_dir, to);
  return result;
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  static auto real = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  RecordScope scope;
  if (RenameFails(to_dir, to)) {
    errno = EIO;
    return -1;
  }
  int result = real(from_dir, from, to_dir, to, flags);
  // An exchange of two names is no rename; the recording names it so that a test refuses it.
  if (scope.held() && result == 0) {
    RecordNames((flags & RENAME_EXCHANGE) != 0 ? "exchange" : "rename", from_dir, from, to_dir,
                to);
  }
  return result;
}

int link(const char* from, const char* to) {
  static auto real = Next<int (*)(const char*, const char*)>("link");
  RecordScope scope;
  int result = real(from, to);
  if (scope.held() && result == 0) RecordNames("link", AT_FDCWD, from, AT_FDCWD, to);
  return result;
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  static auto real = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
  RecordScope scope;
  int result = real(from_dir, from, to_dir, to, flags);
  if (scope.held() && result == 0) RecordNames("link", from_dir, from, to_dir, to);
  return result;
}

int unlink(const char* path) {
  static auto real = Next<int (*)(const char*)>("unlink");
  RecordScope scope;
  int result = real(path);
  if (scope.held() && result == 0) RecordNames("unlink", AT_FDCWD, path, AT_FDCWD, nullptr);
  return result;
}

int unlinkat(int dir_fd, const char* path, int flags) {
  static auto real = Next<int (*)(int, const char*, int)>("unlinkat");
  RecordScope scope;
  int result = real(dir_fd, path, flags);
  if (scope.held() && result == 0) {
    RecordNames((flags & AT_REMOVEDIR) != 0 ? "rmdir" : "unlink", dir_fd, path, AT_FDCWD, nullptr);
  }
  return result;
}

int rmdir(const char* path) {
  static auto real = Next<int (*)(const char*)>("rmdir");
  RecordScope scope;
  int result = real(path);
  if (scope.held() && result == 0) RecordNames("rmdir", AT_FDCWD, path, AT_FDCWD, nullptr);
  return result;
}

// The C library's remove reaches unlink and rmdir inside itself, past this shim.
int remove(const char* path) {
  static auto real = Next<int (*)(const char*)>("remove");
  RecordScope scope;
  const bool folder = scope.held() && IsFolder(AT_FDCWD, path);
  int result = real(path);
  if (scope.held() && result == 0) {
    RecordNames(folder ? "rmdir" : "unlink", AT_FDCWD, path, AT_FDCWD, nullptr);
  }
  return result;
}

int mkdir(const char* path, mode_t mode) {
  static auto real = Next<int (*)(const char*, mode_t)>("mkdir");
  RecordScope scope;
  int result = real(path, mode);
  if (scope.held() && result == 0) RecordNames("mkdir", AT_FDCWD, path, AT_FDCWD, nullptr);
  return result;
}

int mkdirat(int dir_fd, const char* path, mode_t mode) {
  static auto real = Next<int (*)(int, const char*, mode_t)>("mkdirat");
  RecordScope scope;
  int result = real(dir_fd, path, mode);
  if (scope.held() && result == 0) RecordNames("mkdir", dir_fd, path, AT_FDCWD, nullptr);
  return result;
}

int fsync(int fd) {
  static auto real = Next<int (*)(int)>("fsync");
  RecordScope scope;
  int result = real(fd);
  if (scope.held() && result == 0) RecordSync("fsync", fd);
  return result;
}

int fdatasync(int fd) {
  static auto real = Next<int (*)(int)>("fdatasync");
  RecordScope scope;
  int result = real(fd);
  if (scope.held() && result == 0) RecordSync("fdatasync", fd);
  return result;
}

int syncfs(int fd) {
  static auto real = Next<int (*)(int)>("syncfs");
  RecordScope scope;
  if (std::getenv("TS2_FAULT_SYNCFS") != nullptr) {
    char path[PATH_MAX + 1];
    Log("syncfs", PathOfFd(fd, path, sizeof path) ? path : "?");
    errno = EIO;
    return -1;
  }
  int result = real(fd);
  struct stat st {};
  if (scope.held() && result == 0 && fstat(fd, &st) == 0) Record("syncfs", &st, 0, nullptr, 0);
  return result;
}

void sync() {
  static auto real = Next<void (*)()>("sync");
  RecordScope scope;
  real();
  if (scope.held()) Record("sync", nullptr, 0, nullptr, 0);
}

// The temporary-file makers open their file inside the C library, past this shim.
int mkstemp(char* path) {
  static auto real = Next<int (*)(char*)>("mkstemp");
  RecordScope scope;
  return CreatedTemporary(scope, real(path), path);
}

int mkstemp64(char* path) {
  static auto real = Next<int (*)(char*)>("mkstemp64");
  RecordScope scope;
  return CreatedTemporary(scope, real(path), path);
}

int mkostemp(char* path, int flags) {
  static auto real = Next<int (*)(char*, int)>("mkostemp");
  RecordScope scope;
  return CreatedTemporary(scope, real(path, flags), path);
}

int mkostemp64(char* path, int flags) {
  static auto real = Next<int (*)(char*, int)>("mkostemp64");
  RecordScope scope;
  return CreatedTemporary(scope, real(path, flags), path);
}

int open(const char* path, int flags, ...) {
  static auto real = Next<int (*)(const char*, int, ...)>("open");
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArgument(flags, args);
  va_end(args);
  RemoveOnOpen(path);
  AppendOnOpen(path);
  SwapOnOpen(path);
  RecordScope scope;
  OpenRecord record(scope, AT_FDCWD, path, flags);
  int fd = real(path, flags, mode);
  record.Done(fd);
  return fd;
}

int open64(const char* path, int flags, ...) {
  static auto real = Next<int (*)(const char*, int, ...)>("open64");
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArgument(flags, args);
  va_end(args);
  RemoveOnOpen(path);
  AppendOnOpen(path);
  SwapOnOpen(path);
  RecordScope scope;
  OpenRecord record(scope, AT_FDCWD, path, flags);
  int fd = real(path, flags, mode);
  record.Done(fd);
  return fd;
}

int __open_2(const char* path, int flags) {
  static auto real = Next<int (*)(const char*, int)>("__open_2");
  RemoveOnOpen(path);
  AppendOnOpen(path);
  SwapOnOpen(path);
  RecordScope scope;
  OpenRecord record(scope, AT_FDCWD, path, flags);
  int fd = real(path, flags);
  record.Done(fd);
  return fd;
}

int __open64_2(const char* path, int flags) {
  static auto real = Next<int (*)(const char*, int)>("__open64_2");
  RemoveOnOpen(path);
  AppendOnOpen(path);
  SwapOnOpen(path);
  RecordScope scope;
  OpenRecord record(scope, AT_FDCWD, path, flags);
  int fd = real(path, flags);
  record.Done(fd);
  return fd;
}

int openat(int dir_fd, const char* path, int flags, ...) {
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat");
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArgument(flags, args);
  va_end(args);
  RemoveOnOpen(path);
  AppendOnOpen(path);
  SwapOnOpen(path);
  RecordScope scope;
  OpenRecord record(scope, dir_fd, path, flags);
  int fd = real(dir_fd, path, flags, mode);
  record.Done(fd);
  return fd;
}

int openat64(int dir_fd, const char* path, int flags, ...) {
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat64");
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArgument(flags, args);
  va_end(args);
  RemoveOnOpen(path);
  RecordScope scope;
  OpenRecord record(scope, dir_fd, path, flags);
  int fd = real(dir_fd, path, flags, mode);
  record.Done(fd);
  return fd;
}

// The program opens the files of the site beneath its top folder through openat2, which the C
// library has no wrapper for: a file it creates so is recorded like any other.
long syscall(long number, ...) {
  static auto real = Next<long (*)(long, ...)>("syscall");
  va_list args;
  va_start(args, number);
  long a[6];
  for (long& arg : a) arg = va_arg(args, long);
  va_end(args);
  if (number != SYS_openat2) return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
  const auto dir_fd = static_cast<int>(a[0]);
  const auto* path = reinterpret_cast<const char*>(a[1]);
  const auto* how = reinterpret_cast<const open_how*>(a[2]);
  RecordScope scope;
  OpenRecord record(scope, dir_fd, path, static_cast<int>(how->flags));
  const long fd = real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
  record.Done(static_cast<int>(fd));
  return fd;
}

DIR* opendir(const char* name) {
  static auto real = Next<DIR* (*)(const char*)>("opendir");
  SwapOnOpen(name);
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
