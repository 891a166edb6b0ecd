/*
 * These helpers give the tests temporary folders, files with known bytes and times, and runs of
 * the command line program. A run forks, sets up the child's streams and folder, executes the
 * program, and hands back its exit status and output as a CliRun. RunCli collects both streams
 * through temporary files, whereas RunCliOnTerminal puts standard error on a pseudo-terminal and
 * throws standard output away.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace ts2::testing {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "ts2-test-XXXXXX").string();
  // mkdtemp replaces the X's inside the string itself, so the path is taken from it afterwards.
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
}

// Errors go into ec, because an exception that leaves a destructor would end the whole test
// program.
TempDir::~TempDir() {
  std::error_code ec;
  // Tests make folders read-only; give write and search back so that removal succeeds.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Links are passed over, since changing permissions through one would alter its target, which
    // may lie outside this folder.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  // If the top folder itself was closed, the walk above found nothing. Once it is open, the second
  // walk can reach what lies below. A folder gets its permissions when it is visited, before the
  // iterator steps into it.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(path_, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::remove_all(path_, ec);
}

std::string TempDir::operator/(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

// Missing parent folders are made first, so tests can write "news/old/b.htm" straight away. A
// failed ASSERT leaves just this function; the calling test carries on.
void WriteFile(const std::string& path, std::string_view bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// An unreadable file marks the test as failed and gives an empty string, the same text as an empty
// file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified, so the names are sorted to make them comparable with a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

// tm counts years from 1900 and months from 0, so 2001, 1, 5 is stored as 101, 0, 5. The -1 lets
// mktime work out whether daylight saving applies. Noon lies far enough from midnight that an
// hour's shift can't change the date.
std::int64_t LocalNoon(int year, int month, int day) {
  std::tm date{};
  date.tm_year = year - 1900;
  date.tm_mon = month - 1;
  date.tm_mday = day;
  date.tm_hour = 12;
  date.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&date));
}

// Access and modification time both get whole seconds, so a test can compare ModificationTimeNs
// with seconds * 1000000000 exactly. For a symbolic link both functions deal with the link itself.
void SetModificationTime(const std::string& path, std::int64_t seconds) {
  timespec times[2];
  times[0].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::int64_t ModificationTimeNs(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The contents of the fixture folder land directly in the given folder and replace files of the
// same name.
void CopyFixture(std::string_view name, const std::string& folder) {
  fs::copy(fs::path(TS2_FIXTURES) / name, folder,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

namespace {
std::string Drain(int fd) {
  std::string text;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}
}  // namespace

// The terminal's text arrives in run.err, and run.out stays empty.
CliRun RunCliOnTerminal(const std::vector<std::string>& args, const std::string& cwd) {
  CliRun run;
  int terminal = -1;
  int other_end = -1;
  if (openpty(&terminal, &other_end, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  pid_t child = fork();
  if (child == 0) {
    close(terminal);
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(other_end, 2);
    // 126 and 127 mark a run that never reached the program. _exit keeps the forked copy from
    // running the test program's exit handlers.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    setenv("XDG_STATE_HOME", (cwd + "/.state").c_str(), 1);
    std::vector<char*> argv;
    std::string program = TS2_CLI_PATH;
    argv.push_back(program.data());
    // execv wants writable char pointers and args is const, so the pointers go to copies, which
    // must live until the call.
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent's copy has to go, or the terminal would still have a writer and the loop below
  // would never end.
  close(other_end);
  // Read until the child has closed its end: EIO on Linux once no writer is left.
  char buffer[4096];
  for (;;) {
    ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got <= 0) break;
    run.err.append(buffer, static_cast<std::size_t>(got));
  }
  close(terminal);
  int status = 0;
  // Waiting comes after reading, since a child that fills the terminal's buffer blocks until
  // someone reads it.
  waitpid(child, &status, 0);
  // A child ended by a signal gives 128 plus its number, so signal 9 gives 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// Files can't fill up as pipes do, so the child may write all its output before anything is read.
CliRun RunCli(const std::vector<std::string>& args, const std::string& cwd, std::string_view input) {
  CliRun run;
  std::string out_path = (fs::temp_directory_path() / "ts2-cli-out-XXXXXX").string();
  std::string err_path = (fs::temp_directory_path() / "ts2-cli-err-XXXXXX").string();
  std::string in_path = (fs::temp_directory_path() / "ts2-cli-in-XXXXXX").string();
  int out_fd = mkstemp(out_path.data());
  int err_fd = mkstemp(err_path.data());
  int in_fd = mkstemp(in_path.data());
  if (write(in_fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    ADD_FAILURE() << "cannot write the input";
  }
  // The child shares this file offset; without going back it would start at the end and read no
  // input.
  lseek(in_fd, 0, SEEK_SET);
  pid_t child = fork();
  if (child == 0) {
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    // Each working folder keeps its own journals, so that runs in one test see each other's.
    setenv("XDG_STATE_HOME", (cwd + "/.state").c_str(), 1);
    std::vector<char*> argv;
    std::string program = TS2_CLI_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // The child's writes moved the shared offsets to the end, so both are rewound before reading.
  lseek(out_fd, 0, SEEK_SET);
  lseek(err_fd, 0, SEEK_SET);
  run.out = Drain(out_fd);
  run.err = Drain(err_fd);
  close(out_fd);
  close(err_fd);
  close(in_fd);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  unlink(in_path.c_str());
  return run;
}

// Empty text passes, an empty line fails, and a last line without LF is checked like the others.
bool OnlyOwnLines(std::string_view err) {
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    if (end == std::string_view::npos) end = err.size();
    if (err.substr(start, end - start).rfind("tessarine2-cli: ", 0) != 0) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace ts2::testing
