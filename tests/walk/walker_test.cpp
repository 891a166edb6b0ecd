/*
 * Runs WalkFolder over small trees in a temporary folder and checks which files reach the job
 * routine, in what order, and how counts, window titles and problem reports follow. The routines
 * put in the operation table write the paths they get into a global list, which the tests compare
 * with the expected names. SetUp has to fill the table and hand it to the tool before a walk
 * starts. The later tests leave the walk aside and call its helpers directly: captions, parent
 * folders, and the reading and writing of a page.
 */
#include "walk/walker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/test_support.h"
#include "walk/caption.h"
#include "walk/page_io.h"

namespace ts2 {
namespace {

using testing::ModificationTimeNs;
using testing::ReadFile;
using testing::RecordingHost;
using testing::SetModificationTime;
using testing::TempDir;
using testing::WriteFile;

// What the routines below saw, in order: paths relative to the walked folder.
std::vector<std::string> g_seen;
// Ends in a slash, so that what is left after the cut is a relative name. The cut goes by length
// alone: this must be a prefix of the paths walked, and has to change when another folder is
// walked.
std::string g_base;

// A routine receives no pointer to the fixture, which is why the list and the prefix are globals.
void Note(Tool&, JobHost&, const std::string& path) { g_seen.push_back(path.substr(g_base.size())); }

// Renames the file it is given, as the filename jobs do.
void RenameToUpper(Tool&, JobHost&, const std::string& path) {
  // Noted before the rename, so the list shows the name the walk handed over and not the new one.
  g_seen.push_back(path.substr(g_base.size()));
  std::string folder = ParentFolder(path);
  // ParentFolder drops the separator too, so one more character is skipped: for /t/s/d.htm the
  // folder is /t/s and the name d.htm.
  std::string name = path.substr(folder.size() + 1);
  // toupper is undefined for negative values other than EOF, which a plain char can hold; hence
  // the step through unsigned char.
  for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  // A failed ASSERT leaves only this routine; the walk that called it carries on with the next
  // file.
  ASSERT_EQ(rename(path.c_str(), JoinPath(folder, name).c_str()), 0);
}

// A new fixture is built for each test, but the globals outlive it, so SetUp has to reset them.
class WalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    g_base = dir.path() + "/";
    // The rows start out alike, with Note as routine and the flags off; a test switches on what it
    // needs through Row. Code 11 gets no row.
    for (int code = 0; code <= 13; ++code) {
      if (code != 11) rows.push_back({Operation{code}, Note, "", "", false, false, false});
    }
    rows.push_back({Operation::kNewestDate, Note, "", "", false, false, false});
    // Comes after the last push_back, when the rows are complete. Row later edits elements of this
    // vector in place, and the tests count on the walk obeying those edits.
    table.rows = rows;
    tool.job.Operations = &table;
  }
  // The row of operation, to change what the table says of it.
  OperationRow& Row(Operation operation) {
    for (OperationRow& row : rows) {
      if (row.operation == operation) return row;
    }
    // A function that returns a reference can't use a fatal ASSERT, so the failure is recorded and
    // the first row stands in to let the test finish.
    ADD_FAILURE() << "no row";
    return rows.front();
  }
  // Clears only the list of names. The counts in tool.job and the titles in host run on from one
  // walk to the next within a test.
  std::vector<std::string> Walk(Operation operation, bool all_files) {
    g_seen.clear();
    WalkFolder(tool, host, dir.path(), operation, all_files);
    return g_seen;
  }
  TempDir dir;
  std::vector<OperationRow> rows;
  OperationTable table;
  Tool tool;
  RecordingHost host;
};

using Names = std::vector<std::string>;

TEST_F(WalkTest, PagesAreHtmThenTxtAndAllFilesTakesEveryFile) {
  for (const char* name : {"a.htm", "b.TXT", "c.html", "d.gif", "e", "f.HTM"}) {
    WriteFile(dir / name, "x");
  }
  // Within a folder the htm and html names come first and the txt names after them, letter case
  // ignored, so b.TXT follows f.HTM. With all files wanted there is a single list in name order.
  EXPECT_EQ(Walk(Operation::kFindReplace, false), (Names{"a.htm", "c.html", "f.HTM", "b.TXT"}));
  EXPECT_EQ(Walk(Operation::kFindReplace, true), (Names{"a.htm", "b.TXT", "c.html", "d.gif", "e", "f.HTM"}));
}

TEST_F(WalkTest, FilesOfAFolderComeBeforeItsSubfoldersDepthFirst) {
  WriteFile(dir / "s2/w.htm", "x");
  WriteFile(dir / "s1/t/z.htm", "x");
  WriteFile(dir / "s1/y.htm", "x");
  WriteFile(dir / "x.htm", "x");
  // Made by hand because it is to stay empty; it must add nothing and not stop the walk before s1.
  ASSERT_EQ(mkdir((dir / "s0-empty").c_str(), 0755), 0);
  WriteFile(dir / ".hidden/h.htm", "x");
  WriteFile(dir / ".h.htm", "x");
  EXPECT_EQ(Walk(Operation::kFindReplace, false), (Names{"x.htm", "s1/y.htm", "s1/t/z.htm", "s2/w.htm"}));
}

TEST_F(WalkTest, OnlyCountedCodesAdvanceTheFileCount) {
  WriteFile(dir / "a.htm", "x");
  WriteFile(dir / "s/b.htm", "x");
  // Starting at 5 shows that a walk adds to the count and doesn't reset it: 5 stays 5 for
  // kNewestDate, then two files make 7, and two more make 9.
  tool.job.FileCount = 5;
  Walk(Operation::kNewestDate, false);
  EXPECT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(tool.job.FileCount, 5);
  Walk(Operation::kNewLines, false);
  EXPECT_EQ(tool.job.FileCount, 7);
  Walk(Operation{55}, false);  // not in the table: counted, nothing else
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(tool.job.FileCount, 9);
}

TEST_F(WalkTest, MarkupJobsGetOnlyHtmAndHtmlPagesAndCountAndShowEveryPage) {
  for (const char* name : {"a.htm", "b.TXT", "c.Html", "s/d.txt", "s/e.HTM", "s/f.htm.txt"}) {
    WriteFile(dir / name, "x");
  }
  Row(Operation::kTagCase).markup_only = true;
  tool.job.CaptionPfx = "Markup";
  tool.job.FileTotal = 6;
  EXPECT_EQ(Walk(Operation::kTagCase, false), (Names{"a.htm", "c.Html", "s/e.HTM"}));
  EXPECT_EQ(tool.job.FileCount, 6);
  // The pages are counted in the order a.htm 1, c.Html 2, b.TXT 3, s/e.HTM 4, s/d.txt 5,
  // s/f.htm.txt 6. The walk sets the title itself for the text pages it withholds from the
  // routine, and Note sets none, so only 3, 5 and 6 appear.
  EXPECT_EQ(host.titles, (Names{"Markup ( 3 / 6 )", "Markup ( 5 / 6 )", "Markup ( 6 / 6 )"}));
  // Every other code still gets the plain-text pages.
  EXPECT_EQ(Walk(Operation::kFindReplace, false), (Names{"a.htm", "c.Html", "b.TXT", "s/e.HTM", "s/d.txt",
                                   "s/f.htm.txt"}));
}

TEST_F(WalkTest, CountingPassShowsTheCountingCaptionForEveryFile) {
  WriteFile(dir / "a.htm", "x");
  WriteFile(dir / "b.htm", "x");
  tool.job.CaptionPfx = "Tessarine 2: Counting Files";
  Walk(Operation::kCount, false);
  EXPECT_EQ(tool.job.FileTotal, 2);
  EXPECT_EQ(host.titles,
            (Names{"Tessarine 2: Counting Files( 1 )", "Tessarine 2: Counting Files( 2 )"}));
}

// What a killed command left is removed by the roll-back of its journal, from its records; a
// walk removes nothing for the shape of a name.
TEST_F(WalkTest, NoWalkRemovesAFileForTheShapeOfItsName) {
  WriteFile(dir / "a.htm", "x");
  WriteFile(dir / "s/.ts2-Ab12Cd", "the user's");
  WriteFile(dir / "s/.ts2-keep", "the user's");
  Walk(Operation::kCount, false);
  Walk(Operation::kCount, true);
  EXPECT_EQ(ReadFile(dir / "s/.ts2-Ab12Cd"), "the user's");
  EXPECT_EQ(ReadFile(dir / "s/.ts2-keep"), "the user's");
}

TEST_F(WalkTest, RenamingDuringTheWalkNeitherSkipsNorRepeats) {
  for (const char* name : {"a.htm", "b.htm", "c.htm", "s/d.htm"}) WriteFile(dir / name, "x");
  Row(Operation::kUpperName).routine = RenameToUpper;
  // These are the old names, each once. A walk that read the folder while it changed could meet
  // a.htm again as A.HTM.
  EXPECT_EQ(Walk(Operation::kUpperName, true), (Names{"a.htm", "b.htm", "c.htm", "s/d.htm"}));
  EXPECT_EQ(Walk(Operation::kFindReplace, true), (Names{"A.HTM", "B.HTM", "C.HTM", "s/D.HTM"}));
}

// One page under several names: hard links, and symbolic links to it. A page job meets it once,
// under the first name it lists; every other walk meets every name.
TEST_F(WalkTest, APageJobMeetsAPageWithSeveralNamesOnceUnderItsFirstName) {
  WriteFile(dir / "b.htm", "one page");
  ASSERT_EQ(mkdir((dir / "s").c_str(), 0755), 0);
  ASSERT_EQ(link((dir / "b.htm").c_str(), (dir / "c.htm").c_str()), 0);
  ASSERT_EQ(link((dir / "b.htm").c_str(), (dir / "s/e.htm").c_str()), 0);
  ASSERT_EQ(symlink("b.htm", (dir / "a.htm").c_str()), 0);
  // The target of a symbolic link is resolved from the folder the link is in, hence the step up
  // from s.
  ASSERT_EQ(symlink("../c.htm", (dir / "s/d.htm").c_str()), 0);
  // Links to what the walk passes over, and out of the walk, are pages of their own.
  WriteFile(dir / ".hidden.htm", "hidden");
  WriteFile(dir / ".h/page.htm", "hidden folder");
  WriteFile(dir / "x/pic.gif", "not a page");
  ASSERT_EQ(symlink(".hidden.htm", (dir / "f.htm").c_str()), 0);
  ASSERT_EQ(symlink(".h/page.htm", (dir / "g.htm").c_str()), 0);
  ASSERT_EQ(symlink("x/pic.gif", (dir / "h.htm").c_str()), 0);
  WriteFile(dir / "x/walk/own.htm", "x");
  // This flag turns on the once-per-page rule. The row of kValidationLink leaves it off, so the
  // same tree gives all nine names there.
  Row(Operation::kFindReplace).changes_pages = true;

  const Names all = {"a.htm", "b.htm", "c.htm", "f.htm", "g.htm", "h.htm", "s/d.htm", "s/e.htm",
                     "x/walk/own.htm"};
  // a.htm sorts first but is a symbolic link to a page this walk visits anyway, so the page is met
  // as b.htm, the first of its hard links. The targets of f.htm, g.htm and h.htm are not visited
  // themselves, so these links stand for them.
  EXPECT_EQ(Walk(Operation::kFindReplace, false), (Names{"b.htm", "f.htm", "g.htm", "h.htm", "x/walk/own.htm"}));
  EXPECT_EQ(tool.job.FileCount, 9) << "every name is counted";
  EXPECT_EQ(Walk(Operation::kFindReplace, false), (Names{"b.htm", "f.htm", "g.htm", "h.htm", "x/walk/own.htm"}))
      << "each walk starts afresh";
  EXPECT_EQ(Walk(Operation::kValidationLink, false), all);

  // A walk of a subfolder: what leads out of it is no page that this walk visits.
  g_base = dir / "x/";
  g_seen.clear();
  ASSERT_EQ(symlink("../../b.htm", (dir / "x/walk/out.htm").c_str()), 0);
  // Called directly because Walk starts at the top folder. From x, the target of out.htm lies
  // outside the walk, so the link is visited.
  WalkFolder(tool, host, dir / "x", Operation::kFindReplace, false);
  EXPECT_EQ(g_seen, (Names{"walk/out.htm", "walk/own.htm"}));
}

TEST_F(WalkTest, FolderThatCannotBeListedIsReportedAndTheWalkGoesOn) {
  // Permission bits don't stop root from listing a folder, so the failure can't be brought about
  // there.
  if (geteuid() == 0) GTEST_SKIP() << "root lists any folder";
  WriteFile(dir / "a/x.htm", "x");
  WriteFile(dir / "b/y.htm", "x");
  ASSERT_EQ(chmod((dir / "a").c_str(), 0), 0);
  EXPECT_EQ(Walk(Operation::kFindReplace, false), (Names{"b/y.htm"}));
  ASSERT_EQ(host.problems.size(), 1u);
  EXPECT_EQ(host.problems[0].path, dir / "a");
  // Searching backwards from position 0 can match only at the start, so this tests a prefix and
  // leaves the system's own error text open.
  EXPECT_EQ(host.problems[0].what.rfind("cannot list the folder: ", 0), 0u);
}

TEST(Caption, NumbersTakeASpaceOrAMinusInFront) {
  JobState job;
  job.CaptionPfx = "Tessarine 2: Find and replace";
  job.FileCount = 3;
  job.FileTotal = 12;
  EXPECT_EQ(JobCaption(job), "Tessarine 2: Find and replace ( 3 / 12 )");
  job.CaptionPfx = "Tessarine 2: Counting Files";
  // The number here is FileTotal, 12, and not FileCount, 3. The space after the bracket comes from
  // SignedNumber, where a minus would take its place.
  EXPECT_EQ(CountingCaption(job), "Tessarine 2: Counting Files( 12 )");
  EXPECT_EQ(SignedNumber(-4), "-4");
  EXPECT_EQ(SignedNumber(0), " 0");
  EXPECT_EQ(SignedNumber(40000), " 40000");
}

TEST(ParentFolder, DropsTheLastComponentAndItsSeparator) {
  struct Case {
    const char* path;
    const char* parent;
  };
  // A trailing slash belongs to the last component, so sub/ goes as a whole. A file directly under
  // the root gives an empty text, not a slash.
  const Case cases[] = {
      {"/home/me/site/index.htm", "/home/me/site"},
      {"/home/me/site/sub/", "/home/me/site"},
      {"/index.htm", ""},
      {"/a/b", "/a"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParentFolder(c.path), c.parent) << c.path;
}

TEST(ReadPage, TrailingBreaksGoToTheEndingAndInnerOnesStay) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
    std::string ending;
  };
  // The whole run of CR and LF at the end moves to the ending, however mixed; one space after it
  // leaves the ending empty. The row with the NUL gives its lengths because a bare literal would
  // stop at the NUL.
  const Case cases[] = {
      {"CR LF CR LF", "abc\r\n\r\n", "abc", "\r\n\r\n"},
      {"only breaks", "\r\n\n\r", "", "\r\n\n\r"},
      {"empty", "", "", ""},
      {"LF CR LF LF", "a\nb\n\r\n\n", "a\nb", "\n\r\n\n"},
      {"ends in a space", "abc\r\n ", "abc\r\n ", ""},
      {"NUL bytes", std::string("a\0b\n", 4), std::string("a\0b", 3), "\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    WriteFile(dir / "p.htm", c.bytes);
    Tool tool;
    RecordingHost host;
    // Filled beforehand to show that both results are overwritten, even by an empty page.
    std::string text = "stale";
    std::string ending = "stale";
    EXPECT_TRUE(ReadPage(tool, host, dir / "p.htm", text, &ending)) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
    EXPECT_EQ(ending, c.ending) << c.what;
  }
}

TEST(ReadPage, UnreadablePageIsReportedWithItsPath) {
  TempDir dir;
  Tool tool;
  RecordingHost host;
  std::string text;
  EXPECT_FALSE(ReadPage(tool, host, dir / "gone.htm", text));
  ASSERT_EQ(host.problems.size(), 1u);
  EXPECT_EQ(host.problems[0].path, dir / "gone.htm");
  EXPECT_EQ(host.problems[0].what, "cannot read: No such file or directory");
}

TEST(WritePageIfChanged, ChangedTextEndsInOneBreakAndUnchangedIsNeverWritten) {
  TempDir dir;
  Tool tool;
  RecordingHost host;
  WriteFile(dir / "p.htm", "abc");
  // Neither text nor ending holds a break, so the rewritten page gets CR LF, the same fallback the
  // PageEnding tests expect.
  WritePageIfChanged(tool, host, dir / "p.htm", PageRead{}, "abc", "abd", "");
  EXPECT_EQ(ReadFile(dir / "p.htm"), "abd\r\n");

  WriteFile(dir / "q.htm", "same\n");
  // Equal bytes alone wouldn't show that nothing was written. The old time would be lost in a
  // rewrite, so it is set in seconds here and compared in nanoseconds below.
  SetModificationTime(dir / "q.htm", 1000000000);
  WritePageIfChanged(tool, host, dir / "q.htm", PageRead{}, "same", "same", "\n");
  EXPECT_EQ(ReadFile(dir / "q.htm"), "same\n");
  EXPECT_EQ(ModificationTimeNs(dir / "q.htm"), 1000000000LL * 1000000000LL);

  // Letter case counts.
  WritePageIfChanged(tool, host, dir / "q.htm", PageRead{}, "same", "Same", "\n");
  EXPECT_EQ(ReadFile(dir / "q.htm"), "Same\n");

  WriteFile(dir / "r.htm", "a\nb\n\n");
  // The page ended in two breaks, but a rewritten one ends in a single break of the kind its text
  // uses.
  WritePageIfChanged(tool, host, dir / "r.htm", PageRead{}, "a\nb", "a\nc", "\n\n");
  EXPECT_EQ(ReadFile(dir / "r.htm"), "a\nc\n");
  EXPECT_TRUE(host.problems.empty());
}

TEST(WritePageIfChanged, ReadOnlyPageIsReportedAndKept) {
  TempDir dir;
  Tool tool;
  RecordingHost host;
  WriteFile(dir / "p.htm", "abc");
  // Root isn't skipped in this test, so the refusal has to follow from the mode bits and not from
  // a write that fails.
  ASSERT_EQ(chmod((dir / "p.htm").c_str(), 0444), 0);
  WritePageIfChanged(tool, host, dir / "p.htm", PageRead{}, "abc", "xyz", "");
  EXPECT_EQ(ReadFile(dir / "p.htm"), "abc");
  ASSERT_EQ(host.problems.size(), 1u);
  EXPECT_EQ(host.problems[0].path, dir / "p.htm");
  EXPECT_EQ(host.problems[0].what, "read-only; not rewritten");
}

}  // namespace
}  // namespace ts2
