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
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/journal_home.h"
#include "reliability/cli_runner.h"
#include "reliability/tree.h"
#include "support/test_support.h"

namespace ts2::reliability {
namespace {

using Args = std::vector<std::string>;
using Pages = std::map<std::string, std::string>;  // path below the site to bytes

// A replacement run forward over the site, and back.
struct Replacement {
  const char* find;
  const char* with;
};
// Pages grow, and each is journaled from its first change on.
constexpr Replacement kLonger{"old", "a much newer"};
// Pages keep their length, and the journal keeps only the bytes of the words.
constexpr Replacement kSameLength{"old", "NEW"};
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

Args Replace(const std::string& site, bool forward, const Replacement& replacement) {
  const char* from = forward ? replacement.find : replacement.with;
  const char* to = forward ? replacement.with : replacement.find;
  return {"-q", "--set", "CaseSens=1", "--set", "AllowWilds=0", "process", site, "--replace",
          from, "--with", to};
}

// The pages of a site as they were, as a run left alone makes them, and the names the site has.
struct KillSite {
  Pages original;
  Pages processed;
  int changed = 0;
  Tree shape;
};

// Checks that every page of site holds its original or its processed bytes, that no file came
// or went and no temporary file is left. Returns true when the site is half done.
bool CheckWhole(const std::string& site, const KillSite& known) {
  int damaged = 0;
  int done = 0;
  for (const auto& [path, bytes] : ReadPages(site, known.original)) {
    if (bytes == known.processed.at(path) && bytes != known.original.at(path)) {
      ++done;
    } else if (bytes != known.original.at(path)) {
      ++damaged;
      ADD_FAILURE() << path << " is neither its original nor its processed form ("
                    << bytes.size() << " bytes)";
    }
  }
  EXPECT_EQ(damaged, 0);
  Tree now = Snapshot(site);
  for (auto& [path, bytes] : now) bytes.clear();
  EXPECT_EQ(Differences(known.shape, now), "") << "files came or went";
  EXPECT_EQ(Temporaries(site), std::vector<std::string>());
  return done != 0 && done != known.changed;
}

// Returns how many journals below the journal folders of the runs in folder dir their command
// left unfinished.
int UnfinishedJournals(const std::string& dir) {
  int unfinished = 0;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(dir + "/.state/tessarine2", error)) {
    if (entry.path().extension() == ".journal" && !IsFinished(entry.path().string())) {
      ++unfinished;
    }
  }
  return unfinished;
}

// Writes the pages into site and into a reference copy, runs the replacement over the copy
// with run (forward, then back, which must give every original back), and returns what the
// rounds compare with; full_run gets the time of the run forward.
KillSite PrepareKillSite(const std::string& dir, const std::string& site,
                         const std::function<RunResult(const std::string&, bool)>& run,
                         std::chrono::steady_clock::duration& full_run) {
  KillSite known;
  known.original = MakePages();
  WritePages(site, known.original);
  const std::string reference = dir + "/reference";
  WritePages(reference, known.original);
  auto started = std::chrono::steady_clock::now();
  RunResult forward = run(reference, true);
  full_run = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(forward.status, 0) << forward.err;
  known.processed = ReadPages(reference, known.original);
  RunResult back = run(reference, false);
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_TRUE(ReadPages(reference, known.original) == known.original)
      << "the inverse run is not exact";
  for (const auto& [path, bytes] : known.original) {
    known.changed += known.processed.at(path) != bytes ? 1 : 0;
  }
  EXPECT_GT(known.changed, static_cast<int>(known.original.size()) / 2);
  known.shape = Snapshot(site);
  for (auto& [path, bytes] : known.shape) bytes.clear();
  return known;
}

// Starts the program with args in cwd, kills it after pause, and returns true when the kill
// ended it; a program that ended before must have ended well.
bool KilledAfter(const Args& args, const std::string& cwd, const RunOptions& options,
                 std::chrono::microseconds pause) {
  const pid_t pid = StartProgram(args, cwd, options);
  EXPECT_GT(pid, 0);
  if (pid <= 0) return false;
  std::this_thread::sleep_for(pause);
  kill(pid, SIGKILL);
  const int status = WaitProgram(pid);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  return false;
}

// Kills replacement forward and back at random moments, each followed by the next command
// (itself killed now and then), and checks the site after each.
void KillRounds(const Replacement& replacement, long rounds) {
  const auto seed = static_cast<unsigned>(Setting("TS2_KILL_SEED", std::random_device{}()));
  std::cout << "kill test: " << rounds << " rounds, TS2_KILL_SEED=" << seed << "\n";
  std::mt19937 random(seed);

  testing::TempDir dir;
  const std::string site = dir / "site";
  std::chrono::steady_clock::duration full_run {};
  const KillSite known = PrepareKillSite(
      dir.path(), site,
      [&](const std::string& root, bool forward) {
        return RunProgram(Replace(root, forward, replacement), dir.path());
      },
      full_run);
  ASSERT_FALSE(::testing::Test::HasFailure());
  std::uniform_int_distribution<long long> moment(
      0, std::chrono::duration_cast<std::chrono::microseconds>(full_run).count() * 11 / 10);

  long kills = 0;
  long recovery_kills = 0;
  long mixed_rounds = 0;
  long undone = 0;
  for (long round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + ", TS2_KILL_SEED=" + std::to_string(seed));
    const Pages before_round = ReadPages(site, known.original);
    if (KilledAfter(Replace(site, round % 2 == 0, replacement), dir.path(), {},
                    std::chrono::microseconds(moment(random)))) {
      ++kills;
    }
    ASSERT_FALSE(::testing::Test::HasFailure());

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
    EXPECT_EQ(UnfinishedJournals(dir.path()), 0) << "the next command rolled nothing back";
    if (CheckWhole(site, known)) ++mixed_rounds;
    ASSERT_FALSE(::testing::Test::HasFailure());

    // Now and then the round's command, whole or as the kill left it, is undone: what the
    // journal kept of each page must give the site back as it was before the round.
    if (random() % 2 == 0 && ReadPages(site, known.original) != before_round) {
      RunResult undo = RunProgram({"-q", "undo", site}, dir.path());
      ASSERT_EQ(undo.status, 0) << undo.err;
      EXPECT_TRUE(ReadPages(site, known.original) == before_round)
          << "undo did not give back the site as it was before the round";
      ++undone;
      ASSERT_FALSE(::testing::Test::HasFailure());
    }
  }
  std::cout << "kill test: " << kills << " of " << rounds << " runs killed mid-way, "
            << recovery_kills << " recoveries killed too, " << mixed_rounds
            << " rounds left the site half done, " << undone << " rounds undone, "
            << known.original.size() << " pages checked after each round, none damaged\n";
  ::testing::Test::RecordProperty("kills", static_cast<int>(kills));
  ::testing::Test::RecordProperty("rounds", static_cast<int>(rounds));
}

TEST(KillTest, EveryPageIsWholeAfterAKillAtAnyMoment) {
  KillRounds(kLonger, Setting("TS2_KILL_ROUNDS", kSanitized ? 8 : 20));
}

TEST(KillTest, EveryPageIsWholeAfterAKillInAReplaceOfTheSameLength) {
  KillRounds(kSameLength, Setting("TS2_KILL_ROUNDS", kSanitized ? 4 : 10));
}

#if defined(TS2_WINDOW_DRIVER)
// The same for the window program: its Process (the find and replace typed into the main
// window, every other job cleared) is killed at a random moment, offscreen, and the next start
// of the window program itself puts right what it left. TS2_WINDOW_KILL_ROUNDS sets the number
// of rounds (the suite runs a few), TS2_KILL_SEED the seed.
TEST(KillTest, EveryPageIsWholeAfterTheWindowProgramIsKilledDuringProcess) {
  const long rounds = Setting("TS2_WINDOW_KILL_ROUNDS", 4);
  const auto seed = static_cast<unsigned>(Setting("TS2_KILL_SEED", std::random_device{}()));
  std::cout << "window kill test: " << rounds << " rounds, TS2_KILL_SEED=" << seed << "\n";
  std::mt19937 random(seed);

  testing::TempDir dir;
  const std::string site = dir / "site";
  RunOptions window;
  window.program = TS2_WINDOW_DRIVER;
  window.environment = {{"QT_QPA_PLATFORM", "offscreen"}};
  RunOptions next_start;
  next_start.program = TS2_WINDOW_PROGRAM;
  next_start.environment = {{"QT_QPA_PLATFORM", "offscreen"},
                            {"TESSARINE2_QUIT_AFTER_SHOWN", "0"}};
  auto process = [](const std::string& root, bool forward) -> Args {
    return {root + "/page1.htm", forward ? kLonger.find : kLonger.with,
            forward ? kLonger.with : kLonger.find};
  };
  std::chrono::steady_clock::duration full_run {};
  const KillSite known = PrepareKillSite(
      dir.path(), site,
      [&](const std::string& root, bool forward) {
        return RunProgram(process(root, forward), dir.path(), window);
      },
      full_run);
  ASSERT_FALSE(HasFailure());
  std::uniform_int_distribution<long long> moment(
      0, std::chrono::duration_cast<std::chrono::microseconds>(full_run).count() * 11 / 10);

  long kills = 0;
  long rolled_back = 0;
  long mixed_rounds = 0;
  for (long round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + ", TS2_KILL_SEED=" + std::to_string(seed));
    if (KilledAfter(process(site, round % 2 == 0), dir.path(), window,
                    std::chrono::microseconds(moment(random)))) {
      ++kills;
    }
    ASSERT_FALSE(HasFailure());
    const int left = UnfinishedJournals(dir.path());
    if (left > 0) ++rolled_back;
    RunResult next = RunProgram({}, dir.path(), next_start);
    ASSERT_FALSE(next.signaled) << next.err;
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(UnfinishedJournals(dir.path()), 0) << "the next start rolled nothing back";
    if (CheckWhole(site, known)) ++mixed_rounds;
    ASSERT_FALSE(HasFailure());
  }
  std::cout << "window kill test: " << kills << " of " << rounds << " runs killed mid-way, "
            << rolled_back << " left a journal that the next start rolled back, " << mixed_rounds
            << " rounds left the site half done, " << known.original.size()
            << " pages checked after each round, none damaged\n";
  RecordProperty("kills", static_cast<int>(kills));
  RecordProperty("rounds", static_cast<int>(rounds));
}
#endif

}  // namespace
}  // namespace ts2::reliability
