/*
 * Checks the file layer against real files in temporary folders: listing, reading, replacing,
 * attributes, dates and paths, and the output file that list pages are written through. The calls
 * that read or write return an empty string on success and otherwise the problem in words, so the
 * tests compare exact messages. The refusal tests first build the file, link or mode that must be
 * refused, then read the bytes back to show that nothing was touched.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>

#include "platform/direct_store.h"
#include "platform/error_text.h"
#include "platform/output_file.h"
#include "platform/replace_file.h"
#include "support/test_support.h"

namespace ts2 {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;
using Names = std::vector<std::string>;

// Replaces the page straight on disk, as work that keeps no journal does.
std::string Replace(const std::string& path, std::string_view head, std::string_view tail) {
  return DirectPageStore().ReplacePage(path, head, tail, nullptr, nullptr, nullptr);
}

TEST(Listing, PagesComeAsTheHtmGroupThenTheTxtGroupEachSorted) {
  TempDir dir;
  // The names are written out of order and in mixed case: c.html comes before b.TXT among the
  // pages only because of the grouping, and after it when all files are listed. The extension must
  // match whole, so f.htmx is no page.
  for (const char* name : {"b.TXT", "c.html", "a.htm", "d.gif", "A.HTM", "e.txt", "f.htmx", "noext"}) {
    WriteFile(dir / name, "x");
  }
  EXPECT_EQ(ListFiles(dir.path(), ListMode::kPages).names,
            (Names{"A.HTM", "a.htm", "c.html", "b.TXT", "e.txt"}));
  EXPECT_EQ(ListFiles(dir.path(), ListMode::kAllFiles).names,
            (Names{"A.HTM", "a.htm", "b.TXT", "c.html", "d.gif", "e.txt", "f.htmx", "noext"}));
}

// The folding goes to upper case and not to lower, which decides where '_' (95) falls: after 'B'
// (66), though before 'b' (98).
TEST(Listing, OrderUpperCasesAsciiLettersThenComparesUnsignedBytes) {
  EXPECT_TRUE(ListingBefore("B.htm", "_a.htm"));   // 'B' (66) before '_' (95)
  EXPECT_TRUE(ListingBefore("ab.htm", "a_.htm"));  // 'b' counts as 'B' (66), before '_'
  EXPECT_TRUE(ListingBefore("A.htm", "a.htm"));    // equal as upper case: the bytes decide
  EXPECT_TRUE(ListingBefore("Zeta", "\xe9t\xe9"));  // bytes above 127 come last
  EXPECT_TRUE(ListingBefore("ab", "abc"));
  // A name is not before itself, as a strict ordering for sorting requires.
  EXPECT_FALSE(ListingBefore("x", "x"));
}

TEST(Listing, LeavesOutHiddenNamesSpecialFilesAndLinksToFolders) {
  TempDir dir;
  WriteFile(dir / "page.htm", "x");
  WriteFile(dir / ".hidden.htm", "x");
  WriteFile(dir / ".ts2-abcdef", "x");
  WriteFile(dir / "sub.htm/inner.htm", "x");  // a folder whose name looks like a page
  ASSERT_EQ(mkfifo((dir / "fifo.htm").c_str(), 0644), 0);
  // Links are judged by what they lead to: this one reaches a regular file and is listed, while
  // the link to a folder and the dangling one appear neither as pages nor as subfolders.
  ASSERT_EQ(symlink("page.htm", (dir / "link.htm").c_str()), 0);
  ASSERT_EQ(symlink("sub.htm", (dir / "folderlink.htm").c_str()), 0);
  ASSERT_EQ(symlink("missing.htm", (dir / "dangling.htm").c_str()), 0);
  EXPECT_EQ(ListFiles(dir.path(), ListMode::kPages).names, (Names{"link.htm", "page.htm"}));
  EXPECT_EQ(ListSubfolders(dir.path()).names, (Names{"sub.htm"}));
}

TEST(Listing, SubfoldersAreSortedAndHiddenOnesLeftOut) {
  TempDir dir;
  for (const char* name : {"s2/x", "S1/x", ".git/x", "a/x"}) WriteFile(dir / name, "x");
  // Plain byte order would put S1 before a; the listing order folds case first.
  EXPECT_EQ(ListSubfolders(dir.path()).names, (Names{"a", "S1", "s2"}));
}

TEST(Listing, AFolderThatCannotBeReadGivesItsError) {
  Listing listing = ListFiles("/nonexistent-folder-of-tessarine", ListMode::kPages);
  EXPECT_TRUE(listing.names.empty());
  EXPECT_EQ(listing.error, ErrorText(ENOENT));
}

TEST(Reading, ReadsTheWholeFileWhateverItHolds) {
  TempDir dir;
  // The length is given because a string built from the bare literal would stop at the zero byte.
  std::string bytes("a\0b\r\n\xff", 6);
  bytes += std::string(200000, 'z');
  WriteFile(dir / "p.htm", bytes);
  // Old contents show that reading replaces the text and does not append to it.
  std::string text = "old";
  EXPECT_EQ(ReadWholeFile(dir / "p.htm", text), "");
  EXPECT_EQ(text, bytes);
}

// Opening a FIFO for reading normally blocks until a writer comes, so a plain blocking open would
// hang this test instead of failing it.
TEST(Reading, AFifoIsRefusedWithoutWaiting) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "x.htm").c_str(), 0644), 0);
  std::string text;
  EXPECT_EQ(ReadWholeFile(dir / "x.htm", text), "not a regular file");
}

TEST(Reading, AMissingFileGivesTheSystemError) {
  std::string text;
  EXPECT_EQ(ReadWholeFile("/nonexistent-folder-of-tessarine/x.htm", text), ErrorText(ENOENT));
}

TEST(Replacing, WritesTheBytesKeepsTheModeAndLeavesNoTemporaryFile) {
  TempDir dir;
  WriteFile(dir / "p.htm", "old");
  // A mode unlike the usual one for new files shows that the page's own mode is carried over.
  ASSERT_EQ(chmod((dir / "p.htm").c_str(), 0640), 0);
  EXPECT_EQ(Replace(dir / "p.htm", "new", "\r\n"), "");
  EXPECT_EQ(ReadFile(dir / "p.htm"), "new\r\n");
  struct stat st {};
  ASSERT_EQ(stat((dir / "p.htm").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  Names all;
  // The folder is read directly because ListFiles leaves out names that begin with a dot, and
  // would so hide a leftover such as .ts2-abcdef.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    all.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(all, (Names{"p.htm"}));
}

TEST(Replacing, ARefusedPageIsLeftAsItWas) {
  TempDir dir;
  WriteFile(dir / "ro.htm", "keep");
  ASSERT_EQ(chmod((dir / "ro.htm").c_str(), 0444), 0);
  WriteFile(dir / "target.htm", "target");
  ASSERT_EQ(symlink("target.htm", (dir / "link.htm").c_str()), 0);
  WriteFile(dir / "locked/p.htm", "keep");
  // The page is written before its folder is locked. Its own mode still allows writing, so the
  // refusal expected below comes from the folder alone.
  ASSERT_EQ(chmod((dir / "locked").c_str(), 0555), 0);

  // Refused by the mode bits, so also when the tests run as root.
  EXPECT_EQ(Replace(dir / "ro.htm", "new", ""), "read-only; not rewritten");
  EXPECT_EQ(Replace(dir / "link.htm", "new", ""), "is a symbolic link; not rewritten");
  EXPECT_EQ(Replace(dir / "locked/p.htm", "new", ""), "the folder is read-only; nothing written");
  EXPECT_EQ(Replace(dir / "gone.htm", "new", ""), "the file no longer exists");
  EXPECT_EQ(ReadFile(dir / "ro.htm"), "keep");
  EXPECT_EQ(ReadFile(dir / "target.htm"), "target");
  EXPECT_EQ(ReadFile(dir / "locked/p.htm"), "keep");
  // Replacing never creates: a page that has gone stays gone.
  EXPECT_EQ(access((dir / "gone.htm").c_str(), F_OK), -1);
}

TEST(Replacing, APathLongerThanTheSystemAllowsIsAProblemNotACrash) {
  // The 5000-byte name is beyond the usual limits for a name (255) and a path (4096). The message
  // is left open; only its presence is checked, and KindOf treats the path as missing.
  std::string path = "/tmp/" + std::string(5000, 'a') + "/p.htm";
  EXPECT_NE(Replace(path, "x", ""), "");
  std::string text;
  EXPECT_NE(ReadWholeFile(path, text), "");
  EXPECT_EQ(KindOf(path), PathKind::kMissing);
}

// Unlike replacing a page, writing a whole file accepts a path that does not exist yet.
TEST(WholeFile, CreatesAMissingFileAndReplacesAnExistingOne) {
  TempDir dir;
  EXPECT_EQ(WriteWholeFile(dir / "c.ts2", "one"), "");
  EXPECT_EQ(WriteWholeFile(dir / "c.ts2", "two"), "");
  EXPECT_EQ(ReadFile(dir / "c.ts2"), "two");
}

TEST(Attributes, KindLengthAndDate) {
  TempDir dir;
  WriteFile(dir / "p.htm", "12345");
  // A date some days into the month keeps month and year the same in every time zone; only the day
  // can shift.
  testing::SetModificationTime(dir / "p.htm", 978652800 + 12 * 3600);  // 5 January 2001, noon UTC
  EXPECT_EQ(KindOf(dir / "p.htm"), PathKind::kFile);
  EXPECT_EQ(KindOf(dir.path()), PathKind::kFolder);
  EXPECT_EQ(KindOf(dir / "missing"), PathKind::kMissing);
  EXPECT_EQ(FileLength(dir / "p.htm"), 5);
  // No value, rather than 0, keeps a missing file apart from an empty one.
  EXPECT_FALSE(FileLength(dir / "missing").has_value());
  std::optional<LocalDate> date = ModificationDate(dir / "p.htm");
  ASSERT_TRUE(date.has_value());
  EXPECT_EQ(date->month, 1);
  EXPECT_EQ(date->year, 2001);
  EXPECT_TRUE(date->day == 5 || date->day == 4 || date->day == 6);  // whatever the time zone
}

TEST(Dates, MonthNamesComeFromTheLocale) {
  // The locale is set for the whole process, and the English names expected here hold only under
  // "C".
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(MonthName(1), "January");
  EXPECT_EQ(MonthName(12), "December");
  EXPECT_EQ(MonthName(0), "");
  EXPECT_EQ(MonthName(13), "");
}

TEST(Paths, JoinUsesOneSeparator) {
  EXPECT_EQ(JoinPath("/site", "a.htm"), "/site/a.htm");
  // The root already ends in the separator, so none is added.
  EXPECT_EQ(JoinPath("/", "a.htm"), "/a.htm");
}

TEST(Paths, MarkupPagesEndInHtmOrHtmlInAnyCase) {
  for (const char* path : {"a.htm", "/s/b.HTML", "/s/c.Htm", "d.html"}) {
    EXPECT_TRUE(IsMarkupPage(path)) << path;
  }
  // Only the end of the last path component counts: neither a folder called s.htm nor an .htm
  // before .txt makes a page, and "htm" without a dot is no extension.
  for (const char* path : {"a.txt", "/s/b.TXT", "/s.htm/readme", "/s/c.htm.txt", "htm", "/s/.htmx"}) {
    EXPECT_FALSE(IsMarkupPage(path)) << path;
  }
}

TEST(ListPageFile, ExistsUnderItsNameFromOpenOnAndRefusesLinksAndReadOnlyFiles) {
  TempDir dir;
  DirectPageStore store;
  OutputFile file;
  ASSERT_EQ(file.Open(store, dir / "fls.html"), "");
  // The name is already in the folder between Open and Close, before anything is written, so a
  // listing made meanwhile includes the list page itself.
  EXPECT_EQ(ListFiles(dir.path(), ListMode::kPages).names, (Names{"fls.html"}));
  file.Write("<HTML>\r\n");
  EXPECT_EQ(file.Close(), "");
  EXPECT_EQ(ReadFile(dir / "fls.html"), "<HTML>\r\n");

  WriteFile(dir / "outside.html", "mine");
  ASSERT_EQ(symlink("outside.html", (dir / "link.html").c_str()), 0);
  OutputFile through_link;
  // Open itself refuses, so neither the link nor the file it leads to is changed; outside.html is
  // read back below to prove it.
  EXPECT_EQ(through_link.Open(store, dir / "link.html"), "is a symbolic link; not replaced");
  WriteFile(dir / "ro.html", "mine");
  ASSERT_EQ(chmod((dir / "ro.html").c_str(), 0444), 0);
  OutputFile read_only;
  EXPECT_EQ(read_only.Open(store, dir / "ro.html"), "read-only; not rewritten");
  EXPECT_EQ(ReadFile(dir / "outside.html"), "mine");
  EXPECT_EQ(ReadFile(dir / "ro.html"), "mine");
}

}  // namespace
}  // namespace ts2
