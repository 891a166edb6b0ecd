// The link check over small sites: one page with the links of a case, beside a few files that
// the links name, rightly or wrongly.
#include "links/link_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process/process.h"
#include "support/test_support.h"

namespace ts2 {
namespace {

using testing::RecordingHost;
using testing::TempDir;
using testing::WriteFile;

// The files beside every case's page.
void WriteSite(const std::string& site) {
  // Of the five names in this page, three are anchors: the id intro, the name top-a of an a tag,
  // and the id written with a character reference, which a link reaches as #caf%E9. The name on
  // the p tag and the id inside the script text must not count, and the anchor cases ask for both.
  WriteFile(site + "/a.htm",
            "<h2 id=\"intro\">In</h2>\n<a name=\"top-a\"></a>\n<p name=\"para\">\n"
            "<span id='caf&eacute;'></span>\n<script>x = '<a id=\"in-script\">'</script>\n");
  // The site's own pages hold no links. The check covers the whole site, so a broken link in one
  // of them would add its line to what every case gets.
  WriteFile(site + "/index.htm", "<p>Home</p>");
  WriteFile(site + "/with space.htm", "");
  WriteFile(site + "/style.css", "");
  // The sub folder has its own b.htm but no a.htm, so a link resolved from the wrong folder shows
  // up as found or missing the wrong way round.
  WriteFile(site + "/sub/b.htm", "<a name=\"later\"></a>");
  WriteFile(site + "/sub/deep/c.htm", "");
  // The capitals in both the folder and the file name let a case tell a wrong letter case in any
  // part of a path from a file that is not there.
  WriteFile(site + "/Mixed/Case.htm", "");
  WriteFile(site + "/img/x.gif", "GIF89a");
  std::filesystem::create_directories(site + "/emptydir");
  // The targets of these symbolic links are relative, so they are resolved from the site folder
  // that holds the links, wherever the temporary folder stands.
  std::filesystem::create_symlink("a.htm", site + "/sym-file.htm");
  std::filesystem::create_symlink("sub", site + "/sym-dir");
  // This link exists but its target does not. A link to it must be reported as missing, so the
  // check has to look at the target and not at the link itself.
  std::filesystem::create_symlink("gone.htm", site + "/dangling.htm");
}

// One row of the table: a single page put into the site, whether fragments are checked, and the
// exact report expected from the whole run.
struct CheckCase {
  // It becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  // Its folder is where the relative links of the page start, and the path comes back at the head
  // of each expected line.
  const char* page;       // where the case's page stands, below the site folder
  std::string_view text;  // the page
  // When it is false a fragment is ignored, so a.htm#gone passes as long as a.htm exists.
  bool anchors;
  // BrokenLinkLine of every broken link, each followed by "\n".
  const char* want;
};

constexpr CheckCase kCheckCases[] = {
    {"FoundFileIsNotReported", "page.htm", "<a href=\"a.htm\">a</a>", false, ""},
    {"DoubleQuotes", "page.htm", "<a href=\"missing.htm\">", false,
     "page.htm:1: missing.htm: no such file\n"},
    {"SingleQuotes", "page.htm", "<a href='missing.htm'>", false,
     "page.htm:1: missing.htm: no such file\n"},
    {"NoQuotes", "page.htm", "<a href=missing.htm>", false,
     "page.htm:1: missing.htm: no such file\n"},
    {"TagAndAttributeInAnyLetterCase", "page.htm", "<A HREF=\"missing.htm\"><Img sRc=gone.gif>",
     false, "page.htm:1: missing.htm: no such file\npage.htm:1: gone.gif: no such file\n"},
    {"WhiteSpaceAroundTheValueIsNotPartOfTheTarget", "page.htm", "<a href=\"  missing.htm \">",
     false, "page.htm:1: missing.htm: no such file\n"},
    {"GreaterThanInsideQuotesDoesNotEndTheTag", "page.htm",
     "<a title=\"a > b\" href=\"missing.htm\">", false, "page.htm:1: missing.htm: no such file\n"},
    {"OnlyTheFirstOfTwoHrefsCounts", "page.htm", "<a href=\"a.htm\" HREF=\"missing.htm\">", false,
     ""},
    {"EveryLinkingTagAndAttribute", "page.htm",
     "<a href=m1><img src=m2><link href=m3><script src=m4></script><area href=m5>\n"
     "<frame src=m6><iframe src=m7></iframe><embed src=m8><source src=m9>\n"
     "<object data=m10></object><form action=m11></form>",
     false,
     "page.htm:1: m1: no such file\npage.htm:1: m2: no such file\npage.htm:1: m3: no such file\n"
     "page.htm:1: m4: no such file\npage.htm:1: m5: no such file\npage.htm:2: m6: no such file\n"
     "page.htm:2: m7: no such file\npage.htm:2: m8: no such file\npage.htm:2: m9: no such file\n"
     "page.htm:3: m10: no such file\npage.htm:3: m11: no such file\n"},
    {"OtherAttributesAndTagsAreNotLinks", "page.htm",
     "<p href=m1><td background=m2><input src=m3><object src=m4><form href=m5><a data=m6>", false,
     ""},
    {"UrlInAStyleAttribute", "page.htm",
     "<div style=\"background: url('img/gone.gif')\"></div>\n"
     "<p STYLE='list-style: URL(\"img/x.gif\"); background:url( img/none.png )'>\n"
     "<p style=\"/* url(c.gif) */ content: 'url(d.gif)'\">",
     false, "page.htm:1: img/gone.gif: no such file\npage.htm:2: img/none.png: no such file\n"},
    {"CommentsHoldNoLinks", "page.htm",
     "<!-- <a href=\"m1\"> --><!--><a href=m2><!-- \n<img src=m3> -->", false,
     "page.htm:1: m2: no such file\n"},
    {"ScriptAndStyleTextHoldNoLinks", "page.htm",
     "<script src=m1>document.write('<a href=\"m2\">')</script>\n"
     "<STYLE>a { background: url(m3) }</style><title><a href=m4></TITLE><a href=m5>",
     false, "page.htm:1: m1: no such file\npage.htm:2: m5: no such file\n"},
    {"ATagThatThePageEndCutsOffCountsForNothing", "page.htm", "<a href=\"m1\"><a href=\"m2\"",
     false, "page.htm:1: m1: no such file\n"},
    {"LinesCountEveryKindOfBreak", "page.htm",
     "<a href=m1>\r\n<a href=m2>\n<a href=m3>\r<a href=m4>\n\r<a href=m5>\n\n<a href=m6>", false,
     "page.htm:1: m1: no such file\npage.htm:2: m2: no such file\npage.htm:3: m3: no such file\n"
     "page.htm:4: m4: no such file\npage.htm:5: m5: no such file\npage.htm:7: m6: no such file\n"},
    {"LetterCaseDiffers", "page.htm", "<a href=\"A.HTM\"><a href=\"mixed/case.htm\">", false,
     "page.htm:1: A.HTM: letter case differs from a.htm\n"
     "page.htm:1: mixed/case.htm: letter case differs from Mixed/Case.htm\n"},
    {"ParentFolders", "sub/deep/page.htm",
     "<a href=\"../b.htm\"><a href=\"../../a.htm\"><a href=\"./../../sub/./deep/c.htm\">"
     "<a href=\"../a.htm\">",
     false, "sub/deep/page.htm:1: ../a.htm: no such file\n"},
    {"LeadsOutOfTheSite", "sub/page.htm",
     "<a href=\"../../x.htm\"><a href=\"../sub/../../x.htm\"><a href=\"%2e%2e/%2E%2e/x.htm\">",
     false,
     "sub/page.htm:1: ../../x.htm: leads out of the site\n"
     "sub/page.htm:1: ../sub/../../x.htm: leads out of the site\n"
     "sub/page.htm:1: %2e%2e/%2E%2e/x.htm: leads out of the site\n"},
    {"LeadingSlashStartsAtTheSiteFolder", "sub/page.htm",
     "<a href=\"/a.htm\"><a href=\"/b.htm\"><a href=\"/sub/b.htm\">", false,
     "sub/page.htm:1: /b.htm: no such file\n"},
    {"PercentEncodingIsDecoded", "page.htm",
     "<a href=\"with%20space.htm\"><a href=\"%61.htm\"><a href=\"with%2520space.htm\">"
     "<a href=\"sub%2Fb.htm\">",
     false,
     "page.htm:1: with%2520space.htm: no such file\npage.htm:1: sub%2Fb.htm: no such file\n"},
    {"CharacterReferencesAreDecodedFirst", "page.htm",
     "<a href=\"a.htm?x=1&amp;y=2\"><a href=\"&#97;.htm\"><a href=\"with&#x20;space.htm\">"
     "<a href=\"m&amp;m.htm\">",
     false, "page.htm:1: m&amp;m.htm: no such file\n"},
    {"BackslashIsASlash", "page.htm", "<a href=\"sub\\b.htm\"><a href=\"sub\\gone.htm\">", false,
     "page.htm:1: sub\\gone.htm: no such file\n"},
    {"TabsAndBreaksInsideAreDropped", "page.htm", "<a href=\"a.\n\thtm\"><a href=\"mis\nsing\">",
     false, "page.htm:2: mis sing: no such file\n"},
    {"SchemesAndOtherHostsAreNotChecked", "page.htm",
     "<a href=\"http://example.com/gone.htm\"><a href=\"mailto:me@example.com\">"
     "<a href=\"javascript:void(0)\"><a href=\"//example.com/gone.htm\"><img src=\"data:,x\">"
     "<a href=\"JavaScript&#58;go()\"><a href=\"c:\\gone.htm\">",
     false, ""},
    {"QueryAndFragmentAreCutOff", "page.htm",
     "<a href=\"a.htm?q=gone.htm#intro\"><a href=\"sub/b.htm#nowhere\"><a href=\"?x\">", false,
     ""},
    {"AFragmentAloneNamesThePageItself", "page.htm", "<a href=\"#nowhere\"><a href=\"\">", false,
     ""},
    {"AFolderThatExistsIsFound", "page.htm",
     "<a href=\"sub/\"><a href=\"sub\"><a href=\"emptydir/\"><a href=\"./\"><a href=\"/\">"
     "<a href=\"a.htm/\"><a href=\"gone/\">",
     false, "page.htm:1: a.htm/: no such file\npage.htm:1: gone/: no such file\n"},
    {"SymbolicLinksAreFollowed", "page.htm",
     "<a href=\"sym-file.htm\"><a href=\"sym-dir/b.htm\"><a href=\"dangling.htm\">", false,
     "page.htm:1: dangling.htm: no such file\n"},
    {"BaseHrefCountsForEveryLinkOfThePage", "page.htm",
     "<a href=\"b.htm\"><base href=\"sub/\"><a href=\"a.htm\"><a href=\"/a.htm\">"
     "<base href=\"img/\"><a href=\"deep/c.htm\">",
     false, "page.htm:1: a.htm: no such file\n"},
    {"BaseHrefNamingAPage", "sub/page.htm", "<base href=\"../Mixed/Case.htm\"><a href=\"#x\">"
     "<a href=\"Case.htm\"><a href=\"b.htm\">",
     false, "sub/page.htm:1: b.htm: no such file\n"},
    {"BaseHrefWithASchemeLeavesNoLocalLink", "page.htm",
     "<base href=\"http://example.com/docs/\"><a href=\"gone.htm\"><a href=\"/gone.htm\">", false,
     ""},
    {"BaseHrefOutOfTheSite", "page.htm",
     "<base href=\"../elsewhere/\"><a href=\"gone.htm\"><a href=\"/a.htm\">", false,
     "page.htm:1: gone.htm: leads out of the site\n"},
    {"WithoutAnchorsFragmentsAreNotChecked", "page.htm", "<a href=\"a.htm#gone\">", false, ""},
    {"AnchorsById", "page.htm",
     "<a href=\"a.htm#intro\"><a href=\"a.htm#Intro\"><a href=\"a.htm#in%74ro\">"
     "<a href=\"a.htm#caf%E9\">",
     true, "page.htm:1: a.htm#Intro: no anchor Intro in a.htm\n"},
    {"AnchorsByTheNameOfAnATag", "page.htm",
     "<a href=\"a.htm#top-a\"><a href=\"a.htm#para\"><a href=\"a.htm#in-script\">", true,
     "page.htm:1: a.htm#para: no anchor para in a.htm\n"
     "page.htm:1: a.htm#in-script: no anchor in-script in a.htm\n"},
    {"AnchorsInThePageItself", "page.htm",
     "<a href=\"#here\"><a href=\"#gone\"><p id=here>\n<a href=\"?q#gone\">", true,
     "page.htm:1: #gone: no anchor gone in page.htm\npage.htm:2: ?q#gone: no anchor gone in "
     "page.htm\n"},
    {"AnchorsOfAPageCheckedLater", "page.htm",
     "<a href=\"sub/b.htm#later\"><a href=\"sub/b.htm#gone\">\n<a href=\"sym-dir/b.htm#gone\">",
     true,
     "page.htm:1: sub/b.htm#gone: no anchor gone in sub/b.htm\n"
     "page.htm:2: sym-dir/b.htm#gone: no anchor gone in sym-dir/b.htm\n"},
    {"TopAndAnEmptyFragmentNeedNoAnchor", "page.htm",
     "<a href=\"a.htm#top\"><a href=\"a.htm#\"><a href=\"#TOP\">", true, ""},
    {"FragmentsOfOtherFilesAreNotChecked", "page.htm",
     "<a href=\"style.css#x\"><a href=\"sub/#x\"><a href=\"gone.htm#x\">", true,
     "page.htm:1: gone.htm#x: no such file\n"},
    {"ATextPageIsNotScanned", "notes.txt", "<a href=\"missing.htm\">", false, ""},
};

// GoogleTest finds this overload by the type of its argument and shows a failing row by its name
// instead of by its raw bytes.
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

class LinkCheckCases : public ::testing::TestWithParam<CheckCase> {};

// Each row gets a fresh folder, tool and host, so nothing a former row wrote or reported can reach
// the next one.
TEST_P(LinkCheckCases, ReportsExactlyTheBrokenLinks) {
  const CheckCase& c = GetParam();
  TempDir dir;
  const std::string site = dir / "site";
  WriteSite(site);
  // The page is written after the common files, and none of the rows names one of those, so it
  // never replaces a file that other links count on.
  WriteFile(site + "/" + c.page, c.text);
  Tool tool;
  RecordingHost host;
  LinkCheckOptions options;
  options.anchors = c.anchors;
  // The path names index.htm, yet the reports are about the case's own page: a page given as the
  // start stands for the whole site around it.
  std::optional<std::vector<BrokenLink>> broken =
      CheckSiteLinks(tool, host, site + "/index.htm", options);
  // An empty optional means that the check was refused, which differs from an empty list, where no
  // link is broken. The test must stop here, since the loop below dereferences the value.
  ASSERT_TRUE(broken.has_value());
  std::string lines;
  // Joining the lines into one string compares their number, order and wording in a single step. A
  // row that expects no broken link has the empty string.
  for (const BrokenLink& link : *broken) lines += BrokenLinkLine(link) + "\n";
  EXPECT_EQ(lines, c.want);
  // The text after << is evaluated only when the expectation fails, that is when there is at least
  // one problem, so front() is never called on an empty list.
  EXPECT_TRUE(host.problems.empty()) << host.problems.front().path << ": "
                                     << host.problems.front().what;
}

// The generator turns the name field into the last part of the test's name, so that one row can be
// run by a filter.
INSTANTIATE_TEST_SUITE_P(Links, LinkCheckCases, ::testing::ValuesIn(kCheckCases),
                         [](const auto& row) { return std::string(row.param.name); });

// For tests that need several pages, or that look at the titles and problems the host was given.
// Each test writes its files below dir / "site" before it calls Check().
class LinkCheckSite : public ::testing::Test {
 protected:
  // Runs the check over the site folder and returns the broken links. A refused check fails the
  // test but still returns, with an empty list.
  std::vector<BrokenLink> Check(bool anchors = false) {
    LinkCheckOptions options;
    options.anchors = anchors;
    // The path ends in /. and so names the folder itself, where the cases of the table name a page
    // in it. Both must lead to the same site folder.
    auto broken = CheckSiteLinks(tool, host, dir / "site/.", options);
    // This is EXPECT and not ASSERT because ASSERT returns without a value, which does not compile
    // in a function that returns a vector.
    EXPECT_TRUE(broken.has_value());
    return broken.value_or(std::vector<BrokenLink>{});
  }
  // GoogleTest builds a new fixture for each test, so folder, tool and host start out fresh every
  // time.
  TempDir dir;
  Tool tool;
  // The host keeps the titles and problems of a run, and the tests read them after the check has
  // ended.
  RecordingHost host;
};

// The order expected is the files of a folder before those of its subfolders, so a/a.htm comes
// last. Letter case does not decide it: b.htm comes before B.html, although a capital B sorts
// first by its byte value.
TEST_F(LinkCheckSite, PagesComeInWalkOrderAndLinksInPageOrder) {
  // b.htm names an anchor of z.htm, which is read later: its line still comes first.
  WriteFile(dir / "site/z.htm", "<a href=z1>\n<a href=z2>");
  // This fragment names a page that comes earlier in the walk, while the one in b.htm names a
  // later page. The report must be the same either way.
  WriteFile(dir / "site/B.html", "<a href=\"b.htm#gone\">\n<a href=b1>");
  WriteFile(dir / "site/b.htm", "<a href=\"z.htm#gone\">\n<a href=b0>");
  WriteFile(dir / "site/a/a.htm", "<a href=a1>");
  std::vector<std::string> lines;
  for (const BrokenLink& link : Check(true)) lines.push_back(BrokenLinkLine(link));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "b.htm:1: z.htm#gone: no anchor gone in z.htm", "b.htm:2: b0: no such file",
                       "B.html:1: b.htm#gone: no anchor gone in b.htm",
                       "B.html:2: b1: no such file", "z.htm:1: z1: no such file",
                       "z.htm:2: z2: no such file", "a/a.htm:1: a1: no such file"}));
}

// Both files are counted and stepped through, so the total is 2 although b.txt is not scanned for
// links. The plain title at the end shows that the host was set back to idle.
TEST_F(LinkCheckSite, ShowsTheCheckInTheTitleAndEndsIdle) {
  WriteFile(dir / "site/a.htm", "");
  WriteFile(dir / "site/b.txt", "");
  Check();
  EXPECT_EQ(host.titles, (std::vector<std::string>{
                             "Tessarine 2: Counting Files( 1 )", "Tessarine 2: Counting Files( 2 )",
                             "Tessarine 2: Checking Links ( 1 / 2 )",
                             "Tessarine 2: Checking Links ( 2 / 2 )", "Tessarine 2"}));
}

// The pages are handed to CheckPageLinks one by one, without a walk, so that a.htm can be named
// although it was never written.
TEST_F(LinkCheckSite, AnUnreadablePageIsReportedAndTheCheckGoesOn) {
  // A page that goes between the listing and the read: the one failure that root meets too.
  WriteFile(dir / "site/b.htm", "<a href=gone>");
  LinkCheck check(dir / "site", LinkCheckOptions{});
  // CheckPageLinks is not given the check as an argument, so the job has to point to it before the
  // first page is handed over.
  tool.job.Links = &check;
  CheckPageLinks(tool, host, dir / "site/a.htm");
  CheckPageLinks(tool, host, dir / "site/b.htm");
  // The tool belongs to the fixture and outlives the local check, so the pointer is cleared before
  // the check goes out of scope.
  tool.job.Links = nullptr;
  std::vector<BrokenLink> broken = check.Finish(tool, host);
  // The one broken link comes from b.htm, the page after the failure, so the failed read did not
  // end the check or discard its results.
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0].page, "b.htm");
  // The unreadable page is a problem told to the host and not a broken link, so the two lists hold
  // one entry each.
  ASSERT_EQ(host.problems.size(), 1u);
  EXPECT_EQ(host.problems[0].path, dir / "site/a.htm");
  EXPECT_EQ(host.problems[0].what, "cannot read: No such file or directory");
}

// The anchor here is found and only gone is reported, so the hidden page was really read. Had it
// been skipped, the two fragments could not be told apart.
TEST_F(LinkCheckSite, APageNamedOnlyByAFragmentIsReadForItsAnchors) {
  // .hidden.htm is never walked; its anchors are read when a fragment names it.
  WriteFile(dir / "site/a.htm", "<a href=\".hidden.htm#here\"><a href=\".hidden.htm#gone\">");
  WriteFile(dir / "site/.hidden.htm", "<p id=here>");
  std::vector<std::string> lines;
  for (const BrokenLink& link : Check(true)) lines.push_back(BrokenLinkLine(link));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "a.htm:1: .hidden.htm#gone: no anchor gone in .hidden.htm"}));
  EXPECT_TRUE(host.problems.empty());
}

// A folder without permissions hides whether a file in it exists, so neither link may be called
// broken, although x.htm is there and y.htm is not.
TEST_F(LinkCheckSite, AFolderThatCannotBeListedIsReportedAndItsLinksNotJudged) {
  // Permission bits do not stop root from listing a folder, so the failure this test waits for
  // would not occur.
  if (geteuid() == 0) GTEST_SKIP() << "root lists every folder";
  WriteFile(dir / "site/a.htm", "<a href=locked/x.htm><a href=locked/y.htm>");
  WriteFile(dir / "site/locked/x.htm", "");
  // Mode 0 takes away the right to list the folder as well as the right to look up names in it.
  chmod((dir / "site/locked").c_str(), 0);
  EXPECT_TRUE(Check().empty());
  // The walks name it too, as every command's walks do.
  ASSERT_FALSE(host.problems.empty());
  // The number of problems is left open, because more than one step may meet the locked folder.
  // Each of them must name that folder and give the same reason.
  for (const RecordingHost::Problem& problem : host.problems) {
    EXPECT_EQ(problem.path, dir / "site/locked");
    EXPECT_EQ(problem.what, "cannot list the folder: Permission denied");
  }
}

// The result is an empty optional and not an empty list, so a caller can tell a site that was
// never checked from one without broken links.
TEST_F(LinkCheckSite, ASiteThatIsNotThereIsRefusedAndNothingWalked) {
  auto broken = CheckSiteLinks(tool, host, dir / "gone/index.htm", LinkCheckOptions{});
  EXPECT_FALSE(broken.has_value());
  ASSERT_EQ(host.problems.size(), 1u);
  EXPECT_EQ(host.problems[0].what, "no such page or folder");
  // The idle title stands alone: no count was ever shown, which is how the test sees that no walk
  // began.
  EXPECT_EQ(host.titles, (std::vector<std::string>{"Tessarine 2"}));
}

// Each control character becomes one space of its own, so \r\n gives two spaces and the tab one.
// This keeps every broken link on a single line of output.
TEST(BrokenLinkLine, ShowsABreakInTheTargetAsASpace) {
  EXPECT_EQ(BrokenLinkLine({"sub/a.htm", 12, "a\r\nb\tc", "no such file"}),
            "sub/a.htm:12: a  b c: no such file");
}

}  // namespace
}  // namespace ts2
