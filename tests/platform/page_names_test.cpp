/*
 * Checks which symbolic links count as leading to a page of a site, and how many hard-linked names
 * of a file lie below a folder. Each test builds a small site in a temporary folder, with files
 * beside it that must not count. The link cases come from a table, one link to a row, while the
 * count is checked on a single site with hard and symbolic links mixed.
 */
#include "platform/page_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/test_support.h"

namespace ts2 {
namespace {

using testing::TempDir;
using testing::WriteFile;

// A symbolic link at site/link.htm (or where it says) with the given target.
struct LinkCase {
  const char* name;
  const char* link;    // below the site
  const char* target;  // as the link holds it
  bool to_a_page_of_the_site;
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }


// What counts is where the link ends, not the way there: OutAndBackIn leaves the site and is still
// accepted. The site2 row fails a check that merely compares the start of the path, since "site"
// also begins "site2". Loop points at itself and so never reaches a file.
constexpr LinkCase kLinks[] = {
    {"PageBesideIt", "link.htm", "page.htm", true},
    {"PageInASubfolder", "link.htm", "sub/deep.html", true},
    {"PageAboveItInTheSite", "sub/up.htm", "../page.htm", true},
    {"AbsolutePathIntoTheSite", "link.htm", "@/site/sub/deep.html", true},
    {"ThroughAnotherLink", "link.htm", "other.htm", true},
    {"ThroughALinkedFolderOfTheSite", "link.htm", "alias/deep.html", true},
    {"TextPage", "link.htm", "notes.TXT", true},
    {"PageOutsideTheSite", "link.htm", "../outside.htm", false},
    {"OutAndBackIn", "link.htm", "../site/page.htm", true},
    {"SiblingFolderWithTheSitesNameAsPrefix", "link.htm", "../site2/page.htm", false},
    {"HiddenPage", "link.htm", ".hidden.htm", false},
    {"PageInAHiddenFolder", "link.htm", ".git/page.htm", false},
    {"FileThatIsNoPage", "link.htm", "picture.gif", false},
    {"Folder", "link.htm", "sub", false},
    {"Dangling", "link.htm", "missing.htm", false},
    {"Loop", "link.htm", "link.htm", false},
};

class LinkTarget : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkTarget, LeadsToAPageOfTheSiteOnlyWhenAWalkOfItVisitsThatPage) {
  const LinkCase& c = GetParam();
  TempDir dir;
  const std::string site = dir / "site";
  for (const char* name : {"page.htm", "sub/deep.html", "notes.TXT", ".hidden.htm",
                           ".git/page.htm", "picture.gif"}) {
    WriteFile(site + "/" + name, "x");
  }
  WriteFile(dir / "outside.htm", "x");
  WriteFile(dir / "site2/page.htm", "x");
  // These two are there in every case, as stepping stones for the rows that go through another
  // link or a linked folder.
  ASSERT_EQ(symlink("page.htm", (site + "/other.htm").c_str()), 0);
  ASSERT_EQ(symlink("sub", (site + "/alias").c_str()), 0);
  std::string target = c.target;
  // The temporary folder is known only at run time, so '@' stands for its path.
  if (target.front() == '@') target = dir.path() + target.substr(1);
  const std::string link = site + "/" + c.link;
  // A relative target is resolved from the folder of the link: "../page.htm" in sub/up.htm is the
  // site's own page.htm.
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(LeadsToAPageBelow(link, site), c.to_a_page_of_the_site);
}

INSTANTIATE_TEST_SUITE_P(Platform, LinkTarget, ::testing::ValuesIn(kLinks),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CountNamesBelow, CountsOnlyTheNamesOfFilesWithSeveralThatLieBelowTheFolder) {
  TempDir dir;
  const std::string site = dir / "site";
  WriteFile(site + "/a.htm", "shared");
  WriteFile(site + "/sub/other.htm", "x");
  WriteFile(site + "/.old/other.htm", "x");
  ASSERT_EQ(link((site + "/a.htm").c_str(), (site + "/sub/b.htm").c_str()), 0);
  ASSERT_EQ(link((site + "/a.htm").c_str(), (site + "/.old/a.htm").c_str()), 0);
  ASSERT_EQ(link((site + "/a.htm").c_str(), (dir / "backup.htm").c_str()), 0);
  WriteFile(site + "/single.htm", "one name");
  WriteFile(site + "/kept.htm", "kept");
  ASSERT_EQ(link((site + "/kept.htm").c_str(), (dir / "kept.htm").c_str()), 0);
  ASSERT_EQ(symlink("a.htm", (site + "/link.htm").c_str()), 0);
  // Leads back to the site itself; a count that followed it would meet the same names again.
  ASSERT_EQ(symlink(site.c_str(), (site + "/sub/loop").c_str()), 0);

  const std::map<FileId, std::int64_t> counts = CountNamesBelow(site);
  // Only a.htm and kept.htm have several hard links; files with one name get no entry.
  ASSERT_EQ(counts.size(), 2u);
  // The three are a.htm, sub/b.htm and .old/a.htm, so a hidden folder counts here. link.htm adds
  // nothing, being a symbolic link.
  EXPECT_EQ(counts.at(NameOf(site + "/a.htm").id), 3) << "the backup beside the site is not in it";
  EXPECT_EQ(counts.at(NameOf(site + "/kept.htm").id), 1);
  // All hard links of the file, wherever they lie: the three below the site and the backup. A
  // total above the count shows a name outside.
  EXPECT_EQ(NameOf(site + "/a.htm").links, 4u);
  EXPECT_TRUE(NameOf(site + "/link.htm").symbolic_link);
  EXPECT_FALSE(NameOf(site + "/missing.htm").exists);
}

}  // namespace
}  // namespace ts2
