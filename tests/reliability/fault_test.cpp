// Faults of the disk and of other programs, made by the preloaded fault shim while
// tessarine2-cli runs as a user runs it. Whatever fails, the page it hit is on disk as it was,
// the failure is named with its path on stderr, the walk goes on, and the exit status is 1.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "reliability/cli_runner.h"
#include "reliability/tree.h"
#include "support/test_support.h"

namespace ts2::reliability {
namespace {

using Args = std::vector<std::string>;

// Each occurrence of "old" grows the page by 12 bytes, so a page rewritten in place needs new
// space on the disk just as a page written to a fresh file does.
constexpr const char* kFind = "old";
constexpr const char* kReplacement = "a much newer";

// c.htm begins with more than a block that no change reaches: its write starts after it.
std::string Start(const std::string& name) {
  return name.ends_with("c.htm") ? "<HTML>" + std::string(5000, ' ') : "<HTML>";
}

std::string Page(const std::string& name) {
  return Start(name) + "<P>" + name + ": old text, old words, old news.</P></HTML>\r\n";
}

std::string Processed(const std::string& name) {
  return Start(name) + "<P>" + name + ": " + kReplacement + " text, " + kReplacement +
         " words, " + kReplacement + " news.</P></HTML>\r\n";
}

// a.htm, bad/b.htm, bad/c.htm, z/d.htm: the walk meets the bad folder between two good ones.
const std::vector<std::string> kPages = {"a.htm", "bad/b.htm", "bad/c.htm", "z/d.htm"};

class FaultSite {
 public:
  FaultSite() {
    for (const std::string& page : kPages) PutFile(Path(page), Page(page));
  }
  std::string Root() const { return dir_ / "site"; }
  std::string Path(const std::string& page) const { return Root() + "/" + page; }
  std::string Log() const { return dir_ / "faults.log"; }
  const std::string& Cwd() const { return dir_.path(); }
  std::string FaultsMade() const { return Bytes(Log()) == "<missing>" ? "" : Bytes(Log()); }

 private:
  testing::TempDir dir_;
};

Args FindReplace(const std::string& root) {
  return {"--set", "CaseSens=1", "--set", "AllowWilds=0", "process", root,
          "--replace", kFind, "--with", kReplacement};
}

struct FaultCase {
  const char* name;
  const char* variable;       // the shim's variable
  const char* value;          // its value, "SITE" standing for the site's folder
  const char* bytes;          // TS2_FAULT_WRITE_BYTES, or nullptr
  std::vector<std::string> reported;   // paths below the site that stderr must name
  std::vector<std::string> untouched;  // pages that must hold their old bytes
  std::vector<std::string> vanished;   // pages that must stay gone
  const char* fault;          // the fault log's kind that proves the fault was made
};

// Test lists and failures show a case by its name, not by its bytes.
void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.name; }

std::string Expand(const std::string& text, const std::string& root) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find("SITE", from)) != std::string::npos; from = at + 4) {
    out += text.substr(from, at - from) + root;
  }
  return out + text.substr(from);
}

bool Contains(const std::vector<std::string>& list, const std::string& value) {
  for (const std::string& item : list) {
    if (item == value) return true;
  }
  return false;
}

class PageFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(PageFault, LeavesThePageAsItWasNamesItAndGoesOn) {
  const FaultCase& c = GetParam();
  FaultSite site;
  RunOptions options;
  options.preload_faults = true;
  options.environment = {{c.variable, Expand(c.value, site.Root())}, {"TS2_FAULT_LOG", site.Log()}};
  if (c.bytes != nullptr) options.environment.emplace_back("TS2_FAULT_WRITE_BYTES", c.bytes);

  RunResult run = RunProgram(FindReplace(site.Root()), site.Cwd(), options);

  ASSERT_FALSE(run.hung);
  ASSERT_FALSE(run.signaled) << run.err;
  EXPECT_NE(site.FaultsMade().find(std::string(c.fault) + " "), std::string::npos)
      << "the fault was never made; the test proves nothing:\n" << run.err;
  EXPECT_EQ(run.status, 1) << run.err;
  for (const std::string& path : c.reported) {
    std::string full = path.empty() ? site.Root() : site.Path(path);
    EXPECT_NE(run.err.find(full + ": "), std::string::npos) << "not named: " << full << "\n"
                                                            << run.err;
  }
  for (const std::string& page : kPages) {
    std::string bytes = Bytes(site.Path(page));
    if (Contains(c.vanished, page)) {
      EXPECT_EQ(bytes, "<missing>") << page << " came back";
    } else if (Contains(c.untouched, page)) {
      EXPECT_EQ(bytes, Page(page)) << page << " was hit by the fault and must be as it was";
    } else {
      EXPECT_EQ(bytes, Processed(page)) << page << ": the walk must go on past the fault";
    }
  }
  EXPECT_EQ(Temporaries(site.Root()), std::vector<std::string>());

  // Nothing the fault left in its wake stands in the way of the next command.
  RunResult again = RunProgram(FindReplace(site.Root()), site.Cwd());
  EXPECT_EQ(again.status, 0) << again.err;
  for (const std::string& page : kPages) {
    if (!Contains(c.vanished, page)) {
      EXPECT_EQ(Bytes(site.Path(page)), Processed(page)) << page;
    }
  }
}

const FaultCase kFaultCases[] = {
    {"ReadFails", "TS2_FAULT_READ", "SITE/bad/b.htm", nullptr, {"bad/b.htm"}, {"bad/b.htm"}, {},
     "read"},
    {"DiskFullHalfWay", "TS2_FAULT_WRITE", "SITE/bad", "16", {"bad/b.htm", "bad/c.htm"},
     {"bad/b.htm", "bad/c.htm"}, {}, "write"},
    {"DiskFullFromTheFirstByte", "TS2_FAULT_WRITE", "SITE/bad", "0", {"bad/b.htm", "bad/c.htm"},
     {"bad/b.htm", "bad/c.htm"}, {}, "write"},
    {"FileVanishesBeforeItIsRead", "TS2_FAULT_REMOVE_ON_OPEN", "SITE/bad/b.htm\tSITE/bad/b.htm",
     nullptr, {"bad/b.htm"}, {}, {"bad/b.htm"}, "remove"},
    {"FolderCannotBeOpened", "TS2_FAULT_LIST", "SITE/bad", nullptr, {"bad"},
     {"bad/b.htm", "bad/c.htm"}, {}, "list"},
    {"ListingBreaksOff", "TS2_FAULT_READDIR", "SITE/bad", nullptr, {"bad"},
     {"bad/b.htm", "bad/c.htm"}, {}, "readdir"},
};

std::string FaultName(const ::testing::TestParamInfo<FaultCase>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Faults, PageFault, ::testing::ValuesIn(kFaultCases), FaultName);

// The first form of the page write renames a temporary file over the page; the journaled form
// writes in place and renames nothing. Either way a failed rename may cost nothing.
TEST(PageRenameFault, LeavesThePageAsItWasWhereThePageWriteRenames) {
  FaultSite site;
  RunOptions options;
  options.preload_faults = true;
  options.environment = {{"TS2_FAULT_RENAME", site.Path("bad/b.htm")},
                         {"TS2_FAULT_LOG", site.Log()}};
  RunResult run = RunProgram(FindReplace(site.Root()), site.Cwd(), options);
  ASSERT_FALSE(run.signaled) << run.err;
  if (site.FaultsMade().find("rename ") != std::string::npos) {
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(site.Path("bad/b.htm") + ": "), std::string::npos) << run.err;
    EXPECT_EQ(Bytes(site.Path("bad/b.htm")), Page("bad/b.htm"));
  } else {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Bytes(site.Path("bad/b.htm")), Processed("bad/b.htm"));
  }
  for (const char* page : {"a.htm", "bad/c.htm", "z/d.htm"}) {
    EXPECT_EQ(Bytes(site.Path(page)), Processed(page)) << page;
  }
  EXPECT_EQ(Temporaries(site.Root()), std::vector<std::string>());
}

// Where pages are journaled before they are overwritten, a journal that cannot be written
// must stop the overwrite: the disk fills up at several points of the journal, and every page
// ends as it was (and is then named) or as the job meant it.
TEST(JournalFault, DiskFullUnderTheJournalLeavesEachPageWholeAndNamesTheOnesNotDone) {
  for (const char* budget : {"0", "40", "200", "600"}) {
    SCOPED_TRACE(std::string("free bytes: ") + budget);
    FaultSite site;
    RunOptions options;
    options.preload_faults = true;
    options.environment = {{"TS2_FAULT_WRITE", site.Cwd() + "/.state/"},
                           {"TS2_FAULT_WRITE_BYTES", budget},
                           {"TS2_FAULT_LOG", site.Log()}};
    RunResult run = RunProgram(FindReplace(site.Root()), site.Cwd(), options);
    ASSERT_FALSE(run.signaled) << run.err;
    bool fault = site.FaultsMade().find("write ") != std::string::npos;
    EXPECT_EQ(run.status, fault ? 1 : 0) << run.err;
    for (const std::string& page : kPages) {
      std::string bytes = Bytes(site.Path(page));
      if (bytes == Page(page)) {
        EXPECT_NE(run.err.find(site.Path(page) + ": "), std::string::npos)
            << page << " was left as it was without a word\n" << run.err;
      } else {
        EXPECT_EQ(bytes, Processed(page)) << page;
      }
    }
    EXPECT_EQ(Temporaries(site.Root()), std::vector<std::string>());
    RunResult again = RunProgram(FindReplace(site.Root()), site.Cwd());
    EXPECT_EQ(again.status, 0) << again.err;
    for (const std::string& page : kPages) EXPECT_EQ(Bytes(site.Path(page)), Processed(page));
  }
}

// The pages a command wrote are made durable before its journal ends. Should that fail, the
// command names it and leaves the journal unended; the next start keeps every page as the
// command wrote it, and undo then gives each its old text back.
TEST(PageSyncFault, IsNamedAndLeavesTheJournalToTheNextStart) {
  FaultSite site;
  RunOptions options;
  options.preload_faults = true;
  options.environment = {{"TS2_FAULT_SYNCFS", "1"}, {"TS2_FAULT_LOG", site.Log()}};
  RunResult run = RunProgram(FindReplace(site.Root()), site.Cwd(), options);
  ASSERT_NE(site.FaultsMade().find("syncfs "), std::string::npos) << "no sync failed";
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find(site.Root() + ": cannot make the pages durable"), std::string::npos)
      << run.err;
  for (const std::string& page : kPages) EXPECT_EQ(Bytes(site.Path(page)), Processed(page));

  RunResult next = RunProgram({"stats", site.Root()}, site.Cwd());
  EXPECT_EQ(next.status, 0) << next.err;
  for (const std::string& page : kPages) EXPECT_EQ(Bytes(site.Path(page)), Processed(page));
  RunResult undo = RunProgram({"undo", site.Root()}, site.Cwd());
  EXPECT_EQ(undo.status, 0) << undo.err;
  for (const std::string& page : kPages) EXPECT_EQ(Bytes(site.Path(page)), Page(page));
}

TEST(FilenameRenameFault, KeepsTheOldNameNamesItAndGoesOn) {
  FaultSite site;
  RunOptions options;
  options.preload_faults = true;
  options.environment = {{"TS2_FAULT_RENAME", site.Path("bad/B.HTM")},
                         {"TS2_FAULT_LOG", site.Log()}};
  Tree before = Snapshot(site.Root());
  RunResult run = RunProgram({"upper", site.Root()}, site.Cwd(), options);
  ASSERT_FALSE(run.signaled) << run.err;
  EXPECT_NE(site.FaultsMade().find("rename "), std::string::npos) << run.err;
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find(site.Path("bad/b.htm") + ": "), std::string::npos) << run.err;
  Tree expected;
  for (const auto& [path, bytes] : before) {
    std::string renamed = path;
    std::size_t slash = path.rfind('/');
    if (bytes != "<dir>" && path != "bad/b.htm") {
      for (std::size_t i = slash == std::string::npos ? 0 : slash + 1; i < renamed.size(); ++i) {
        if (renamed[i] >= 'a' && renamed[i] <= 'z') renamed[i] = static_cast<char>(renamed[i] - 32);
      }
    }
    expected[renamed] = bytes;
  }
  EXPECT_EQ(Differences(expected, Snapshot(site.Root())), "");
}

// A batch of renames spread over three folders, some of them failing in each folder before
// others are made, so that the renames made are no first part of the batch; killed at a rename
// of the last folder, the others may be made or not in any number. Undo, after the roll-back
// of a command cut short, gives back every name and every link that was changed.
struct RenameHolesCase {
  const char* name;
  std::vector<std::string> args;  // "SITE" stands for the site's folder
  bool killed;
};

void PrintTo(const RenameHolesCase& holes, std::ostream* out) { *out << holes.name; }

class RenameHoles : public ::testing::TestWithParam<RenameHolesCase> {};

TEST_P(RenameHoles, UndoGivesBackTheSiteByteForByte) {
  const RenameHolesCase& holes = GetParam();
  testing::TempDir dir;
  const std::string site = dir / "site";
  for (const char* folder : {"p", "q", "r"}) {
    for (const char* page : {"a.htm", "b.htm", "c.htm", "d.htm"}) {
      PutFile(site + "/" + folder + "/" + page,
              std::string("<A HREF=\"b.htm\">b</A><A HREF=\"../q/c.htm\">c</A>") + folder +
                  page);
    }
  }
  const Tree before = Snapshot(site);
  RunOptions options;
  options.preload_faults = true;
  options.environment = {{"TS2_FAULT_RENAME", site + "/p/B.HTM\n" + site + "/q/A.HTM\n" +
                                                  site + "/r/C.HTM"},
                         {"TS2_FAULT_LOG", dir / "faults.log"}};
  if (holes.killed) {
    options.environment.push_back({"TS2_FAULT_KILL_ON_RENAME", site + "/r/D.HTM"});
  }
  Args args;
  for (const std::string& arg : holes.args) args.push_back(arg == "SITE" ? site : arg);
  RunResult run = RunProgram(args, dir.path(), options);
  ASSERT_EQ(run.signaled, holes.killed) << run.err;
  const std::string faults = Bytes(dir / "faults.log");
  EXPECT_NE(faults.find(holes.killed ? "kill " + site + "/r/D.HTM" : "rename " + site + "/p/B.HTM"),
            std::string::npos)
      << faults;
  if (!holes.killed) {
    EXPECT_EQ(run.status, 1) << run.err;
    // Made, failed, made, in one folder of the batch.
    for (const char* made : {"p/A.HTM", "p/b.htm", "p/C.HTM", "q/a.htm", "q/B.HTM"}) {
      EXPECT_EQ(access((site + "/" + made).c_str(), F_OK), 0) << made;
    }
  }
  RunResult next = RunProgram({"stats", site}, dir.path());
  EXPECT_EQ(next.status, 0) << next.err;
  RunResult undo = RunProgram({"undo", site}, dir.path());
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(Differences(before, Snapshot(site)), "");
}

const RenameHolesCase kRenameHoles[] = {
    {"Finished", {"upper", "SITE"}, false},
    {"FinishedWithLinks", {"upper", "SITE", "--fix-links"}, false},
    {"Killed", {"upper", "SITE"}, true},
    {"KilledWithLinks", {"upper", "SITE", "--fix-links"}, true},
};

INSTANTIATE_TEST_SUITE_P(Batch, RenameHoles, ::testing::ValuesIn(kRenameHoles),
                         [](const ::testing::TestParamInfo<RenameHolesCase>& param) {
                           return param.param.name;
                         });

// A list page goes to the site's top folder; a full disk there must be named, and the pages
// it lists are not touched.
TEST(ListPageFault, DiskFullIsNamed) {
  FaultSite site;
  Tree pages = Snapshot(site.Root());
  RunOptions options;
  options.preload_faults = true;
  options.environment = {{"TS2_FAULT_WRITE", site.Root()},
                         {"TS2_FAULT_WRITE_BYTES", "40"},
                         {"TS2_FAULT_LOG", site.Log()}};
  RunResult run = RunProgram({"process", site.Root(), "--validation"}, site.Cwd(), options);
  ASSERT_FALSE(run.signaled) << run.err;
  EXPECT_NE(site.FaultsMade().find("write "), std::string::npos) << run.err;
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find(site.Path("vld.html") + ": "), std::string::npos) << run.err;
  Tree after = Snapshot(site.Root());
  after.erase("vld.html");
  EXPECT_EQ(Differences(pages, after), "");
  EXPECT_EQ(Temporaries(site.Root()), std::vector<std::string>());
}

// A page whose write fails on a full disk gets back its time and mode with its bytes: a date
// stamp made later must not show a change that never was.
TEST(PageWriteFault, DiskFullGivesThePageBackItsTimeAndMode) {
  FaultSite site;
  const timespec old_times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 123}};
  for (const std::string& page : kPages) {
    ASSERT_EQ(chmod(site.Path(page).c_str(), 0640), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, site.Path(page).c_str(), old_times, 0), 0);
  }
  RunOptions options;
  options.preload_faults = true;
  options.environment = {{"TS2_FAULT_WRITE", site.Root() + "/bad"},
                         {"TS2_FAULT_WRITE_BYTES", "16"},
                         {"TS2_FAULT_LOG", site.Log()}};
  RunResult run = RunProgram(FindReplace(site.Root()), site.Cwd(), options);
  ASSERT_FALSE(run.signaled) << run.err;
  EXPECT_NE(site.FaultsMade().find("write "), std::string::npos) << run.err;
  EXPECT_EQ(run.status, 1) << run.err;
  for (const char* page : {"bad/b.htm", "bad/c.htm"}) {
    EXPECT_EQ(Bytes(site.Path(page)), Page(page)) << page;
    struct stat st {};
    ASSERT_EQ(stat(site.Path(page).c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1'000'000'000) << page;
    EXPECT_EQ(st.st_mtim.tv_nsec, 123) << page;
    EXPECT_EQ(st.st_mode & 07777, 0640u) << page;
  }
}

// A list page that exists already is overwritten by the command: a full disk while it is
// written gives it back whole, with its time, and an undo afterwards has nothing to refuse.
struct ListPageCase {
  const char* name;
  const char* option;  // the job that writes the page
  const char* page;
};

void PrintTo(const ListPageCase& page, std::ostream* out) { *out << page.name; }

class ListPageOverwriteFault : public ::testing::TestWithParam<ListPageCase> {};

TEST_P(ListPageOverwriteFault, DiskFullGivesTheOldPageBackAndUndoHasNothingToRefuse) {
  const ListPageCase& param = GetParam();
  FaultSite site;
  const std::string page = site.Path(param.page);
  const std::string old_text = "<HTML><P>the list as it was</P></HTML>\r\n";
  PutFile(page, old_text);
  const timespec old_times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, page.c_str(), old_times, 0), 0);
  RunOptions options;
  options.preload_faults = true;
  options.environment = {{"TS2_FAULT_WRITE", site.Root()},
                         {"TS2_FAULT_WRITE_BYTES", "40"},
                         {"TS2_FAULT_LOG", site.Log()}};
  RunResult run = RunProgram({"process", site.Root(), param.option}, site.Cwd(), options);
  ASSERT_FALSE(run.signaled) << run.err;
  EXPECT_NE(site.FaultsMade().find("write "), std::string::npos) << run.err;
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find(page + ": "), std::string::npos) << run.err;
  EXPECT_EQ(Bytes(page), old_text);
  struct stat st {};
  ASSERT_EQ(stat(page.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1'000'000'000);

  RunResult undo = RunProgram({"undo", site.Root()}, site.Cwd());
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(Bytes(page), old_text);
}

const ListPageCase kListPageCases[] = {
    {"ValidationLinks", "--validation", "vld.html"},
    {"FileList", "--index", "fls.html"},
    {"Index", "--index", "idx.html"},
};

INSTANTIATE_TEST_SUITE_P(ListPages, ListPageOverwriteFault, ::testing::ValuesIn(kListPageCases),
                         [](const ::testing::TestParamInfo<ListPageCase>& param) {
                           return std::string(param.param.name);
                         });

// An undo gives a page with several names its bytes in place, through a journal: a full disk
// half-way through that write leaves the page as the command left it, named, one file, and
// the undo can be run again.
TEST(UndoFault, DiskFullHalfWayThroughAPageWithSeveralNamesLeavesItAsTheCommandLeftIt) {
  FaultSite site;
  const std::string page = site.Path("a.htm");
  const std::string again = site.Path("z/a-again.htm");
  ASSERT_EQ(link(page.c_str(), again.c_str()), 0);
  struct stat st {};
  ASSERT_EQ(stat(page.c_str(), &st), 0);
  const ino_t inode = st.st_ino;
  // The command shortens the page, so that its undo needs room on the disk.
  RunResult run = RunProgram({"--set", "CaseSens=1", "--set", "AllowWilds=0", "process",
                              site.Root(), "--replace", " text, old words,", "--with", "", "--yes"},
                             site.Cwd());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string shortened = Bytes(page);
  ASSERT_NE(shortened, Page("a.htm"));

  RunOptions options;
  options.preload_faults = true;
  options.environment = {{"TS2_FAULT_WRITE", site.Root()},
                         {"TS2_FAULT_WRITE_BYTES", "8"},
                         {"TS2_FAULT_LOG", site.Log()}};
  RunResult undo = RunProgram({"undo", site.Root()}, site.Cwd(), options);
  ASSERT_FALSE(undo.signaled) << undo.err;
  EXPECT_NE(site.FaultsMade().find("write "), std::string::npos) << undo.err;
  EXPECT_EQ(undo.status, 1) << undo.err;
  EXPECT_NE(undo.err.find(page + ": "), std::string::npos) << undo.err;
  EXPECT_EQ(Bytes(page), shortened);

  RunResult again_undo = RunProgram({"undo", site.Root()}, site.Cwd());
  EXPECT_EQ(again_undo.status, 0) << again_undo.err;
  EXPECT_EQ(Bytes(page), Page("a.htm"));
  EXPECT_EQ(Bytes(again), Page("a.htm"));
  for (const std::string& name : {page, again}) {
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inode) << name;
  }
}

// An undo on a nearly full disk gives pages back in place, through a journal of its own that
// keeps only the blocks it changes: it needs room for what the pages grow by, not for a whole
// copy of each page.
TEST(UndoFault, NearlyFullDiskNeedsNoRoomForACopyOfEachPage) {
  FaultSite site;
  RunResult run = RunProgram({"--set", "CaseSens=1", "--set", "AllowWilds=0", "process",
                              site.Root(), "--replace", "old ", "--with", "", "--yes"},
                             site.Cwd());
  ASSERT_EQ(run.status, 0) << run.err;
  struct stat st {};
  ASSERT_EQ(stat(site.Path("a.htm").c_str(), &st), 0);
  const ino_t inode = st.st_ino;
  // Room for the 12 bytes each page grows by, and for no copy of any of them.
  RunOptions options;
  options.preload_faults = true;
  options.environment = {{"TS2_FAULT_WRITE", site.Root() + "/"},
                         {"TS2_FAULT_WRITE_BYTES", "56"},
                         {"TS2_FAULT_LOG", site.Log()}};
  RunResult undo = RunProgram({"undo", site.Root()}, site.Cwd(), options);
  ASSERT_FALSE(undo.signaled) << undo.err;
  EXPECT_EQ(undo.status, 0) << undo.err;
  for (const std::string& page : kPages) EXPECT_EQ(Bytes(site.Path(page)), Page(page)) << page;
  ASSERT_EQ(stat(site.Path("a.htm").c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, inode) << "given back in place";
}

// The choices file is the only file the tool writes outside a site.
TEST(ChoicesFault, DiskFullKeepsTheOldFileAndIsNamed) {
  testing::TempDir dir;
  RunResult first = RunProgram({"prefs", "--save"}, dir.path());
  ASSERT_EQ(first.status, 0) << first.err;
  std::string saved = Bytes(dir / "choices.ts2");
  RunOptions options;
  options.preload_faults = true;
  options.environment = {{"TS2_FAULT_WRITE", dir.path()},
                         {"TS2_FAULT_WRITE_BYTES", "10"},
                         {"TS2_FAULT_LOG", dir / "faults.log"}};
  RunResult run = RunProgram({"--set", "DefALT=Picture", "prefs", "--save"}, dir.path(), options);
  ASSERT_FALSE(run.signaled) << run.err;
  EXPECT_NE(Bytes(dir / "faults.log").find("write "), std::string::npos) << run.err;
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find(dir / "choices.ts2: "), std::string::npos) << run.err;
  EXPECT_EQ(Bytes(dir / "choices.ts2"), saved);
  EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>());
}

}  // namespace
}  // namespace ts2::reliability
