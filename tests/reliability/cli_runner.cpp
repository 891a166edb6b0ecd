/*
 * Runs programs as child processes for the tests and reports how they ended. Prepare builds the
 * arguments and the environment, and Spawn forks, connects the three standard streams and executes
 * the program. RunProgram waits under a deadline and returns the exit state with all the output,
 * whereas StartProgram returns at once and leaves the caller a process to wait for, which
 * WaitProgram does. Journals go below the working folder in both cases, and StateHomeIn gives the
 * test's own process the same setting for as long as it lives.
 */
#include "reliability/cli_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace ts2::reliability {
namespace {

// Long enough for the largest tree on a slow machine; only a hang should ever reach it.
constexpr auto kWatchdog = std::chrono::minutes(10);

// argv and envp point into the strings of the first two vectors, so those must neither change nor
// go away while the pointers are in use. A copy of the struct would still point into the original.
struct Prepared {
  std::vector<std::string> argv_texts;
  std::vector<std::string> env_texts;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

void SetVariable(std::vector<std::string>& env, const std::string& name, const std::string& value) {
  // The equals sign belongs to the prefix, so that HOME does not match an entry for HOME_DIR.
  std::string prefix = name + "=";
  for (std::string& entry : env) {
    if (entry.compare(0, prefix.size(), prefix) == 0) {
      entry = prefix + value;
      return;
    }
  }
  env.push_back(prefix + value);
}

// A variable that is not set and one that is set to nothing both give an empty string.
std::string Variable(const std::vector<std::string>& env, const std::string& name) {
  std::string prefix = name + "=";
  for (const std::string& entry : env) {
    if (entry.compare(0, prefix.size(), prefix) == 0) return entry.substr(prefix.size());
  }
  return {};
}

Prepared Prepare(const std::vector<std::string>& args, const std::string& cwd,
                 const RunOptions& options) {
  Prepared p;
  p.argv_texts.push_back(options.program.empty() ? std::string(TS2_CLI_PATH) : options.program);
  p.argv_texts.insert(p.argv_texts.end(), args.begin(), args.end());
  for (char** e = environ; *e != nullptr; ++e) p.env_texts.emplace_back(*e);
  // Journals of the runs in one working folder stay there, so that a later run finds what an
  // earlier one left, and nothing reaches the user's home.
  SetVariable(p.env_texts, "XDG_STATE_HOME", cwd + "/.state");
  // Comes after the state folder, so a caller can set another one, and before the preload, which
  // therefore wins over a caller's own LD_PRELOAD.
  for (const auto& [name, value] : options.environment) SetVariable(p.env_texts, name, value);
  if (options.preload_faults) {
    SetVariable(p.env_texts, "LD_PRELOAD", TS2_FAULT_SHIM);
    if (kSanitized) {
      // The shim comes before the sanitizer runtime in the list of libraries, which it accepts
      // when told; the shim itself is built without sanitizers.
      std::string asan = Variable(p.env_texts, "ASAN_OPTIONS");
      // The options already there are kept: "a=1" becomes "a=1:verify_asan_link_order=0".
      SetVariable(p.env_texts, "ASAN_OPTIONS",
                  (asan.empty() ? "" : asan + ":") + "verify_asan_link_order=0");
    }
  }
  // The pointers are taken only when all the texts are in place, as adding another string could
  // move the earlier ones. execve needs the null pointer at the end of each list.
  for (std::string& text : p.argv_texts) p.argv.push_back(text.data());
  p.argv.push_back(nullptr);
  for (std::string& text : p.env_texts) p.envp.push_back(text.data());
  p.envp.push_back(nullptr);
  return p;
}

int TemporaryFile(const char* stem, std::string& path) {
  path = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  // mkstemp writes the name it chose over the X's in path, and the caller needs that name to
  // remove the file.
  int fd = mkstemp(path.data());
  if (fd < 0) ADD_FAILURE() << "mkstemp failed";
  return fd;
}

std::string Drain(int fd) {
  std::string text;
  // The child wrote through a copy of this descriptor, which shares its position, so reading would
  // otherwise start at the end of the output.
  lseek(fd, 0, SEEK_SET);
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

pid_t Spawn(Prepared& p, const std::string& cwd, const RunOptions& options, int in_fd, int out_fd,
            int err_fd) {
  pid_t child = fork();
  if (child == 0) {
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    // Zero means no limit. It is set in the child, so the test process keeps its own.
    if (options.address_limit != 0) {
      rlimit limit{options.address_limit, options.address_limit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    }
    if (chdir(cwd.c_str()) != 0) _exit(126);
    // The folder has changed by now, so a relative program path is resolved from cwd; PATH is not
    // searched. If a step fails, _exit ends the child without running the test process's exit
    // handlers a second time, with 125 for the limit, 126 for the folder and 127 for the program.
    execve(p.argv[0], p.argv.data(), p.envp.data());
    _exit(127);
  }
  return child;
}

}  // namespace

std::string Lines(const std::vector<std::string>& values) {
  std::string text;
  for (const std::string& value : values) {
    if (!text.empty()) text += '\n';
    text += value;
  }
  return text;
}

RunResult RunProgram(const std::vector<std::string>& args, const std::string& cwd,
                     const RunOptions& options) {
  RunResult result;
  Prepared p = Prepare(args, cwd, options);
  // Files are used rather than pipes because nothing is read until the child has ended: a child
  // with much output would block on a full pipe.
  std::string in_path, out_path, err_path;
  int in_fd = TemporaryFile("ts2-rel-in", in_path);
  int out_fd = TemporaryFile("ts2-rel-out", out_path);
  int err_fd = TemporaryFile("ts2-rel-err", err_path);
  if (write(in_fd, options.input.data(), options.input.size()) !=
      static_cast<ssize_t>(options.input.size())) {
    ADD_FAILURE() << "cannot write the input";
  }
  // The child shares this position too and would find the input already at its end.
  lseek(in_fd, 0, SEEK_SET);
  pid_t child = Spawn(p, cwd, options, in_fd, out_fd, err_fd);

  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + kWatchdog;
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) {
      ADD_FAILURE() << "waitpid failed";
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      result.hung = true;
      // The blocking wait that follows collects the killed child, so no zombie is left and status
      // is filled in for the lines below.
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(pause);
    // The pause doubles from 0.2 ms up to 20 ms, so short runs are noticed quickly and long ones
    // cost little processor time.
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(20));
  }
  result.signaled = WIFSIGNALED(status);
  result.signal = result.signaled ? WTERMSIG(status) : 0;
  // A signal is reported as a shell does it: SIGKILL, 9, gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + result.signal;
  result.out = Drain(out_fd);
  result.err = Drain(err_fd);
  for (int fd : {in_fd, out_fd, err_fd}) close(fd);
  for (const std::string& path : {in_path, out_path, err_path}) unlink(path.c_str());
  return result;
}

pid_t StartProgram(const std::vector<std::string>& args, const std::string& cwd,
                   const RunOptions& options) {
  Prepared p = Prepare(args, cwd, options);
  // One descriptor serves all three streams. It closes itself in the child when the program
  // starts, while the copies made by dup2 stay open.
  int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  pid_t child = Spawn(p, cwd, options, null_fd, null_fd, null_fd);
  close(null_fd);
  return child;
}

// Returns the raw status, to be read with WIFEXITED and its kin, unlike the exit code in
// RunResult. There is no deadline here; a wait broken off by a signal is taken up again.
int WaitProgram(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

StateHomeIn::StateHomeIn(const std::string& cwd) {
  // old_ stays empty when the variable was not set, so the destructor can remove it again instead
  // of leaving it set to nothing.
  if (const char* old = std::getenv("XDG_STATE_HOME")) old_ = old;
  setenv("XDG_STATE_HOME", (cwd + "/.state").c_str(), 1);
}

StateHomeIn::~StateHomeIn() {
  if (old_) {
    setenv("XDG_STATE_HOME", old_->c_str(), 1);
  } else {
    unsetenv("XDG_STATE_HOME");
  }
}

}  // namespace ts2::reliability
