#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Runs tessarine2-cli (or another program) the way the reliability tests need: with a fault shim
// preloaded, with extra environment, under an address-space limit, or in the background to be
// killed.
namespace ts2::reliability {

// True when this build runs under AddressSanitizer; its shadow memory rules out an
// address-space limit, and the largest trees are left to the plain build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

using Environment = std::vector<std::pair<std::string, std::string>>;

struct RunOptions {
  std::string program;              // the program run; empty: tessarine2-cli
  Environment environment;          // set in the child, on top of this process's own
  bool preload_faults = false;      // preload the fault shim
  std::uint64_t address_limit = 0;  // RLIMIT_AS of the child in bytes; 0 leaves it alone
  std::string input;                // stdin of the child
};

struct RunResult {
  int status = -1;       // the exit status; 128 + signal for a child killed by a signal
  bool signaled = false;
  int signal = 0;
  bool hung = false;     // the watchdog had to end it
  std::string out;
  std::string err;
};

// Runs the program with args in cwd and waits for it. A child that has not ended after a
// generous watchdog (minutes) is killed and reported as hung, so that a hang fails the test
// instead of stalling the suite.
RunResult RunProgram(const std::vector<std::string>& args, const std::string& cwd,
                     const RunOptions& options = {});

// Starts the program in the background with stdout and stderr discarded; returns its pid.
pid_t StartProgram(const std::vector<std::string>& args, const std::string& cwd,
                   const RunOptions& options = {});

// Waits for a started program; returns its wait status.
int WaitProgram(pid_t pid);

// Returns value's lines joined with '\n', the list form of the fault shim's variables.
std::string Lines(const std::vector<std::string>& values);

// Points this process's XDG_STATE_HOME where RunProgram puts the child's, cwd/.state, for as
// long as it lives, so that the test's own lookups of journals and locks see the child's.
class StateHomeIn {
 public:
  explicit StateHomeIn(const std::string& cwd);
  ~StateHomeIn();
  StateHomeIn(const StateHomeIn&) = delete;
  StateHomeIn& operator=(const StateHomeIn&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace ts2::reliability
