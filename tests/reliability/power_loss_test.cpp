// The power-cut test, after ALICE (Pillai et al., "All File Systems Are Not Created Equal",
// OSDI 2014). tessarine2-cli runs one command under the fault shim, which records every change
// the command makes to the files below the test's folder (the site, anything beside it, and the
// journals), with the bytes written. For every sync of that recording, the moment before it
// and the moment after it, and for moments at random between syncs, the test builds trees that
// a power cut then could leave on an ext4 disk (power_cut_model.h says which: what the syncs
// made durable, and a choice at random of the rest), writes each one out as a real folder, runs
// the next start's recovery on it (tessarine2-cli stats), and checks that every page and every
// folder holds its old bytes or its new ones under one name, its old or its new, and that no
// other name is left.
//
// TS2_POWER_STATES sets the number of trees checked for each command (the suite checks a few
// dozen; run
//   TS2_POWER_STATES=2000 test_reliability --gtest_filter='PowerCut*'
// for the full test) and TS2_POWER_SEED the seed of the choices.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "reliability/cli_runner.h"
#include "reliability/power_cut_model.h"
#include "reliability/recorded_changes.h"
#include "reliability/tree.h"
#include "support/test_support.h"

namespace ts2::reliability {
namespace {

constexpr const char* kJournals = ".state";

long Setting(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 10) : fallback;
}

// Pages of a few blocks with "old" here and there, so that a change reaches most of their
// blocks; every third page keeps its first blocks as they are, which the journal leaves out.
void PutPages(const std::string& folder, int count, unsigned seed) {
  std::mt19937 random(seed);
  const char* words[] = {"site", "page", "news", "<B>bold</B>", "text", "older", "\r\n", "<P>"};
  for (int i = 0; i < count; ++i) {
    std::string text = "<HTML><BODY>\r\n";
    const std::size_t plain_start = i % 3 == 1 ? 4096 + 2000 : 0;
    const std::size_t wanted = 5000 + random() % 9000;
    while (text.size() < wanted) {
      if (text.size() > plain_start && random() % 12 == 0) {
        text += " old";
      } else {
        text += ' ';
        text += words[random() % std::size(words)];
      }
    }
    text += "\r\n</BODY></HTML>\r\n";
    PutFile(folder + "/page" + std::to_string(i) + (i % 5 == 4 ? ".txt" : ".htm"), text);
  }
}

void PagesInTwoFolders(const std::string& world) {
  PutPages(world + "/site", 8, 11);
  PutPages(world + "/site/news", 8, 12);
}

// An existing list page, overwritten by the command; the other two are made new.
void PagesAndAListPage(const std::string& world) {
  PutPages(world + "/site", 6, 13);
  std::string list = "<HTML><BODY>\r\n";
  while (list.size() < 9000) list += "   <LI>an entry of the list the command replaces\r\n";
  PutFile(world + "/site/fls.html", list + "</BODY></HTML>\r\n");
}

void NamesInLowerCase(const std::string& world) {
  PutPages(world + "/site", 5, 14);
  PutPages(world + "/site/news", 4, 15);
  PutFile(world + "/site/news/photo.gif", "GIF89a not really a picture");
}

// A page with a second name outside the site, which keeps its text: the page is replaced
// through a temporary file and a rename.
void APageWithANameOutside(const std::string& world) {
  PutPages(world + "/site", 5, 16);
  ASSERT_EQ(mkdir((world + "/outside").c_str(), 0755), 0);
  ASSERT_EQ(link((world + "/site/page0.htm").c_str(), (world + "/outside/copy.htm").c_str()), 0);
}

// A find and replace already made over pages of which one has a second name in the site: the
// undo gives that one its bytes back in place, through a journal of its own.
void AFindAndReplaceToUndo(const std::string& world) {
  PutPages(world + "/site", 6, 17);
  ASSERT_EQ(link((world + "/site/page1.htm").c_str(), (world + "/site/again.htm").c_str()), 0);
  RunResult run = RunProgram({"-q", "process", world + "/site", "--replace", "old", "--with",
                              "a much newer"},
                             world);
  ASSERT_EQ(run.status, 0) << run.err;
}

struct PowerCase {
  const char* name;
  void (*make)(const std::string& world);
  std::vector<std::string> args;  // "SITE" stands for the site's folder
};

const PowerCase kCases[] = {
    {"FindAndReplaceGrowsPages", PagesInTwoFolders,
     {"--set", "CaseSens=1", "process", "SITE", "--replace", "old", "--with", "a much newer"}},
    {"FindAndReplaceShrinksPages", PagesInTwoFolders,
     {"--set", "CaseSens=1", "process", "SITE", "--replace", " old", "--with", "", "--yes"}},
    {"ListPagesMadeAndReplaced", PagesAndAListPage,
     {"process", "SITE", "--replace", "old", "--with", "new", "--validation", "--index"}},
    {"UpperRenamesFilesAndFolders", NamesInLowerCase, {"upper", "SITE"}},
    {"APageWithANameOutsideTheSite", APageWithANameOutside,
     {"--set", "CaseSens=1", "process", "SITE", "--replace", "old", "--with", "a much newer"}},
    {"UndoGivesAPageWithTwoNamesItsBytesInPlace", AFindAndReplaceToUndo, {"undo", "SITE"}},
};

// Everything but the journals.
Tree WithoutJournals(const Tree& tree) {
  Tree kept;
  for (const auto& [path, bytes] : tree) {
    if (path != kJournals && path.rfind(std::string(kJournals) + "/", 0) != 0) {
      kept[path] = bytes;
    }
  }
  return kept;
}

// What a tree may hold after the recovery: each entry of the tree before under its old name
// or its new one (never both), with its old bytes or its new ones; each entry the command made
// new, under its name with its new bytes, or not at all; nothing else.
struct Outcomes {
  struct Entry {
    std::string old_name;
    std::string new_name;  // empty when the command removed it
    std::string old_bytes;
    std::string new_bytes;
  };
  std::vector<Entry> entries;
  Tree made;  // name to new bytes
};

Outcomes OutcomesOf(const Tree& before, const Tree& after, const PowerCutModel& model) {
  Outcomes outcomes;
  std::set<std::string> followed;
  for (const auto& [path, bytes] : before) {
    Outcomes::Entry entry{path, model.Follow(path), bytes, {}};
    if (!entry.new_name.empty()) {
      entry.new_bytes = after.at(entry.new_name);
      followed.insert(entry.new_name);
    }
    outcomes.entries.push_back(std::move(entry));
  }
  for (const auto& [path, bytes] : after) {
    if (followed.count(path) == 0) outcomes.made[path] = bytes;
  }
  return outcomes;
}

std::string Shown(const std::string& bytes) {
  if (bytes == "<dir>") return "a folder";
  return std::to_string(bytes.size()) + " bytes";
}

// Each 4 KB block of bytes as one letter: o as in the old bytes, n as in the new ones, = as in
// both, x as in neither.
std::string BlockMap(const std::string& bytes, const std::string& old_bytes,
                     const std::string& new_bytes) {
  const auto block = static_cast<std::size_t>(kBlockSize);
  auto same = [&](const std::string& other, std::size_t at) {
    return at < other.size() && bytes.compare(at, block, other, at, block) == 0;
  };
  std::string map;
  for (std::size_t at = 0; at < bytes.size(); at += block) {
    const bool as_old = same(old_bytes, at);
    const bool as_new = same(new_bytes, at);
    map += as_old && as_new ? '=' : as_old ? 'o' : as_new ? 'n' : 'x';
  }
  return map;
}

// Returns what in tree no outcome allows, or an empty text.
std::string Unallowed(const Tree& tree, const Outcomes& outcomes) {
  std::string text;
  std::set<std::string> allowed;
  for (const Outcomes::Entry& entry : outcomes.entries) {
    allowed.insert(entry.old_name);
    std::vector<std::string> present;
    for (const std::string& name : {entry.old_name, entry.new_name}) {
      if (!name.empty() && tree.count(name) != 0 &&
          std::find(present.begin(), present.end(), name) == present.end()) {
        present.push_back(name);
      }
    }
    if (!entry.new_name.empty()) allowed.insert(entry.new_name);
    if (present.empty() && !entry.new_name.empty()) {
      text += "  " + entry.old_name + " is gone, under its old name and its new one " +
              entry.new_name + "\n";
    } else if (present.size() > 1) {
      text += "  " + entry.old_name + " is there under its old name and its new one " +
              entry.new_name + "\n";
    }
    for (const std::string& name : present) {
      const std::string& bytes = tree.at(name);
      if (bytes != entry.old_bytes && bytes != entry.new_bytes) {
        text += "  " + name + " holds neither its old bytes (" + Shown(entry.old_bytes) +
                ") nor its new ones (" + Shown(entry.new_bytes) + "): " + Shown(bytes) +
                ", blocks " + BlockMap(bytes, entry.old_bytes, entry.new_bytes) + "\n";
      }
    }
  }
  for (const auto& [name, bytes] : outcomes.made) {
    allowed.insert(name);
    auto found = tree.find(name);
    if (found != tree.end() && found->second != bytes) {
      text += "  " + name + ", made by the command, holds " + Shown(found->second) +
              " instead of its " + Shown(bytes) + "\n";
    }
  }
  for (const auto& [name, bytes] : tree) {
    if (allowed.count(name) == 0) text += "  " + name + " was there neither before nor after\n";
  }
  return text;
}

// The moments to cut the power at, as numbers of changes made: the end, and the moment before
// and after every sync first, then moments at random; count of them in all.
std::vector<std::size_t> CutMoments(const PowerCutModel& model, std::size_t count,
                                    std::mt19937& random) {
  const std::size_t all = model.Size();
  std::vector<std::size_t> around_syncs;
  for (std::size_t i = 0; i < all; ++i) {
    if (IsSync(model.ChangeAt(i).kind)) {
      around_syncs.push_back(i);
      around_syncs.push_back(i + 1);
    }
  }
  std::shuffle(around_syncs.begin(), around_syncs.end(), random);
  std::vector<std::size_t> moments(std::min<std::size_t>(count, 4), all);
  for (std::size_t moment : around_syncs) {
    if (moments.size() < count) moments.push_back(moment);
  }
  while (moments.size() < count) moments.push_back(1 + random() % all);
  return moments;
}

std::string SyncBefore(const PowerCutModel& model, std::size_t done) {
  for (std::size_t i = done; i > 0; --i) {
    if (IsSync(model.ChangeAt(i - 1).kind)) {
      return "change " + std::to_string(i - 1) + " (" + Describe(model.ChangeAt(i - 1)) + ")";
    }
  }
  return "none";
}

void PrintTo(const PowerCase& power_case, std::ostream* out) { *out << power_case.name; }

class PowerCut : public ::testing::TestWithParam<PowerCase> {};

TEST_P(PowerCut, EveryPageIsOldOrNewUnderOneNameAfterTheRecovery) {
  const PowerCase& power_case = GetParam();
  const auto states = static_cast<std::size_t>(Setting("TS2_POWER_STATES", kSanitized ? 16 : 48));
  const auto seed = static_cast<unsigned>(Setting("TS2_POWER_SEED", std::random_device{}()));
  std::mt19937 random(seed);

  testing::TempDir dir;
  char* real = realpath(dir.path().c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const std::string world = std::string(real) + "/world";
  std::free(real);
  const std::string site = world + "/site";
  ASSERT_EQ(mkdir(world.c_str(), 0755), 0);
  power_case.make(world);
  std::map<std::string, FileKey> keys;
  const World before = ReadWorld(world, &keys);

  std::vector<std::string> args{"-q"};
  for (const std::string& arg : power_case.args) args.push_back(arg == "SITE" ? site : arg);
  const std::string log = dir / "changes";
  RunOptions recorded;
  recorded.preload_faults = true;
  recorded.environment = {{"TS2_RECORD_LOG", log}, {"TS2_RECORD_ROOTS", world}};
  RunResult run = RunProgram(args, world, recorded);
  ASSERT_EQ(run.status, 0) << run.err;

  std::vector<Change> changes;
  ASSERT_EQ(ReadRecordedChanges(log, world, changes), "");
  const PowerCutModel model(before, keys, changes);
  ASSERT_EQ(model.Error(), "");
  // The recording holds every change: replayed whole, it gives the tree the command left.
  const Tree made = TreeOf(model.Made(model.Size()));
  ASSERT_EQ(Differences(Snapshot(world), made), "") << "the recording misses changes";
  std::size_t syncs = 0;
  for (const Change& change : changes) syncs += IsSync(change.kind) ? 1 : 0;
  ASSERT_GT(syncs, 0U);

  const Outcomes outcomes =
      OutcomesOf(WithoutJournals(TreeOf(before)), WithoutJournals(made), model);
  ASSERT_EQ(Unallowed(WithoutJournals(TreeOf(before)), outcomes), "");
  ASSERT_EQ(Unallowed(WithoutJournals(made), outcomes), "");
  std::size_t mended = 0;
  for (std::size_t moment : CutMoments(model, states, random)) {
    const World cut = model.Cut(moment, random);
    if (!Unallowed(WithoutJournals(TreeOf(cut)), outcomes).empty()) ++mended;
    WriteWorld(world, cut);
    RunResult recovery = RunProgram({"-q", "stats", site}, world);
    const std::string wrong = Unallowed(WithoutJournals(Snapshot(world)), outcomes);
    ASSERT_TRUE(recovery.status == 0 && wrong.empty())
        << "a power cut after change " << moment << " of " << model.Size() << " ("
        << (moment > 0 ? Describe(model.ChangeAt(moment - 1)) : "none")
        << "), the last sync before it " << SyncBefore(model, moment) << ", "
        << model.NameChangesDurable(moment) << " of " << model.NameChangesIn(moment)
        << " changes of names durable; after the recovery (exit " << recovery.status
        << "):\n"
        << wrong << recovery.err << "TS2_POWER_SEED=" << seed;
  }
  std::cout << "power cut test " << power_case.name << ": " << model.Size() << " changes, "
            << syncs << " syncs, " << states << " power cuts (" << mended
            << " of them left a page or a name wrong before the recovery), nothing lost; "
            << "TS2_POWER_SEED=" << seed << "\n";
  RecordProperty("states", static_cast<int>(states));
}

std::string CaseName(const ::testing::TestParamInfo<PowerCase>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Commands, PowerCut, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace ts2::reliability
