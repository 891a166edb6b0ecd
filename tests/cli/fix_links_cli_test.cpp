// The renames with --fix-links through the command line: the links that named a renamed file
// name its new name, in the page's own form, and one undo gives the whole site back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace ts2 {
namespace {

using testing::CliRun;
using testing::ReadFile;
using testing::RunCli;
using testing::TempDir;
using testing::WriteFile;
using Files = std::vector<std::pair<std::string, std::string>>;

// Every name below root: a file with its bytes, a symbolic link with its target, a folder.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  // The keys are paths relative to root and the map keeps them sorted, so snapshots of two equal
  // trees compare equal with == in whatever order the walk meets the entries.
  std::map<std::string, std::string> tree;
  namespace fs = std::filesystem;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string rel = entry.path().lexically_relative(root).string();
    // The link test has to come first because is_directory() follows links: Mirror, which points
    // at Real, would be recorded as a folder and its target lost, and a dangling link would be
    // read as a file. The iterator does not enter linked folders by default, so Real/Page.HTM is
    // recorded once and not again below Mirror.
    if (entry.is_symlink()) {
      tree[rel] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      tree[rel] = "folder";
    } else {
      tree[rel] = ReadFile(entry.path().string());
    }
  }
  return tree;
}

// Counts the breaks, not the pieces between them: text behind the last LF adds nothing, and empty
// text gives 0. The link check prints one line per broken link, so this is the number of broken
// links.
int LineCount(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

struct FixCase {
  const char* name;
  const char* command;  // upper, lower or proper
  Files files;          // path below the site, bytes
  Files links;          // symbolic links: path, target
  // Only the paths listed here are looked up after the rename, so a row may leave out files whose
  // new names do not matter to it.
  Files expected;       // after the rename: path, bytes (or "-> target" for a link)
};

// Upper, lower and proper change file names but not folder names, so Sub/Page.HTM becomes
// Sub/page.htm. The link text keeps its own form: quotes, ./ and ../ steps, fragments and queries
// stay. In PercentEncoded, %4A is J, so its new name needs j, which is %6A; the row written %4a
// gets %6a, keeping its small hex letter, while the entity &#74; becomes a plain j. Links that
// named no file exactly before the rename, such as page.HTM beside Page.HTM, are left alone.
const FixCase kFixCases[] = {
    {"Relative", "lower",
     {{"Index.html", "<a href=\"Sub/Page.HTM\">p</a>\r\n"},
      {"Sub/Page.HTM", "<A HREF='../Index.html'>up</A>\n"}},
     {},
     {{"index.html", "<a href=\"Sub/page.htm\">p</a>\r\n"},
      {"Sub/page.htm", "<A HREF='../index.html'>up</A>\n"}}},
    {"FromTheTopFolder", "lower",
     {{"Sub/Deep/A.HTM", "<a href=\"/Sub/Page.HTM\">x</a>"}, {"Sub/Page.HTM", "p"}},
     {},
     {{"Sub/Deep/a.htm", "<a href=\"/Sub/page.htm\">x</a>"}}},
    {"Climbing", "upper",
     {{"sub/deep/a.htm", "<a href=../../index.html>top</a><a href=\"./../../sub/./b.htm\">"},
      {"index.html", ""},
      {"sub/b.htm", ""}},
     {},
     {{"sub/deep/A.HTM", "<a href=../../INDEX.HTML>top</a><a href=\"./../../sub/./B.HTM\">"}}},
    {"PercentEncoded", "lower",
     {{"index.htm", "<a href=\"My%20Page.HTM\">1</a><a href=\"%4Ay.HTM\">2</a>"
                    "<a href=\"%4ay.HTM\">3</a><a href=\"&#74;y.HTM\">4</a>"},
      {"My Page.HTM", ""},
      {"Jy.HTM", ""}},
     {},
     {{"index.htm", "<a href=\"my%20page.htm\">1</a><a href=\"%6Ay.htm\">2</a>"
                    "<a href=\"%6ay.htm\">3</a><a href=\"jy.htm\">4</a>"}}},
    {"FragmentAndQueryKept", "lower",
     {{"index.htm", "<a href=\"Page.HTM#Top\">1</a><a href=\"Page.HTM?Q=A#B\">2</a>"
                    "<a href=\"#Top\">3</a>"},
      {"Page.HTM", "<a name=\"Top\">"}},
     {},
     {{"index.htm", "<a href=\"page.htm#Top\">1</a><a href=\"page.htm?Q=A#B\">2</a>"
                    "<a href=\"#Top\">3</a>"}}},
    {"BaseHref", "lower",
     {{"index.htm", "<BASE HREF=\"Sub/Start.HTM\"><a href=\"Page.HTM\">1</a><a href=\"#x\">2</a>"},
      {"Sub/Start.HTM", ""},
      {"Sub/Page.HTM", ""}},
     {},
     {{"index.htm", "<BASE HREF=\"Sub/start.htm\"><a href=\"page.htm\">1</a><a href=\"#x\">2</a>"}}},
    {"OtherTagsAndStyleUrls", "upper",
     {{"index.htm", "<img src=pic.gif><div style=\"background: url('back.png')\">"
                    "<link rel=stylesheet href=\"site.css\"><form action=\"go.cgi\">"},
      {"pic.gif", "G"},
      {"back.png", "P"},
      {"site.css", "C"},
      {"go.cgi", "X"}},
     {},
     {{"INDEX.HTM", "<img src=PIC.GIF><div style=\"background: url('BACK.PNG')\">"
                    "<link rel=stylesheet href=\"SITE.CSS\"><form action=\"GO.CGI\">"}}},
    {"AlreadyBrokenLinksStayAsTheyAre", "lower",
     {{"index.htm", "<a href=\"Gone.HTM\">1</a><a href=\"page.HTM\">2</a>"
                    "<a href=\"../Out.HTM\">3</a><a href=\"http://x/Page.HTM\">4</a>"},
      {"Page.HTM", ""}},
     {},
     {{"index.htm", "<a href=\"Gone.HTM\">1</a><a href=\"page.HTM\">2</a>"
                    "<a href=\"../Out.HTM\">3</a><a href=\"http://x/Page.HTM\">4</a>"}}},
    {"FolderNamesKept", "lower",
     {{"index.htm", "<a href=\"News/2024/Item.HTM\">1</a><a href=\"News/\">2</a>"},
      {"News/2024/Item.HTM", ""}},
     {},
     {{"index.htm", "<a href=\"News/2024/item.htm\">1</a><a href=\"News/\">2</a>"}}},
    {"ProperCase", "proper",
     {{"INDEX.HTM", "<a href=\"NEWS.HTM\">1</a><a href=\"2ND.HTM\">2</a>"},
      {"NEWS.HTM", ""},
      {"2ND.HTM", ""}},
     {},
     {{"Index.htm", "<a href=\"News.htm\">1</a><a href=\"2nd.htm\">2</a>"}}},
    // Only the names change: the breaks, a missing last break and every other byte stay.
    {"OnlyTheNamesBytesChange", "lower",
     {{"index.htm", "<P>One\r\n<a href=\"A.HTM\">\n\rTwo\r<IMG SRC=\"B.GIF\" ALT=X>"},
      {"A.HTM", ""},
      {"B.GIF", ""}},
     {},
     {{"index.htm", "<P>One\r\n<a href=\"a.htm\">\n\rTwo\r<IMG SRC=\"b.gif\" ALT=X>"}}},
    {"SymbolicLinks", "upper",
     {{"index.htm", "<a href=\"alias.htm\">1</a><a href=\"sub/up.htm\">2</a>"},
      {"page.htm", "page"}},
     {{"alias.htm", "page.htm"}, {"sub/up.htm", "../page.htm"}, {"sub/dangling.htm", "gone.htm"}},
     {{"INDEX.HTM", "<a href=\"ALIAS.HTM\">1</a><a href=\"sub/UP.HTM\">2</a>"},
      {"ALIAS.HTM", "-> PAGE.HTM"},
      {"sub/UP.HTM", "-> ../PAGE.HTM"},
      {"sub/dangling.htm", "-> gone.htm"}}},
    {"LinkThroughALinkedFolder", "lower",
     {{"index.htm", "<a href=\"Mirror/Page.HTM\">1</a>"}, {"Real/Page.HTM", ""}},
     {{"Mirror", "Real"}},
     {{"index.htm", "<a href=\"Mirror/page.htm\">1</a>"}}},
};

class FixLinksCli : public ::testing::TestWithParam<FixCase> {
 protected:
  // Builds the site on disk from the row before each test body: regular files first, then the
  // symbolic links.
  void SetUp() override {
    site = dir / "site";
    std::filesystem::create_directories(site);
    for (const auto& [path, bytes] : GetParam().files) WriteFile(site + "/" + path, bytes);
    for (const auto& [path, target] : GetParam().links) {
      // symlink() makes no folders, and in the SymbolicLinks row sub holds nothing but links, so
      // no regular file has created it.
      std::filesystem::create_directories(std::filesystem::path(site + "/" + path).parent_path());
      // The target is stored as text and need not exist, which is how sub/dangling.htm is made; a
      // relative one is resolved from the link's own folder, so sub/up.htm needs ../page.htm. A
      // failure here ends SetUp, and GoogleTest then skips the test body.
      ASSERT_EQ(symlink(target.c_str(), (site + "/" + path).c_str()), 0) << path;
    }
  }
  TempDir dir;
  std::string site;
};

// Takes a snapshot, renames, checks the listed paths, then undoes and compares with the snapshot.
// The order matters, since the undo has to be the first one after the rename.
TEST_P(FixLinksCli, RenamesFixesTheLinksAndOneUndoGivesTheSiteBack) {
  const FixCase& c = GetParam();
  const std::map<std::string, std::string> before = Snapshot(site);
  // The status is not checked, because some rows start with broken links and the check then exits
  // with 1.
  const CliRun links_before = RunCli({"links", "site"}, dir.path());

  const CliRun run = RunCli({c.command, "site", "--fix-links"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  const std::map<std::string, std::string> after = Snapshot(site);
  for (const auto& [path, bytes] : c.expected) {
    auto found = after.find(path);
    std::string names;
    for (const auto& [name, what] : after) names += name + "\n";
    // The assertion has to be fatal: the next line reads through found, which must not be the end
    // iterator. The names gathered above show what the rename made instead.
    ASSERT_NE(found, after.end()) << path << " not among\n" << names << run.err;
    EXPECT_EQ(found->second, bytes) << path;
  }
  // Only the number of lines is compared. Their text may rightly differ, because a line holds the
  // page's name and perhaps the name of the file it nearly matched, and both can have been
  // renamed.
  const CliRun links_after = RunCli({"links", "site"}, dir.path());
  EXPECT_EQ(LineCount(links_after.out), LineCount(links_before.out))
      << "before:\n" << links_before.out << "after:\n" << links_after.out;

  const CliRun undo = RunCli({"undo", "site"}, dir.path());
  EXPECT_EQ(undo.status, 0) << undo.err;
  // The whole tree is compared here, not just the expected paths, so one undo must restore names,
  // page bytes and link targets together, and leave no extra file in the site.
  EXPECT_EQ(Snapshot(site), before);
}

// The row's name becomes the last part of the test's name, so it must be unique in the table and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FixLinksCli, ::testing::ValuesIn(kFixCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// The three links are A.HTM and B.GIF in index.htm and ../A.HTM in sub/c.htm; #top names no file
// and is not counted.
TEST(FixLinksCliLine, WithoutFixLinksOneLineCountsTheLinksLeftOnOldNames) {
  TempDir dir;
  WriteFile(dir / "site/index.htm", "<a href=\"A.HTM\"><img src=\"B.GIF\"><a href=\"#top\">");
  WriteFile(dir / "site/sub/c.htm", "<a href=\"../A.HTM\">");
  WriteFile(dir / "site/A.HTM", "");
  WriteFile(dir / "site/B.GIF", "");
  const CliRun run = RunCli({"lower", "site"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  // The leading line break in the searched text means that this line must follow another one and
  // start at its own line's beginning.
  EXPECT_NE(run.err.find("\ntessarine2-cli: 3 links in 2 pages now name files by their old "
                         "names; undo, then run again with --fix-links\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ReadFile(dir / "site/index.htm"), "<a href=\"A.HTM\"><img src=\"B.GIF\"><a href=\"#top\">");
  EXPECT_EQ(testing::NamesIn(dir / "site"),
            (std::vector<std::string>{"a.htm", "b.gif", "index.htm", "sub"}));
  // Quiet, or with no link left on an old name, it says nothing of links.
  EXPECT_EQ(RunCli({"-q", "upper", "site"}, dir.path()).err, "");
  // The quiet run has already put A.HTM and B.GIF back in capitals, so the links in the pages
  // match the file names again and there is nothing to count.
  EXPECT_EQ(RunCli({"upper", "site"}, dir.path()).err.find("links"), std::string::npos);
}

// Two names of a folder that lower makes one: the first keeps it, the second is named and
// keeps its name, its links are left alone, and undo gives the rest back.
TEST(FixLinksCliLine, TwoFilesGivenTheSameNameLoseNothingAndUndo) {
  // A.htm and a.HTM must be able to exist side by side, so this test needs a file system that
  // tells letter case apart.
  TempDir dir;
  WriteFile(dir / "site/index.htm", "<a href=\"A.htm\">1</a><a href=\"a.HTM\">2</a>");
  WriteFile(dir / "site/A.htm", "first");
  WriteFile(dir / "site/a.HTM", "second");
  const std::map<std::string, std::string> before = Snapshot(dir / "site");
  const CliRun run = RunCli({"-q", "lower", "site", "--fix-links"}, dir.path());
  EXPECT_EQ(run.status, 1);
  // The / binds tighter than the +, so the path is joined first and the message appended to it.
  // With -q this problem line is the whole of stderr.
  EXPECT_EQ(run.err, dir / "site/a.HTM" + ": not renamed: a file named a.htm already exists\n");
  EXPECT_EQ(ReadFile(dir / "site/a.htm"), "first");
  EXPECT_EQ(ReadFile(dir / "site/a.HTM"), "second");
  // Each link follows its own file: A.htm was renamed, so its link becomes a.htm, while a.HTM kept
  // its name and its link stays.
  EXPECT_EQ(ReadFile(dir / "site/index.htm"), "<a href=\"a.htm\">1</a><a href=\"a.HTM\">2</a>");
  const CliRun undo = RunCli({"undo", "site"}, dir.path());
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(Snapshot(dir / "site"), before);
}

TEST(FixLinksCliLine, FixLinksSaysWhatItUpdated) {
  TempDir dir;
  WriteFile(dir / "site/index.htm", "<a href=\"A.HTM\">");
  WriteFile(dir / "site/A.HTM", "");
  // The symbolic link is counted apart from links in pages. No page names L.HTM, so the totals are
  // one link in index.htm and one symbolic link, whose target A.HTM is renamed.
  ASSERT_EQ(symlink("A.HTM", (dir / "site/L.HTM").c_str()), 0);
  const CliRun run = RunCli({"lower", "site", "--fix-links"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("\ntessarine2-cli: updated 1 link in 1 page and 1 symbolic link to the "
                         "new names\n"),
            std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace ts2
