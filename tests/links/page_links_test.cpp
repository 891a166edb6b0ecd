// Every link of a page with where it leads: what a rewrite of the links after a rename needs.
#include "links/page_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace ts2 {
namespace {

using testing::TempDir;
using testing::WriteFile;

// The page index.htm is given as text and is not written to disk. Its base element moves the later
// relative links into docs/, while the folder on disk is Docs, so the links are found with a
// difference in case.
TEST(ResolvePageLinks, GivesEveryLinkItsSpanTargetAndFileAsTheDiskSpellsIt) {
  TempDir dir;
  WriteFile(dir / "Docs/Page.htm", "");
  WriteFile(dir / "Docs/a.gif", "");
  const std::string page =
      "<base href=\"docs/\">\n<a href='Page.htm#x'><img src=a.gif>\n<a href=\"http://e.com/\">";
  PageScan scan;
  // The spans are offsets into the page, so ResolvePageLinks must get the same text that was
  // scanned.
  ScanPage(page, ScanOptions{}, scan);
  SiteFiles files(dir.path());
  std::vector<ResolvedLink> links;
  ResolvePageLinks(page, scan, "index.htm", files, links);
  ASSERT_EQ(links.size(), 4u);

  // The base element is itself a link in the list, resolved against the page and looked up as a
  // folder.
  EXPECT_EQ(links[0].span.kind, LinkKind::kBase);
  EXPECT_EQ(links[0].target.path, "docs");
  ASSERT_NE(links[0].file, nullptr);
  EXPECT_EQ(links[0].file->status, FileStatus::kCaseDiffers);
  EXPECT_EQ(links[0].file->name, "Docs");
  EXPECT_EQ(links[0].file->kind, PathKind::kFolder);

  const ResolvedLink& to_page = links[1];
  // The span covers the value without its quotes but with its fragment, so a rewrite has to put
  // the fragment back.
  EXPECT_EQ(page.substr(to_page.span.offset, to_page.span.length), "Page.htm#x");
  EXPECT_EQ(to_page.span.line, 2);
  EXPECT_EQ(to_page.span.quote, '\'');
  // The target keeps the spelling of the links; the name in file is the spelling on disk.
  EXPECT_EQ(to_page.target.path, "docs/Page.htm");
  EXPECT_EQ(to_page.target.fragment, "x");
  ASSERT_NE(to_page.file, nullptr);
  EXPECT_EQ(to_page.file->status, FileStatus::kCaseDiffers);
  EXPECT_EQ(to_page.file->name, "Docs/Page.htm");
  EXPECT_EQ(to_page.file->kind, PathKind::kFile);

  EXPECT_EQ(links[2].span.kind, LinkKind::kSrc);
  ASSERT_NE(links[2].file, nullptr);
  EXPECT_EQ(links[2].file->name, "Docs/a.gif");

  // A link to another host has no path in the site, so there is nothing to look up and file stays
  // null.
  EXPECT_EQ(links[3].target.kind, TargetKind::kNotLocal);
  EXPECT_EQ(links[3].file, nullptr);
}

// The two files exist side by side where the file system tells letter case apart. B.htm comes
// first in byte order, as B is 66 and b is 98, so it is the answer for B.HTM.
TEST(SiteFiles, LooksEachPathUpOnceAndKeepsTheFirstSpellingInListingOrder) {
  TempDir dir;
  WriteFile(dir / "b.htm", "");
  WriteFile(dir / "B.htm", "");
  SiteFiles files(dir.path());
  const FileLookup& exact = files.Find("b.htm", false);
  EXPECT_EQ(exact.status, FileStatus::kFound);
  // The same address shows that the second call returned the stored result instead of making a new
  // one.
  EXPECT_EQ(&files.Find("b.htm", false), &exact);
  const FileLookup& folded = files.Find("B.HTM", false);
  EXPECT_EQ(folded.status, FileStatus::kCaseDiffers);
  EXPECT_EQ(folded.name, "B.htm");
  // The flag asking for a folder is part of the question: a path already found as a file must
  // still be missing as a folder.
  EXPECT_EQ(files.Find("b.htm", true).status, FileStatus::kMissing) << "a file is no folder";
  EXPECT_EQ(files.Find("", true).status, FileStatus::kFound);
  EXPECT_EQ(files.Find("b.htm/x", false).status, FileStatus::kMissing);
}

// A row asks for path and wants the status, plus the spelling on disk when there is one.
struct SpellingCase {
  const char* name;
  const char* path;
  FileStatus status;
  // Left empty in the kMissing rows, where the test does not compare it.
  const char* on_disk;
};

// A folder of names that differ only in case, one the start of another, and a folder that holds
// a file of its own name in another case.
const SpellingCase kSpellingCases[] = {
    {"ExactAmongOthersInCase", "aB", FileStatus::kFound, "aB"},
    {"ExactFirstInListingOrder", "AB", FileStatus::kFound, "AB"},
    {"ExactLastInListingOrder", "ab", FileStatus::kFound, "ab"},
    {"ShortNameBeforeLonger", "A", FileStatus::kFound, "A"},
    {"OtherCaseTakesTheFirstInListingOrder", "Ab", FileStatus::kCaseDiffers, "AB"},
    {"OtherCaseOfALoneName", "A.B", FileStatus::kCaseDiffers, "a.b"},
    {"LongerThanAnyName", "abc", FileStatus::kMissing, ""},
    {"AfterEveryName", "zz", FileStatus::kMissing, ""},
    {"BeforeEveryName", "0", FileStatus::kMissing, ""},
    {"FolderInOtherCase", "SUB/sub", FileStatus::kCaseDiffers, "Sub/sub"},
    {"FileInFolder", "Sub/Sub", FileStatus::kFound, "Sub/Sub"},
};

class SiteFilesSpelling : public ::testing::TestWithParam<SpellingCase> {};

// An exact name wins over an earlier one that differs in case: ab is found as ab although AB is
// listed first. Each folder on the way is matched too, so SUB/sub gives Sub/sub, and one differing
// part makes the whole path kCaseDiffers.
TEST_P(SiteFilesSpelling, FindsTheNameOrItsFirstSpellingInListingOrder) {
  TempDir dir;
  // Here ab is written before AB, so the AB wanted for Ab cannot come from the order of creation.
  for (const char* name : {"A", "a", "ab", "aB", "AB", "a.b", "b", "Sub/Sub", "Sub/sub"}) {
    WriteFile(dir / name, "");
  }
  SiteFiles files(dir.path(), false);
  const FileLookup& lookup = files.Find(GetParam().path, false);
  EXPECT_EQ(lookup.status, GetParam().status);
  if (lookup.status != FileStatus::kMissing) {
    EXPECT_EQ(lookup.name, GetParam().on_disk);
  }
}

INSTANTIATE_TEST_SUITE_P(Names, SiteFilesSpelling, ::testing::ValuesIn(kSpellingCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The ending is compared whole and needs its dot, so neither a.htmx nor a bare htm counts.
TEST(IsMarkupPage, TakesHtmAndHtmlInAnyLetterCase) {
  EXPECT_TRUE(IsMarkupPage("a.htm"));
  EXPECT_TRUE(IsMarkupPage("sub/A.HTML"));
  EXPECT_FALSE(IsMarkupPage("a.txt"));
  EXPECT_FALSE(IsMarkupPage("a.htmx"));
  EXPECT_FALSE(IsMarkupPage("htm"));
}

}  // namespace
}  // namespace ts2
