/*
 * Runs the whole program job on a temporary copy of a small site and checks the list pages it
 * leaves there: a validation page, a file list and an index. The fixture gives the pages fixed
 * modification times, then a test adjusts the settings, starts the job and compares files,
 * reported problems and window titles. Golden comparison depends on the clock readings taken just
 * before and after the job, so the job has to run first. The parameterized tests build their own
 * site and host, because each changes one page name setting.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lists/list_template.h"
#include "process/process.h"
#include "support/test_support.h"

namespace ts2 {
namespace {

namespace fs = std::filesystem;
using testing::NamesIn;
using testing::RecordingHost;
using testing::TempDir;

// The name of a page that could carry markup into every list page that shows it.
constexpr std::string_view kOddName = "<b>&\"q\".htm";

// Noon UTC, so that the local date is the same in every time zone a test machine might use.
struct Dated {
  const char* page;
  // Seconds since the epoch, given to the file as its modification time.
  std::int64_t seconds;
};
// Paths are relative to the site root. These six files are also the whole site before a run, which
// is where the counted total of 6 in the title test comes from.
constexpr Dated kDates[] = {
    {"about.htm", 978696000},          // 05 January, 2001
    {"index.htm", 1709985600},         // 09 March, 2024
    {"my page&more.htm", 943358400},   // 23 November, 1999
    {"notes.txt", 1277985600},         // 01 July, 2010
    {"news/b.html", 1582977600},       // 29 February, 2020
    {"news/<b>&\"q\".htm", 1451563200},  // 31 December, 2015
};

// Formats the date in local time with a two-digit day, the form the list pages show, for example
// "05 January, 2001".
std::string DateText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[64];
  std::strftime(text, sizeof text, "%d %B, %Y", &local);
  return text;
}

// The search resumes after the inserted text, so a replacement that itself contains the pattern is
// not replaced again. The pattern must not be empty: an empty one matches at every position and
// the loop would not end.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Compares the page at path with the golden file; "@TODAY@" there stands for the date of the
// run, which a page written today shows. On a mismatch the page is kept beside the build.
void ExpectGolden(const std::string& path, const std::string& golden, std::time_t before,
                  std::time_t after) {
  // A failed assertion leaves only this helper; the calling test goes on with its next page.
  ASSERT_TRUE(fs::exists(path)) << path;
  std::string got = testing::ReadFile(path);
  std::string want = testing::ReadFile(std::string(TS2_EXPECTED) + "/lists/" + golden);
  // A run that crosses midnight may have stamped either day, so the page passes if it matches with
  // the date before the job or the date after it.
  if (got == ReplaceAll(want, "@TODAY@", DateText(before))) return;
  if (got == ReplaceAll(want, "@TODAY@", DateText(after))) return;
  fs::path kept = fs::path(TS2_BUILD_DIR) / "lists-actual" / golden;
  fs::create_directories(kept.parent_path());
  testing::WriteFile(kept.string(), got);
  ADD_FAILURE() << path << " differs from tests/expected/lists/" << golden << "; written to "
                << kept.string();
}

// Matches the whole path exactly. For a refused page name the host receives the name of the
// setting here instead of a file path.
bool Reported(const RecordingHost& host, std::string_view path) {
  return std::any_of(host.problems.begin(), host.problems.end(),
                     [&](const RecordingHost::Problem& p) { return p.path == path; });
}

std::string Problems(const RecordingHost& host) {
  std::string text;
  for (const auto& p : host.problems) text += p.path + ": " + p.what + "\n";
  return text;
}

// Members are initialized in the order declared, so dir_ has to stay above root_, whose value is
// built from it.
class ListPages : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::CopyFixture("lists-site", root_);
    // This page must exist before the loop below, which sets its date too. Dates come last because
    // writing a file would move its modification time to now.
    testing::WriteFile(root_ + "/news/" + std::string(kOddName), "<P>No index sources here.</P>\r\n");
    for (const Dated& d : kDates) testing::SetModificationTime(root_ + "/" + d.page, d.seconds);
    tool_.prefs.IdxMet = 1;
    tool_.prefs.SitUrl = "http://www.example.org";
  }

  void Run(bool validation, bool index) {
    ProcessRequest request;
    request.FldrData = root_ + "/index.htm";
    request.ValChk = validation;
    request.IdxChk = index;
    // The two readings bracket the job for ExpectPage. A second Run overwrites them, so golden
    // checks refer to the latest run.
    before_ = std::time(nullptr);
    Process(tool_, host_, request);
    after_ = std::time(nullptr);
  }

  void ExpectPage(const std::string& name, const std::string& golden) {
    ExpectGolden(root_ + "/" + name, golden, before_, after_);
  }

  TempDir dir_;
  std::string root_ = dir_ / "site";
  Tool tool_;
  RecordingHost host_;
  std::time_t before_ = 0;
  std::time_t after_ = 0;
};

TEST_F(ListPages, BuiltInTemplatePagesMatchTheirGoldenFiles) {
  Run(true, true);
  EXPECT_TRUE(host_.problems.empty()) << Problems(host_);
  ExpectPage("vld.html", "vld.html");
  ExpectPage("fls.html", "fls.html");
  ExpectPage("idx.html", "idx.html");
  // Stops the test here if no title was recorded, since back() on an empty vector is undefined.
  ASSERT_FALSE(host_.titles.empty());
  EXPECT_EQ(host_.titles.back(), "Tessarine 2");
}

// Each list page created before its walk is visited by it and by the walks after it, so the
// counters pass the total that the counting pass found.
TEST_F(ListPages, ListPagesCreatedDuringTheRunPassTheCountedTotal) {
  Run(true, true);
  auto shown = [&](std::string_view title) {
    return std::find(host_.titles.begin(), host_.titles.end(), title) != host_.titles.end();
  };
  EXPECT_TRUE(shown("Tessarine 2: Counting Files( 6 )"));
  // The six pages plus vld.html make 7. The file list walk also meets fls.html, which makes 8, and
  // the index walk stays at 8 because idx.html is not among the files it counts.
  EXPECT_TRUE(shown("Tessarine 2: Creating Validation Links ( 7 / 6 )"));
  EXPECT_TRUE(shown("Tessarine 2: Creating File List ( 8 / 6 )"));
  EXPECT_TRUE(shown("Tessarine 2: Creating Index ( 8 / 6 )"));
}

TEST_F(ListPages, IndexJobNeverWritesAPage) {
  std::string before = testing::ReadFile(root_ + "/index.htm");
  // The time in nanoseconds reveals a rewrite even when it puts back identical bytes.
  std::int64_t time = testing::ModificationTimeNs(root_ + "/index.htm");
  Run(false, true);
  EXPECT_EQ(testing::ReadFile(root_ + "/index.htm"), before);
  EXPECT_EQ(testing::ModificationTimeNs(root_ + "/index.htm"), time);
}

// The second run finds the first run's list pages; none of them holds an index source.
TEST_F(ListPages, SecondRunGivesTheSameIndex) {
  Run(true, true);
  Run(true, true);
  EXPECT_TRUE(host_.problems.empty()) << Problems(host_);
  ExpectPage("idx.html", "idx.html");
  // In a first run the validation page is written before the other two exist, so links to them
  // prove that the second run wrote this page anew.
  std::string validation = testing::ReadFile(root_ + "/vld.html");
  EXPECT_NE(validation.find(">/fls.html</A>"), std::string::npos);
  EXPECT_NE(validation.find(">/idx.html</A>"), std::string::npos);
}

TEST_F(ListPages, UserTemplateServesTheFileListAndTheIndex) {
  testing::CopyFixture("lists-template", dir_ / "template");
  tool_.prefs.TemFil = dir_ / "template/list.tpl";
  // The settings hold names without an extension; the job adds ".html", giving map.html and
  // words.html.
  tool_.prefs.FilFil = "map";
  tool_.prefs.IdxFil = "words";
  Run(false, true);
  EXPECT_TRUE(host_.problems.empty()) << Problems(host_);
  ExpectPage("map.html", "tpl-map.html");
  ExpectPage("words.html", "tpl-words.html");
}

TEST_F(ListPages, UnreadableTemplateIsReportedAndTheBuiltInOneUsed) {
  tool_.prefs.TemFil = dir_ / "gone.tpl";
  Run(false, true);
  EXPECT_TRUE(Reported(host_, tool_.prefs.TemFil)) << Problems(host_);
  // Only the start of each page is compared, which is enough to tell which template was used.
  const std::string head(SplitTemplate(BuiltInTemplate()).head);
  EXPECT_EQ(testing::ReadFile(root_ + "/fls.html").substr(0, head.size()), head);
  EXPECT_EQ(testing::ReadFile(root_ + "/idx.html").substr(0, head.size()), head);
}

TEST_F(ListPages, TemplateWithoutTheExactMarkerGivesTheBuiltInOneQuietly) {
  // The marker differs from the accepted "IndexHere" only in case. The page must then end like the
  // built-in template and hold nothing of this one.
  testing::WriteFile(dir_ / "other.tpl", "<html><!-- indexhere --></html>\r\n");
  tool_.prefs.TemFil = dir_ / "other.tpl";
  tool_.prefs.FilFil = "";
  Run(false, true);
  EXPECT_TRUE(host_.problems.empty()) << Problems(host_);
  std::string page = testing::ReadFile(root_ + "/idx.html");
  EXPECT_TRUE(page.ends_with("\r\n  </UL>\r\n </BODY>\r\n</HTML>\r\n")) << page;
  EXPECT_EQ(page.find("indexhere"), std::string::npos);
}

TEST_F(ListPages, TemplateEndingWithTheMarkerEndsThePageAfterTheLastEntry) {
  testing::WriteFile(dir_ / "end.tpl", "<UL>\r\n<!-- IndexHere -->\r\n\r\n");
  tool_.prefs.TemFil = dir_ / "end.tpl";
  // With all three index sources off no index is made, so the file list is the only page to check.
  tool_.prefs.IdxAnc = tool_.prefs.IdxIdx = tool_.prefs.IdxMet = 0;
  Run(false, true);
  // The list includes fls.html itself, as the page exists before its walk. Files of a folder come
  // before its subfolders, so notes.txt precedes news/. In the link, the space, ampersand, angle
  // brackets and quotes are percent-encoded; in the visible text the quotes stay as they are.
  EXPECT_EQ(testing::ReadFile(root_ + "/fls.html"),
            "<UL>\r\n<!-- IndexHere -->\r\n"
            "   <LI><A HREF=\"about.htm\" TARGET=\"_blank\">about.htm</A>\r\n"
            "   <LI><A HREF=\"fls.html\" TARGET=\"_blank\">fls.html</A>\r\n"
            "   <LI><A HREF=\"index.htm\" TARGET=\"_blank\">index.htm</A>\r\n"
            "   <LI><A HREF=\"my%20page%26more.htm\" TARGET=\"_blank\">my page&amp;more.htm</A>\r\n"
            "   <LI><A HREF=\"notes.txt\" TARGET=\"_blank\">notes.txt</A>\r\n"
            "   <LI><A HREF=\"news/%3Cb%3E%26%22q%22.htm\" TARGET=\"_blank\">"
            "news/&lt;b&gt;&amp;\"q\".htm</A>\r\n"
            "   <LI><A HREF=\"news/b.html\" TARGET=\"_blank\">news/b.html</A>\r\n"
            "\r\n");
}

TEST_F(ListPages, IndexWithoutEntriesHoldsTheTemplateOnly) {
  tool_.prefs.IdxMet = 0;
  tool_.prefs.IdxIdx = 0;
  tool_.prefs.IdxAnc = 1;
  // Replaces every page with text that has no anchor, the one index source left on, so the index
  // is still written but has no entries between head and tail.
  for (const Dated& d : kDates) testing::WriteFile(root_ + "/" + d.page, "<P>plain</P>");
  tool_.prefs.FilFil = "";
  Run(false, true);
  TemplateParts parts = SplitTemplate(BuiltInTemplate());
  EXPECT_EQ(testing::ReadFile(root_ + "/idx.html"),
            std::string(parts.head) + "\r\n" + std::string(parts.tail) + "\r\n");
}

TEST_F(ListPages, EmptyFileListNameSkipsTheFileListAndNoIndexSourceSkipsTheIndex) {
  tool_.prefs.FilFil = "";
  tool_.prefs.IdxAnc = tool_.prefs.IdxIdx = tool_.prefs.IdxMet = 0;
  // The names are taken before the run, so a list page created under any name would show up as a
  // difference.
  std::vector<std::string> before = NamesIn(root_);
  Run(false, true);
  EXPECT_EQ(NamesIn(root_), before);
  EXPECT_TRUE(host_.problems.empty()) << Problems(host_);
}

// Unlike an empty file list name, an empty index name does not turn the page off: the extension is
// added to nothing.
TEST_F(ListPages, EmptyIndexNameGivesThePageDotHtml) {
  tool_.prefs.FilFil = "";
  tool_.prefs.IdxFil = "";
  Run(false, true);
  EXPECT_TRUE(host_.problems.empty()) << Problems(host_);
  EXPECT_TRUE(fs::exists(root_ + "/.html"));
}

struct RefusedCase {
  const char* name;
  const char* field;  // FilNam, FilFil or IdxFil
  // A view with its own length, so that a name can contain a NUL character.
  std::string_view page_name;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }


class RefusedListPageName : public ::testing::TestWithParam<RefusedCase> {};

// A refused name writes nothing anywhere, names its setting in the report, and the other
// list pages are still written.
TEST_P(RefusedListPageName, IsReportedAndNothingIsWritten) {
  const RefusedCase& c = GetParam();
  TempDir dir;
  std::string root = dir / "site";
  testing::CopyFixture("lists-site", root);
  Tool tool;
  std::string field = c.field;
  // Any field name other than the first two selects IdxFil, so a new case must use one of the
  // three names.
  std::string* setting = field == "FilNam"   ? &tool.prefs.FilNam
                         : field == "FilFil" ? &tool.prefs.FilFil
                                             : &tool.prefs.IdxFil;
  *setting = std::string(c.page_name);
  RecordingHost host;
  ProcessRequest request;
  request.FldrData = root + "/index.htm";
  request.ValChk = true;
  request.IdxChk = true;
  Process(tool, host, request);

  EXPECT_TRUE(Reported(host, field)) << Problems(host);
  for (const auto& problem : host.problems) EXPECT_EQ(problem.path, field) << problem.what;
  // The folder above the site is listed as well, to catch a page such as "../vld" landing outside
  // it.
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"site"});
  // The fixture is copied without the oddly named page that ListPages adds, so news holds b.html
  // alone.
  EXPECT_EQ(NamesIn(root + "/news"), std::vector<std::string>{"b.html"});
  std::vector<std::string> written = {"vld.html", "fls.html", "idx.html"};
  const std::string refused = field == "FilNam" ? "vld.html" : field == "FilFil" ? "fls.html" : "idx.html";
  for (const std::string& page : written) {
    EXPECT_EQ(fs::exists(root + "/" + page), page != refused) << page;
  }
}

const RefusedCase kRefusedCases[] = {
    {"ValidationPageOutOfTheSite", "FilNam", "../vld"},
    {"FileListIntoASubfolder", "FilFil", "news/fls"},
    {"IndexPageByAbsolutePath", "IdxFil", "/tmp/idx"},
    {"IndexPageNamedParent", "IdxFil", ".."},
    {"FileListWithANul", "FilFil", std::string_view("fls\0x", 5)},
};

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Lists, RefusedListPageName, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ListPages, ExistingListPageThatIsALinkIsNotFollowed) {
  testing::WriteFile(dir_ / "outside.html", "outside");
  fs::create_symlink(dir_ / "outside.html", root_ + "/vld.html");
  Run(true, false);
  // The report names the link inside the site, not the file it points to.
  EXPECT_TRUE(Reported(host_, root_ + "/vld.html")) << Problems(host_);
  EXPECT_EQ(testing::ReadFile(dir_ / "outside.html"), "outside");
}

TEST_F(ListPages, ExistingReadOnlyListPageIsNotReplaced) {
  testing::WriteFile(root_ + "/idx.html", "kept");
  ASSERT_EQ(chmod((root_ + "/idx.html").c_str(), 0444), 0);
  Run(false, true);
  EXPECT_TRUE(Reported(host_, root_ + "/idx.html")) << Problems(host_);
  EXPECT_EQ(testing::ReadFile(root_ + "/idx.html"), "kept");
  EXPECT_TRUE(fs::exists(root_ + "/fls.html"));
}

TEST_F(ListPages, ListPageThatCannotBeCreatedIsReportedAndItsWalkSkipped) {
  // Without write permission on the folder no new file can be created in it. This holds for an
  // ordinary user; root is not bound by these mode bits.
  ASSERT_EQ(chmod(root_.c_str(), 0555), 0);
  Run(true, true);
  // Permission is restored before the checks, so the folder can be emptied again whatever they
  // find.
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  for (std::string page : {"vld.html", "fls.html", "idx.html"}) {
    EXPECT_TRUE(Reported(host_, root_ + "/" + page)) << page << "\n" << Problems(host_);
    EXPECT_FALSE(fs::exists(root_ + "/" + page)) << page;
  }
  for (std::string_view skipped : {"Tessarine 2: Creating Validation Links (", "Tessarine 2: Creating File List ("}) {
    EXPECT_TRUE(std::none_of(host_.titles.begin(), host_.titles.end(),
                             [&](const std::string& title) { return title.starts_with(skipped); }))
        << skipped;
  }
  EXPECT_EQ(host_.titles.back(), "Tessarine 2");
}

// Find and replace rewrites notes.txt before the validation walk looks at its date.
TEST_F(ListPages, PageRewrittenEarlierInTheRunShowsTheDayOfTheRun) {
  ProcessRequest request;
  request.FldrData = root_ + "/index.htm";
  request.RepDta = "Plain notes";
  request.RpWDta = "Simple notes";
  request.ValChk = true;
  std::time_t before = std::time(nullptr);
  Process(tool_, host_, request);
  std::time_t after = std::time(nullptr);
  std::string page = testing::ReadFile(root_ + "/vld.html");
  std::string line = ">/notes.txt</A> - updated: ";
  // The date is the text between this prefix and the end of the line. It must be the day of the
  // run, not the 01 July, 2010 set by the fixture, while the untouched about.htm keeps its old
  // date.
  std::size_t at = page.find(line);
  ASSERT_NE(at, std::string::npos);
  std::string date = page.substr(at + line.size(), page.find("\r\n", at) - at - line.size());
  EXPECT_TRUE(date == DateText(before) || date == DateText(after)) << date;
  EXPECT_NE(page.find(">/about.htm</A> - updated: 05 January, 2001\r\n"), std::string::npos);
}

}  // namespace
}  // namespace ts2
