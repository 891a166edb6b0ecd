// The crash test: tessarine2-cli runs find and replace over a site of a few thousand pages and
// is killed with SIGKILL at a random moment; one more command then runs, which clears up what
// the killed one left (and is itself killed now and then, before a last one runs). After every
// round each page holds its original bytes or its fully processed bytes, never anything
// between, and no temporary file is left in the site.
//
// The rounds alternate between the replacement and its inverse, so that every round finds
// pages to rewrite. TS2_KILL_ROUNDS sets the number of rounds (the suite runs a few; run
//   TS2_KILL_ROUNDS=200 test_reliability --gtest_filter='Kill*'
// for the full test) and TS2_KILL_SEED the seed of the kill moments.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "reliability/cli_runner.h"
#include "reliability/tree.h"
#include "support/test_support.h"

namespace ts2::reliability {
namespace {

using Args = std::vector<std::string>;
using Pages = std::map<std::string, std::string>;  // path below the site to bytes

constexpr const char* kFind = "old";
constexpr const char* kReplacement = "a much newer";
constexpr int kFolders = 7;          // top folders, each with as many subfolders
constexpr int kPagesPerFolder = 45;  // in each of the 56 folders: 2,520 pages

long Setting(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 10) : fallback;
}

// Pages of a few kilobytes with the find text here and there; a few without it, a few .txt.
Pages MakePages() {
  std::mt19937 random(4711);
  const char* words[] = {"site", "page", "news", "<B>bold</B>", "<IMG SRC=\"a.gif\">", "text",
                         "older", "gold", "bold", "\r\n", "link", "<P>"};
  Pages pages;
  auto add_folder = [&](const std::string& folder) {
    for (int i = 0; i < kPagesPerFolder; ++i) {
      std::string name = folder + "page" + std::to_string(i) + (i % 9 == 0 ? ".txt" : ".htm");
      std::string text = "<HTML><BODY>\r\n";
      // A third of the pages begin with a few blocks that no change reaches, which the journal
      // leaves out.
      if (i % 3 == 1) {
        const char* plain[] = {"site", "page", "news", "text", "link", "<P>", "\r\n"};
        const auto start_wanted = 4500 + random() % 6000;
        while (text.size() < start_wanted) {
          text += ' ';
          text += plain[random() % std::size(plain)];
        }
      }
      auto words_wanted = 200 + random() % 900;
      bool with_find = i % 11 != 5;
      for (unsigned long w = 0; w < words_wanted; ++w) {
        if (with_find && random() % 17 == 0) {
          text += " old";
        } else {
          text += ' ';
          text += words[random() % std::size(words)];
        }
      }
      text += "\r\n</BODY></HTML>\r\n";
      pages[name] = text;
    }
  };
  add_folder("");
  for (int f = 0; f < kFolders; ++f) {
    std::string top = "f" + std::to_string(f) + "/";
    add_folder(top);
    for (int s = 0; s < kFolders; ++s) add_folder(top + "s" + std::to_string(s) + "/");
  }
  return pages;
}

void WritePages(const std::string& root, const Pages& pages) {
  for (const auto& [path, bytes] : pages) PutFile(root + "/" + path, bytes);
}

Pages ReadPages(const std::string& root, const Pages& like) {
  Pages pages;
  for (const auto& [path, bytes] : like) pages[path] = Bytes(root + "/" + path);
  return pages;
}

Args Replace(const std::string& site, bool forward) {
  return {"-q", "--set", "CaseSens=1", "--set", "AllowWilds=0", "process", site, "--replace",
          forward ? kFind : kReplacement, "--with", forward ? kReplacement : kFind};
}

TEST(KillTest, EveryPageIsWholeAfterAKillAtAnyMoment) {
  const long rounds = Setting("TS2_KILL_ROUNDS", kSanitized ? 8 : 20);
  const auto seed = static_cast<unsigned>(Setting("TS2_KILL_SEED", std::random_device{}()));
  std::cout << "kill test: " << rounds << " rounds, TS2_KILL_SEED=" << seed << "\n";
  std::mt19937 random(seed);

  testing::TempDir dir;
  const std::string site = dir / "site";
  const Pages original = MakePages();
  WritePages(site, original);

  // The fully processed form of each page, from a run that is left alone; and the inverse run
  // must give every original back, or the rounds would drift.
  const std::string reference = dir / "reference";
  WritePages(reference, original);
  auto started = std::chrono::steady_clock::now();
  RunResult forward = RunProgram(Replace(reference, true), dir.path());
  auto full_run = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(forward.status, 0) << forward.err;
  const Pages processed = ReadPages(reference, original);
  RunResult back = RunProgram(Replace(reference, false), dir.path());
  ASSERT_EQ(back.status, 0) << back.err;
  ASSERT_TRUE(ReadPages(reference, original) == original) << "the inverse run is not exact";
  int changed = 0;
  for (const auto& [path, bytes] : original) changed += processed.at(path) != bytes ? 1 : 0;
  ASSERT_GT(changed, static_cast<int>(original.size()) / 2);

  const Tree shape = [&] {
    Tree tree = Snapshot(site);
    for (auto& [path, bytes] : tree) bytes.clear();
    return tree;
  }();
  std::uniform_int_distribution<long long> moment(
      0, std::chrono::duration_cast<std::chrono::microseconds>(full_run).count() * 11 / 10);

  long kills = 0;
  long recovery_kills = 0;
  long mixed_rounds = 0;
  for (long round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + ", TS2_KILL_SEED=" + std::to_string(seed));
    pid_t pid = StartProgram(Replace(site, round % 2 == 0), dir.path());
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill(pid, SIGKILL);
    int status = WaitProgram(pid);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
      ++kills;
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    // The next command finds what the killed one left and puts it right; now and then it is
    // killed too, while it does so, and the one after it must still find everything.
    if (random() % 4 == 0) {
      pid_t again = StartProgram({"-q", "process", site}, dir.path());
      ASSERT_GT(again, 0);
      std::this_thread::sleep_for(std::chrono::microseconds(moment(random) / 8));
      kill(again, SIGKILL);
      int again_status = WaitProgram(again);
      if (WIFSIGNALED(again_status) && WTERMSIG(again_status) == SIGKILL) ++recovery_kills;
    }
    RunResult next = RunProgram({"-q", "process", site}, dir.path());
    ASSERT_FALSE(next.signaled) << next.err;
    ASSERT_EQ(next.status, 0) << next.err;

    int damaged = 0;
    int done = 0;
    for (const auto& [path, bytes] : ReadPages(site, original)) {
      if (bytes == processed.at(path) && bytes != original.at(path)) {
        ++done;
      } else if (bytes != original.at(path)) {
        ++damaged;
        ADD_FAILURE() << path << " is neither its original nor its processed form ("
                      << bytes.size() << " bytes)";
      }
    }
    ASSERT_EQ(damaged, 0);
    if (done != 0 && done != changed) ++mixed_rounds;
    Tree now = Snapshot(site);
    for (auto& [path, bytes] : now) bytes.clear();
    ASSERT_EQ(Differences(shape, now), "") << "files came or went";
    ASSERT_EQ(Temporaries(site), std::vector<std::string>());
  }
  std::cout << "kill test: " << kills << " of " << rounds << " runs killed mid-way, "
            << recovery_kills << " recoveries killed too, " << mixed_rounds << " rounds left the site half done, " << original.size()
            << " pages checked after each round, none damaged\n";
  RecordProperty("kills", static_cast<int>(kills));
  RecordProperty("rounds", static_cast<int>(rounds));
}

}  // namespace
}  // namespace ts2::reliability
