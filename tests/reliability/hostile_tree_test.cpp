// Sites that are hostile by accident or by design: odd names, deep and looping trees, links
// that lead out of the site, huge, binary and empty pages, crowded and read-only folders, a
// site that disappears while it is walked. The program gives the right result or names the
// problem; it never crashes, never hangs, never writes outside the site, and its memory
// stays within about three times the largest page.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "reliability/cli_runner.h"
#include "reliability/tree.h"
#include "support/test_support.h"

namespace ts2::reliability {
namespace {

using Args = std::vector<std::string>;
using namespace std::string_literals;

// The program, its libraries and its stack: what a run on a one-page site needs is far less.
constexpr std::uint64_t kProgramAllowance = std::uint64_t{48} << 20;

// A job holds the page it read, its new text and, while the page is journaled, the original
// bytes: three pages resident. The address space counts the spare room of a new text that
// grew past the page's size and was moved to a buffer twice as large, hence four.
constexpr std::uint64_t kPagesInMemory = 4;

std::uint64_t AddressLimitFor(std::uint64_t largest_page) {
  return kPagesInMemory * largest_page + kProgramAllowance;
}

// A temporary folder holding the site and, beside it, what the site must never change.
class Workspace {
 public:
  std::string Site() const { return dir_ / "site"; }
  std::string Outside() const { return dir_ / "outside"; }
  std::string Path(const std::string& relative) const { return Site() + "/" + relative; }
  const std::string& Cwd() const { return dir_.path(); }

  // Everything in the workspace but the site itself and the journals kept outside it.
  Tree Beside() const {
    Tree tree = Snapshot(dir_.path());
    for (auto it = tree.begin(); it != tree.end();) {
      const std::string& path = it->first;
      bool ours = path == "site" || path.rfind("site/", 0) == 0 || path == ".state" ||
                  path.rfind(".state/", 0) == 0;
      it = ours ? tree.erase(it) : std::next(it);
    }
    return tree;
  }

 private:
  testing::TempDir dir_;
};

Args FindReplace(const std::string& site, const std::string& find, const std::string& with,
                 const Args& settings = {}) {
  Args args = {"--set", "CaseSens=1", "--set", "AllowWilds=0"};
  for (const std::string& setting : settings) {
    args.push_back("--set");
    args.push_back(setting);
  }
  Args process = {"process", site, "--replace", find, "--with", with};
  args.insert(args.end(), process.begin(), process.end());
  return args;
}

Args WithJobs(Args args, const Args& jobs) {
  args.insert(args.end(), jobs.begin(), jobs.end());
  return args;
}

void ExpectCleanRun(const RunResult& run) {
  EXPECT_FALSE(run.hung);
  EXPECT_FALSE(run.signaled) << "signal " << run.signal << "\n" << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  // Only the program's own lines, the summary; a problem would name its path first.
  EXPECT_TRUE(testing::OnlyOwnLines(run.err)) << run.err;
}

void ExpectNamedProblems(const RunResult& run, const std::vector<std::string>& paths) {
  EXPECT_FALSE(run.hung);
  EXPECT_FALSE(run.signaled) << "signal " << run.signal << "\n" << run.err;
  EXPECT_EQ(run.status, 1) << run.err;
  for (const std::string& path : paths) {
    EXPECT_NE(run.err.find(path + ": "), std::string::npos) << "not named: " << path << "\n"
                                                            << run.err;
  }
}

std::string Page(const std::string& word) {
  return "<HTML><A NAME=\"top\">Top</A><P>" + word + " old</P></HTML>\r\n";
}

// ---------------------------------------------------------------------------------------
// Names

std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string EntityDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 5, "&amp;") == 0) {
      out += '&';
      i += 4;
    } else if (text.compare(i, 4, "&lt;") == 0) {
      out += '<';
      i += 3;
    } else if (text.compare(i, 4, "&gt;") == 0) {
      out += '>';
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

struct Link {
  std::string href;
  std::string text;
};

// Every <A HREF="...">...</A> of a list page. A name that broke out of its attribute or its
// text would add a quote, a tag or an element here, which the callers check for.
std::vector<Link> Links(const std::string& page) {
  std::vector<Link> links;
  const std::string open = "<A HREF=\"";
  for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
    std::size_t href_end = page.find('"', at + open.size());
    std::size_t tag_end = page.find('>', at + open.size());
    std::size_t close = page.find("</A>", at);
    if (href_end == std::string::npos || tag_end == std::string::npos ||
        close == std::string::npos) {
      ADD_FAILURE() << "a cut link at " << at;
      break;
    }
    links.push_back({page.substr(at + open.size(), href_end - at - open.size()),
                     page.substr(tag_end + 1, close - tag_end - 1)});
  }
  return links;
}

bool HrefIsPlain(const std::string& href) {
  for (char c : href) {
    auto u = static_cast<unsigned char>(c);
    if (u <= 32 || u >= 127 || c == '"' || c == '<' || c == '>' || c == '\'') return false;
  }
  return true;
}

const std::vector<std::string> kHostileNames = {
    "with space.htm",
    "quote\"double.htm",
    "quote'single.htm",
    "<b>&amp;#x%3F?.htm",
    "\" onmouseover=\"alert(1).htm",
    "-rf.htm",
    "--help.htm",
    "new\nline.htm",
    "tab\there.htm",
    "back\\slash.htm",
    "latin1 caf\xe9.htm",
    "bytes \xff\xfe\x80.htm",
    std::string(251, 'n') + ".htm",
    "<script>/inside.htm",
    std::string(255, 'f') + "/x.htm",
};

TEST(HostileNames, EveryPageIsDoneAndNoNameReachesTheMarkupOfTheListPages) {
  Workspace w;
  for (const std::string& name : kHostileNames) PutFile(w.Path(name), Page("p"));
  Tree beside = w.Beside();

  RunResult run = RunProgram(WithJobs(FindReplace(w.Site(), "old", "new"), {"--validation", "--index"}),
                             w.Cwd());
  ExpectCleanRun(run);
  for (const std::string& name : kHostileNames) {
    EXPECT_EQ(Bytes(w.Path(name)), "<HTML><A NAME=\"top\">Top</A><P>p new</P></HTML>\r\n") << name;
  }

  struct ListPage {
    const char* file;
    std::string (*path_of)(const std::string& href);
  };
  const ListPage pages[] = {
      {"fls.html", [](const std::string& href) { return PercentDecoded(href); }},
      {"idx.html",
       [](const std::string& href) { return PercentDecoded(href.substr(0, href.rfind('#'))); }},
      {"vld.html",
       [](const std::string& href) {
         std::size_t uri = href.find("uri=");
         return PercentDecoded(PercentDecoded(href.substr(uri + 5)));
       }},
  };
  for (const ListPage& list : pages) {
    SCOPED_TRACE(list.file);
    std::string text = Bytes(w.Path(list.file));
    ASSERT_NE(text, "<missing>");
    std::set<std::string> linked;
    std::vector<Link> links = Links(text);
    for (const Link& link : links) {
      EXPECT_TRUE(HrefIsPlain(link.href)) << link.href;
      EXPECT_EQ(link.text.find_first_of("<>"), std::string::npos) << link.text;
      linked.insert(list.path_of(link.href));
    }
    for (const std::string& name : kHostileNames) {
      EXPECT_EQ(linked.count(name), 1U) << "no link to " << name;
    }
    if (std::string(list.file) == "fls.html") {
      // The shown text is the name itself, once its three markup characters are decoded.
      std::set<std::string> shown;
      for (const Link& link : links) shown.insert(EntityDecoded(link.text));
      for (const std::string& name : kHostileNames) EXPECT_EQ(shown.count(name), 1U) << name;
    }
  }
  EXPECT_EQ(Differences(beside, w.Beside()), "");
}

TEST(HostileNames, RenamesChangeOnlyTheAsciiLettersOfEachName) {
  Workspace w;
  for (const std::string& name : kHostileNames) PutFile(w.Path(name), Page(name));
  Tree before = Snapshot(w.Site());
  RunResult run = RunProgram({"upper", w.Site()}, w.Cwd());
  ExpectCleanRun(run);
  Tree expected;
  for (const auto& [path, bytes] : before) {
    std::string renamed = path;
    if (bytes != "<dir>") {
      std::size_t slash = path.rfind('/');
      for (std::size_t i = slash == std::string::npos ? 0 : slash + 1; i < renamed.size(); ++i) {
        if (renamed[i] >= 'a' && renamed[i] <= 'z') renamed[i] = static_cast<char>(renamed[i] - 32);
      }
    }
    expected[renamed] = bytes;
  }
  EXPECT_EQ(Differences(expected, Snapshot(w.Site())), "");
}

TEST(HostileNames, ASiteFolderNamedLikeAnOptionIsTakenAfterTheEndOfOptions) {
  testing::TempDir dir;
  PutFile(dir / "-rf/index.htm", Page("p"));
  RunResult run = RunProgram({"process", "--replace", "old", "--with", "new", "--", "-rf"},
                             dir.path());
  ExpectCleanRun(run);
  EXPECT_EQ(Bytes(dir / "-rf/index.htm"), "<HTML><A NAME=\"top\">Top</A><P>p new</P></HTML>\r\n");
}

// ---------------------------------------------------------------------------------------
// Depth, loops and links

// Makes count nested folders named name below root, with a page at each level in levels;
// works relative to an open folder, so the depth is not limited by the length of a path.
void MakeDeepTree(const std::string& root, const std::string& name, int count,
                  const std::set<int>& levels) {
  ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (int level = 0; level <= count; ++level) {
    if (levels.count(level) != 0) {
      int page = openat(fd, "p.htm", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      ASSERT_GE(page, 0);
      std::string text = Page(std::to_string(level));
      ASSERT_EQ(write(page, text.data(), text.size()), static_cast<ssize_t>(text.size()));
      close(page);
    }
    if (level == count) break;
    ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
    int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(sub, 0);
    close(fd);
    fd = sub;
  }
  close(fd);
}

// The page at level of a deep tree, from the snapshot's relative paths.
std::string DeepPage(const Tree& tree, const std::string& name, int level) {
  std::string path;
  for (int i = 0; i < level; ++i) path += name + "/";
  auto it = tree.find(path + "p.htm");
  return it == tree.end() ? "<missing>" : it->second;
}

TEST(HostileTrees, TwoHundredFoldersDeepAreWalkedToTheBottom) {
  Workspace w;
  MakeDeepTree(w.Site(), "d", 200, {0, 1, 100, 199, 200});
  RunResult run = RunProgram(FindReplace(w.Site(), "old", "new"), w.Cwd());
  ExpectCleanRun(run);
  Tree tree = Snapshot(w.Site());
  for (int level : {0, 1, 100, 199, 200}) {
    std::string expected = "<HTML><A NAME=\"top\">Top</A><P>" + std::to_string(level) +
                           " new</P></HTML>\r\n";
    EXPECT_EQ(DeepPage(tree, "d", level), expected) << "level " << level;
  }
}

TEST(HostileTrees, FoldersBeyondTheLongestPathAreNamedAndTheRestIsDone) {
  Workspace w;
  const std::string name(60, 'L');
  MakeDeepTree(w.Site(), name, 200, {0, 10, 150, 200});
  RunResult run = RunProgram(FindReplace(w.Site(), "old", "new"), w.Cwd());
  ExpectNamedProblems(run, {});
  EXPECT_NE(run.err.find(w.Site() + "/" + name), std::string::npos) << run.err;
  Tree tree = Snapshot(w.Site());
  EXPECT_EQ(DeepPage(tree, name, 0), Page("0").replace(Page("0").find("old"), 3, "new"));
  EXPECT_EQ(DeepPage(tree, name, 10), Page("10").replace(Page("10").find("old"), 3, "new"));
  // Out of reach of any path the system takes: named above, and left as it was.
  EXPECT_EQ(DeepPage(tree, name, 150), Page("150"));
  EXPECT_EQ(DeepPage(tree, name, 200), Page("200"));
  // The temporary folder is removed by whole paths, which this tree is too deep for.
  RemoveTree(w.Site());
}

TEST(HostileTrees, SymbolicLinkLoopsAreNotFollowed) {
  Workspace w;
  PutFile(w.Path("a.htm"), Page("a"));
  PutFile(w.Path("sub/b.htm"), Page("b"));
  ASSERT_EQ(symlink(".", w.Path("loop").c_str()), 0);
  ASSERT_EQ(symlink("..", w.Path("sub/up").c_str()), 0);
  ASSERT_EQ(symlink(w.Site().c_str(), w.Path("sub/top").c_str()), 0);
  ASSERT_EQ(symlink("l2.htm", w.Path("l1.htm").c_str()), 0);
  ASSERT_EQ(symlink("l1.htm", w.Path("l2.htm").c_str()), 0);
  ASSERT_EQ(symlink("nowhere.htm", w.Path("dangling.htm").c_str()), 0);
  Tree before = Snapshot(w.Site());

  for (const Args& args : {WithJobs(FindReplace(w.Site(), "old", "new"),
                                    {"--stamps", "--validation", "--index"}),
                           // quiet: the list pages' links now name old names, which it says
                           Args{"-q", "upper", w.Site()}, Args{"stats", w.Site()}}) {
    SCOPED_TRACE(args[args.size() > 4 ? 4 : 0]);
    ExpectCleanRun(RunProgram(args, w.Cwd()));
  }
  Tree after = Snapshot(w.Site());
  for (const char* link : {"loop", "sub/up", "sub/top", "l1.htm", "l2.htm", "dangling.htm"}) {
    EXPECT_EQ(after[link], before[link]) << link;
  }
  EXPECT_EQ(after["A.HTM"], "<HTML><A NAME=\"top\">Top</A><P>a new</P></HTML>\r\n");
  EXPECT_EQ(after["sub/B.HTM"], "<HTML><A NAME=\"top\">Top</A><P>b new</P></HTML>\r\n");
}

TEST(HostileTrees, ALinkToAPageOutsideTheSiteIsNeverWrittenThrough) {
  Workspace w;
  PutFile(w.Outside() + "/secret.htm", Page("secret"));
  PutFile(w.Outside() + "/victim.html", "keep me\r\n");
  PutFile(w.Path("a.htm"), Page("a"));
  ASSERT_EQ(symlink("../outside/secret.htm", w.Path("out.htm").c_str()), 0);
  ASSERT_EQ(symlink((w.Outside() + "/secret.htm").c_str(), w.Path("abs.htm").c_str()), 0);
  // A list page's name taken by a link out of the site.
  ASSERT_EQ(symlink("../outside/victim.html", w.Path("fls.html").c_str()), 0);
  Tree beside = w.Beside();

  RunResult run = RunProgram(
      WithJobs(FindReplace(w.Site(), "old", "new"), {"--tag-case", "--alt-text", "--new-lines",
                                                     "--stamps", "--index"}),
      w.Cwd());
  ExpectNamedProblems(run, {w.Path("out.htm"), w.Path("abs.htm"), w.Path("fls.html")});
  EXPECT_EQ(Differences(beside, w.Beside()), "");
  EXPECT_EQ(Bytes(w.Path("a.htm")), "<HTML><A NAME=\"top\">Top</A><P>a new</P></HTML>\r\n");

  RunResult rename = RunProgram({"upper", w.Site()}, w.Cwd());
  EXPECT_FALSE(rename.signaled);
  EXPECT_EQ(Differences(beside, w.Beside()), "") << "a rename reached outside the site";
  Tree site = Snapshot(w.Site());
  EXPECT_EQ(site["OUT.HTM"], "-> ../outside/secret.htm") << "the link itself is renamed";
}

// One page under four names: two hard links and two symbolic links, in two folders. Every job
// changes it once, every name shows the new text, none is a problem, and undo gives back one
// file with the old text.
TEST(HostileTrees, APageWithSeveralNamesInTheSiteIsChangedOnceAndUndoneAsOneFile) {
  Workspace w;
  const std::string page = "<p>a cat at a gate</p>\r\n";
  PutFile(w.Path("a.htm"), page);
  PutFile(w.Path("sub/own.htm"), "<p>a</p>\r\n");
  ASSERT_EQ(link(w.Path("a.htm").c_str(), w.Path("sub/b.htm").c_str()), 0);
  ASSERT_EQ(symlink("a.htm", w.Path("0-first.htm").c_str()), 0);  // listed before its target
  ASSERT_EQ(symlink("../sub/b.htm", w.Path("sub/c.htm").c_str()), 0);
  struct stat st {};
  ASSERT_EQ(stat(w.Path("a.htm").c_str(), &st), 0);
  const ino_t inode = st.st_ino;
  Tree before = Snapshot(w.Site());

  RunResult run = RunProgram(
      WithJobs(FindReplace(w.Site(), "a", "aa"), {"--tag-case", "--new-lines", "--stamps"}),
      w.Cwd());
  ExpectCleanRun(run);
  Tree after = Snapshot(w.Site());
  for (const char* name : {"a.htm", "sub/b.htm"}) {
    EXPECT_EQ(after[name], "<P>aa caat aat aa gaate</P>\r\n") << name;
  }
  EXPECT_EQ(Bytes(w.Path("sub/c.htm")), after["a.htm"]);
  EXPECT_EQ(after["0-first.htm"], "-> a.htm");
  EXPECT_EQ(after["sub/c.htm"], "-> ../sub/b.htm");
  EXPECT_EQ(after["sub/own.htm"], "<P>aa</P>\r\n");
  for (const char* name : {"a.htm", "sub/b.htm"}) {
    ASSERT_EQ(stat(w.Path(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inode) << name;
    EXPECT_EQ(st.st_nlink, 2u) << name;
  }

  RunResult undo = RunProgram({"undo", w.Site()}, w.Cwd());
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(Differences(before, Snapshot(w.Site())), "");
  for (const char* name : {"a.htm", "sub/b.htm"}) {
    ASSERT_EQ(stat(w.Path(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inode) << name;
    EXPECT_EQ(st.st_nlink, 2u) << name;
  }
}

TEST(HostileTrees, ListPageNamesThatLeaveTheTopFolderAreRefused) {
  Workspace w;
  PutFile(w.Path("a.htm"), Page("a"));
  PutFile(w.Outside() + "/keep.txt", "keep\r\n");
  Tree beside = w.Beside();
  for (const char* setting : {"FilFil=../outside/fls", "IdxFil=../../idx", "FilNam=/tmp/vld",
                              "FilFil=sub/fls", "IdxFil=.."}) {
    SCOPED_TRACE(setting);
    RunResult run = RunProgram({"--set", setting, "process", w.Site(), "--validation", "--index"},
                               w.Cwd());
    EXPECT_FALSE(run.signaled);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(Differences(beside, w.Beside()), "");
  }
  EXPECT_EQ(Bytes("/tmp/vld.html"), "<missing>");
}

// ---------------------------------------------------------------------------------------
// Pages

TEST(HostilePages, AnEmptyPageStaysEmptyThroughEveryJob) {
  Workspace w;
  PutFile(w.Path("empty.htm"), "");
  PutFile(w.Path("a.htm"), Page("a"));
  RunResult run = RunProgram(
      WithJobs(FindReplace(w.Site(), "old", "new"),
               {"--tag-case", "--alt-text", "--new-lines", "--stamps", "--validation", "--index"}),
      w.Cwd());
  ExpectCleanRun(run);
  EXPECT_EQ(Bytes(w.Path("empty.htm")), "");
}

TEST(HostilePages, NulBytesAreTextLikeAnyOther) {
  Workspace w;
  PutFile(w.Path("nul.htm"), "<p>a\0old\0b</p>\0<br>\r\n"s);
  RunResult run = RunProgram(WithJobs(FindReplace(w.Site(), "old", "new"), {"--tag-case"}),
                             w.Cwd());
  ExpectCleanRun(run);
  EXPECT_EQ(Bytes(w.Path("nul.htm")), "<P>a\0new\0b</P>\0<BR>\r\n"s);
}

// The two jobs a binary page can be checked against by hand: a literal replacement, and line
// breaks made LF (a CR LF and an LF CR pair is one break; the page's own trailing breaks go).
std::string Stripped(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

std::string ReplacedAll(const std::string& text, const std::string& find, const std::string& with) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(find, from)) != std::string::npos; from = at + find.size()) {
    out += text.substr(from, at - from) + with;
  }
  return out + text.substr(from);
}

std::string BreaksAsLf(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      out += '\n';
      if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c) {
        ++i;
      }
    } else {
      out += c;
    }
  }
  return out;
}

// The page as a job that made text of it leaves it: as it was, or text and the ending given.
std::string AsWritten(const std::string& before, const std::string& text,
                      std::string_view ending) {
  return text == Stripped(before) ? before : text + std::string(ending);
}

TEST(HostilePages, ABinaryPageGetsExactlyTheChangesOfItsJobs) {
  Workspace w;
  std::mt19937 random(20240229);
  std::string bytes(1 << 20, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  for (std::size_t at : {1000U, 400000U, 900000U}) bytes.replace(at, 5, "XYZZY");
  PutFile(w.Path("blob.htm"), bytes);

  RunResult run = RunProgram(
      WithJobs(FindReplace(w.Site(), "XYZZY", "plugh!", {"NuLine=1"}), {"--new-lines"}), w.Cwd());
  ExpectCleanRun(run);
  // Random bytes hold breaks of every kind: the page ends in CR LF until its breaks are LF.
  std::string after_replace =
      AsWritten(bytes, ReplacedAll(Stripped(bytes), "XYZZY", "plugh!"), "\r\n");
  std::string expected = AsWritten(after_replace, BreaksAsLf(Stripped(after_replace)), "\n");
  EXPECT_TRUE(Bytes(w.Path("blob.htm")) == expected) << "the binary page differs";

  // Every other job on it ends cleanly too.
  RunResult rest = RunProgram({"process", w.Site(), "--tag-case", "--alt-text", "--stamps",
                               "--validation", "--index"},
                              w.Cwd());
  ExpectCleanRun(rest);
}

TEST(HostilePages, AFifoNamedLikeAPageIsNotOpened) {
  Workspace w;
  PutFile(w.Path("a.htm"), Page("a"));
  ASSERT_EQ(mkfifo(w.Path("pipe.htm").c_str(), 0644), 0);
  RunResult run = RunProgram(
      WithJobs(FindReplace(w.Site(), "old", "new"), {"--stamps", "--validation", "--index"}),
      w.Cwd());
  ExpectCleanRun(run);
  EXPECT_EQ(Bytes(w.Path("a.htm")), "<HTML><A NAME=\"top\">Top</A><P>a new</P></HTML>\r\n");
}

// A block of page text whose jobs act on it alone, so that a page of n blocks gives n times
// the block's result (the page's end excepted).
const std::string kBlock =
    "<p>Some old text, <b>bold</b> and <IMG SRC=\"pics/x.gif\"> an OLD word.</p>\r\n";

const Args kBigJobs = {"--set", "CaseSens=0", "--set", "NuLine=1", "--set", "TagCase=Lower",
                       "process"};
const Args kBigJobOptions = {"--replace", "old", "--with", "newer", "--tag-case", "--alt-text",
                             "--new-lines", "--stamps", "--validation", "--index"};

Args BigJobs(const std::string& site) {
  Args args = kBigJobs;
  args.push_back(site);
  args.insert(args.end(), kBigJobOptions.begin(), kBigJobOptions.end());
  return args;
}

void WriteBlocks(const std::string& path, std::size_t count) {
  std::string chunk;
  for (int i = 0; i < 4096; ++i) chunk += kBlock;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  for (std::size_t done = 0; done < count;) {
    std::size_t n = std::min<std::size_t>(4096, count - done);
    std::size_t size = n * kBlock.size();
    ASSERT_EQ(write(fd, chunk.data(), size), static_cast<ssize_t>(size));
    done += n;
  }
  close(fd);
}

// The result of the big jobs on a page of count blocks, from a plain run on a small page.
std::string BigJobResult(const std::string& cwd, std::size_t count) {
  std::string site = cwd + "/small-" + std::to_string(count);
  mkdir(site.c_str(), 0755);
  WriteBlocks(site + "/page.htm", count);
  RunResult run = RunProgram(BigJobs(site), cwd);
  EXPECT_EQ(run.status, 0) << run.err;
  return Bytes(site + "/page.htm");
}

TEST(HostilePages, APageOf200MegabytesIsDoneInBoundedMemory) {
  if (kSanitized) GTEST_SKIP() << "left to the plain build: the sanitizers' shadow memory";
  Workspace w;
  // Two blocks at least, so that the page holds a break besides its last and ends as they do.
  std::string two = BigJobResult(w.Cwd(), 2);
  std::string three = BigJobResult(w.Cwd(), 3);
  ASSERT_GT(three.size(), two.size());
  ASSERT_EQ(three.compare(three.size() - two.size(), two.size(), two), 0);
  const std::string block_result = three.substr(0, three.size() - two.size());

  const std::size_t blocks = (std::size_t{200} << 20) / kBlock.size();
  mkdir(w.Site().c_str(), 0755);
  WriteBlocks(w.Path("big.htm"), blocks);
  std::uint64_t largest =
      std::max(blocks * kBlock.size(), (blocks - 2) * block_result.size() + two.size());
  RunOptions options;
  options.address_limit = AddressLimitFor(largest);
  RunResult run = RunProgram(BigJobs(w.Site()), w.Cwd(), options);
  ExpectCleanRun(run);

  std::string result = Bytes(w.Path("big.htm"));
  ASSERT_EQ(result.size(), (blocks - 2) * block_result.size() + two.size());
  bool same = true;
  for (std::size_t i = 0; i + 2 < blocks && same; ++i) {
    same = result.compare(i * block_result.size(), block_result.size(), block_result) == 0;
  }
  EXPECT_TRUE(same) << "a block of the big page differs";
  EXPECT_EQ(result.compare((blocks - 2) * block_result.size(), two.size(), two), 0);
}

// Undo keeps the memory bound that the command kept: a page of 200 MB changed only at its
// end (its start kept out of the journal) is given back under the command's address-space
// limit.
TEST(HostilePages, UndoOfAPageOf200MegabytesKeepsTheCommandsMemoryBound) {
  if (kSanitized) GTEST_SKIP() << "left to the plain build: the sanitizers' shadow memory";
  Workspace w;
  mkdir(w.Site().c_str(), 0755);
  const std::string line = "<P>some words on a line of the big page</P>\r\n";
  std::string before = "<HTML>";
  before.reserve((std::size_t{200} << 20) + 64);
  while (before.size() < (std::size_t{200} << 20)) before += line;
  before += "<P>old</P></HTML>\r\n";
  PutFile(w.Path("big.htm"), before);
  RunOptions options;
  options.address_limit = AddressLimitFor(before.size() + 2);
  RunResult run = RunProgram(FindReplace(w.Site(), "old", "newer"), w.Cwd(), options);
  ExpectCleanRun(run);
  ASSERT_EQ(Bytes(w.Path("big.htm")).size(), before.size() + 2);

  RunResult undo = RunProgram({"undo", w.Site()}, w.Cwd(), options);
  ASSERT_FALSE(undo.signaled) << undo.err;
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_TRUE(Bytes(w.Path("big.htm")) == before) << "the big page was not given back";
}

// A preview keeps the memory bound that the command keeps: a page of 200 MB whose every line
// changes is shown as GNU diff shows it (one hunk, every line removed, then every line added)
// under the command's address-space limit, and nothing is written.
TEST(HostilePages, APreviewOfAPageOf200MegabytesWhoseEveryLineChangesKeepsTheMemoryBound) {
  if (kSanitized) GTEST_SKIP() << "left to the plain build: the sanitizers' shadow memory";
  Workspace w;
  mkdir(w.Site().c_str(), 0755);
  const std::string line = "<P>old words on a line of the big page</P>\r\n";
  const std::string new_line = "<P>newer words on a line of the big page</P>\r\n";
  const std::size_t lines = (std::size_t{200} << 20) / line.size();
  std::string before;
  before.reserve(lines * line.size());
  for (std::size_t i = 0; i < lines; ++i) before += line;
  PutFile(w.Path("big.htm"), before);
  RunOptions options;
  options.address_limit = AddressLimitFor(lines * new_line.size());
  RunResult run = RunProgram(WithJobs(FindReplace(w.Site(), "old", "newer"), {"--dry-run"}),
                             w.Cwd(), options);
  ExpectCleanRun(run);
  EXPECT_TRUE(Bytes(w.Path("big.htm")) == before) << "the preview changed the page";
  before = std::string();
  const std::string count = std::to_string(lines);
  const std::string head = "--- a/big.htm\n+++ b/big.htm\n@@ -1," + count + " +1," + count + " @@\n";
  ASSERT_EQ(run.out.size(), head.size() + lines * (line.size() + new_line.size() + 2));
  EXPECT_EQ(run.out.compare(0, head.size(), head), 0) << run.out.substr(0, 200);
  bool as_diff_shows = true;
  for (std::size_t i = 0, at = head.size(); i < lines && as_diff_shows; ++i, at += line.size() + 1) {
    as_diff_shows = run.out[at] == '-' && run.out.compare(at + 1, line.size(), line) == 0;
  }
  for (std::size_t i = 0, at = head.size() + lines * (line.size() + 1); i < lines && as_diff_shows;
       ++i, at += new_line.size() + 1) {
    as_diff_shows = run.out[at] == '+' && run.out.compare(at + 1, new_line.size(), new_line) == 0;
  }
  EXPECT_TRUE(as_diff_shows) << "a line of the preview differs from what diff -u shows";
}

TEST(HostilePages, APageTooLargeForTheMemoryLeftIsNamedAndTheWalkGoesOn) {
  if (kSanitized) GTEST_SKIP() << "an address-space limit and the sanitizers' shadow memory";
  Workspace w;
  mkdir(w.Site().c_str(), 0755);
  const std::size_t blocks = (std::size_t{64} << 20) / kBlock.size();
  WriteBlocks(w.Path("huge.htm"), blocks);
  PutFile(w.Path("small.htm"), "<p>old</p>\r\n");
  std::string huge = Bytes(w.Path("huge.htm"));
  RunOptions options;
  // Room for the page itself, not for its new text as well.
  options.address_limit = huge.size() + huge.size() / 2 + kProgramAllowance;
  RunResult run = RunProgram(WithJobs(FindReplace(w.Site(), "old", "newer"), {"--alt-text"}),
                             w.Cwd(), options);
  ExpectNamedProblems(run, {w.Path("huge.htm")});
  EXPECT_TRUE(Bytes(w.Path("huge.htm")) == huge) << "the page that did not fit was changed";
  EXPECT_EQ(Bytes(w.Path("small.htm")), "<p>newer</p>\r\n");
}

// An allocation that fails outside a page's own job still ends the program with a named line
// and exit 1, never an abort.
TEST(HostilePages, NoAllocationFailureEndsTheProgramUnnamed) {
  if (kSanitized) GTEST_SKIP() << "an address-space limit and the sanitizers' shadow memory";
  Workspace w;
  mkdir(w.Site().c_str(), 0755);
  const std::size_t blocks = (std::size_t{64} << 20) / kBlock.size();
  WriteBlocks(w.Path("huge.htm"), blocks);
  std::string huge = Bytes(w.Path("huge.htm"));
  ASSERT_EQ(RunProgram(FindReplace(w.Site(), "old", "newer"), w.Cwd()).status, 0);
  for (std::uint64_t room : {std::uint64_t{0}, huge.size() / 4, huge.size() / 2}) {
    RunOptions options;
    options.address_limit = kProgramAllowance + room;
    RunResult run = RunProgram({"undo", w.Site()}, w.Cwd(), options);
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status << " " << run.err;
    if (run.status != 0) {
      EXPECT_FALSE(run.err.empty()) << "a failed undo says why";
    } else {
      EXPECT_TRUE(Bytes(w.Path("huge.htm")) == huge);
      break;
    }
  }
}

TEST(HostileTrees, FiftyThousandFilesInOneFolder) {
  if (kSanitized) GTEST_SKIP() << "left to the plain build, to keep the sanitizer run short";
  Workspace w;
  constexpr int kFiles = 50000;
  mkdir(w.Site().c_str(), 0755);
  for (int i = 0; i < kFiles; ++i) {
    std::string name = "page" + std::to_string(i) + (i % 3 == 0 ? ".txt" : ".htm");
    PutFile(w.Path(name), Page(std::to_string(i)));
  }
  RunOptions options;
  options.address_limit = kProgramAllowance + (std::uint64_t{32} << 20);
  RunResult run = RunProgram(WithJobs(FindReplace(w.Site(), "old", "new"), {"--index"}), w.Cwd(),
                             options);
  ExpectCleanRun(run);
  int wrong = 0;
  for (int i = 0; i < kFiles; ++i) {
    std::string name = "page" + std::to_string(i) + (i % 3 == 0 ? ".txt" : ".htm");
    std::string expected = "<HTML><A NAME=\"top\">Top</A><P>" + std::to_string(i) +
                           " new</P></HTML>\r\n";
    if (Bytes(w.Path(name)) != expected) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  // Quiet: the index page's links now name old names, which it would say.
  RunResult renamed = RunProgram({"-q", "upper", w.Site()}, w.Cwd(), options);
  ExpectCleanRun(renamed);
  EXPECT_EQ(Bytes(w.Path("PAGE49999.HTM")), "<HTML><A NAME=\"top\">Top</A><P>49999 new</P></HTML>\r\n");
}

// ---------------------------------------------------------------------------------------
// Permissions and a vanishing site

TEST(HostileTrees, ReadOnlyPagesAndFoldersAreLeftAsTheyWereAndNamed) {
  Workspace w;
  PutFile(w.Path("a.htm"), Page("a"));
  PutFile(w.Path("ro-page.htm"), Page("ro"));
  PutFile(w.Path("ro/b.htm"), Page("b"));
  ASSERT_EQ(chmod(w.Path("ro-page.htm").c_str(), 0444), 0);
  ASSERT_EQ(chmod(w.Path("ro").c_str(), 0555), 0);

  RunResult run = RunProgram(FindReplace(w.Site(), "old", "new"), w.Cwd());
  ExpectNamedProblems(run, {w.Path("ro-page.htm")});
  EXPECT_EQ(Bytes(w.Path("ro-page.htm")), Page("ro"));
  EXPECT_EQ(Bytes(w.Path("a.htm")), "<HTML><A NAME=\"top\">Top</A><P>a new</P></HTML>\r\n");
  // A page may be rewritten in place in a read-only folder, or be refused there (when the
  // write goes through a new file); it is never lost, and a refusal is named.
  std::string b = Bytes(w.Path("ro/b.htm"));
  if (b == Page("b")) {
    EXPECT_NE(run.err.find(w.Path("ro/b.htm") + ": "), std::string::npos) << run.err;
  } else {
    EXPECT_EQ(b, "<HTML><A NAME=\"top\">Top</A><P>b new</P></HTML>\r\n");
  }

  RunResult rename = RunProgram({"upper", w.Site()}, w.Cwd());
  ExpectNamedProblems(rename, {w.Path("ro/b.htm")});
  EXPECT_NE(Bytes(w.Path("ro/b.htm")), "<missing>");
  ASSERT_EQ(chmod(w.Path("ro").c_str(), 0755), 0);
}

TEST(HostileTrees, ASiteRemovedWhileItIsWalkedIsNamedAndNotBroughtBack) {
  Workspace w;
  for (const char* page : {"a.htm", "m/b.htm", "m/c.htm", "z/d.htm"}) PutFile(w.Path(page), Page(page));
  Tree beside = w.Beside();
  RunOptions options;
  options.preload_faults = true;
  options.environment = {{"TS2_FAULT_REMOVE_ON_OPEN", w.Path("m/b.htm") + "\t" + w.Site()},
                         {"TS2_FAULT_LOG", w.Cwd() + "/faults.log"}};
  RunResult run = RunProgram(
      WithJobs(FindReplace(w.Site(), "old", "new"),
               {"--tag-case", "--stamps", "--validation", "--index"}),
      w.Cwd(), options);
  ExpectNamedProblems(run, {w.Path("m/b.htm")});
  EXPECT_NE(Bytes(w.Cwd() + "/faults.log"), "<missing>") << "the site was never removed";
  struct stat st {};
  EXPECT_NE(lstat(w.Site().c_str(), &st), 0) << "something brought the site back";
  Tree now = w.Beside();
  now.erase("faults.log");
  EXPECT_EQ(Differences(beside, now), "");
}

}  // namespace
}  // namespace ts2::reliability
