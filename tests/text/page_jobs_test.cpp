/*
 * Runs the page jobs for find and replace, tag case, ALT text and new lines on files in temporary
 * folders, and checks the bytes on disk and what the host was told. One table gives each job a
 * page to leave alone and a page to rewrite; a second lists further pages that must stay
 * untouched. A row's setup fills the Tool before its routine runs on one path. Pages are dated
 * long ago first, so that a rewrite shows in the modification time. The last two tests call
 * Process instead, with several jobs over a whole site.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "process/process.h"
#include "support/test_support.h"
#include "text/alt_text.h"
#include "text/find_replace.h"
#include "text/new_lines.h"
#include "text/tag_case.h"

namespace ts2 {
namespace {

using testing::ModificationTimeNs;
using testing::ReadFile;
using testing::RecordingHost;
using testing::SetModificationTime;
using testing::TempDir;
using testing::WriteFile;

constexpr std::int64_t kOldTime = 1000000000;
// The same moment in nanoseconds, 10^18, which still fits in a signed 64-bit integer.
constexpr std::int64_t kOldTimeNs = kOldTime * 1000000000;

using PerFileRoutine = void (*)(Tool&, JobHost&, const std::string&);

// One page job with the settings it runs under, a page it leaves alone and a page it changes.
struct PageJob {
  // Becomes the end of the test's name, so it must be unique in the table and hold only characters
  // that googletest accepts there.
  const char* name;
  PerFileRoutine run;
  void (*setup)(Tool&);
  std::string_view unchanged;
  std::string_view changed;
  // The whole file after the job, including the break that a rewrite leaves at its end.
  std::string_view written;
};
void PrintTo(const PageJob& c, std::ostream* os) { *os << c.name; }


// The written pages end in one break whatever stood there before: FindReplace goes from two CR LF
// to one, TagCase gains a CR LF where there was none, and AltText turns LF CR LF into CR LF. In
// the NewLines row the last break is LF, like the others on that page.
const PageJob kPageJobs[] = {
    {"FindReplace", FindReplacePage,
     [](Tool& tool) {
       tool.job.FindTxt = "old";
       tool.job.ReplTxt = "new";
       tool.prefs.CaseSens = 1;
       tool.prefs.AllowWilds = 0;
     },
     "no match here: OLD\n", "old text\r\n\r\n", "new text\r\n"},
    {"TagCase", ConvertTagCase,
     [](Tool& tool) {
       tool.prefs.TagCase = "Upper";
       tool.prefs.LvElem = 1;
     },
     "<P CLASS=\"a\">text</P>\n", "<p>x</p>", "<P>x</P>\r\n"},
    {"AltText", CheckAltText,
     [](Tool& tool) {
       tool.prefs.DefALT = "Image";
       tool.prefs.AltEnc = 1;
     },
     "<img src=\"a.gif\" alt=\"x\">\n", "<img src=\"a.gif\">\n\r\n",
     "<img src=\"a.gif\" ALT=\"[Image]\">\r\n"},
    {"NewLines", ConvertNewLines, [](Tool& tool) { tool.prefs.NuLine = 1; }, "a\nb\n",
     "a\r\nb\r\n", "a\nb\n"},
};

// Each test below runs once per row, so six tests over four jobs make 24 runs, each with a new
// folder, Tool and host.
class PageJobTest : public ::testing::TestWithParam<PageJob> {
 protected:
  void SetUp() override {
    tool_.job.CaptionPfx = "Tessarine 2: Test";
    tool_.job.FileCount = 2;
    tool_.job.FileTotal = 3;
    // Comes last, so a row can override the caption and counters set above.
    GetParam().setup(tool_);
  }

  // Writes bytes as the page, dated long ago, and returns its path.
  std::string MakePage(std::string_view bytes) {
    const std::string path = dir_ / "site/page.htm";
    WriteFile(path, bytes);
    // Has to follow the write, which would itself set the current time.
    SetModificationTime(path, kOldTime);
    return path;
  }

  void Run(const std::string& path) { GetParam().run(tool_, host_, path); }

  TempDir dir_;
  Tool tool_;
  RecordingHost host_;
};

TEST_P(PageJobTest, ShowsTheJobCaptionForThePage) {
  Run(MakePage(GetParam().unchanged));
  // Stops the test here if there is no title, since front() on an empty vector is undefined.
  ASSERT_EQ(host_.titles.size(), 1u);
  EXPECT_EQ(host_.titles.front(), "Tessarine 2: Test ( 2 / 3 )");
}

TEST_P(PageJobTest, UnchangedPageKeepsItsBytesAndModificationTime) {
  const std::string path = MakePage(GetParam().unchanged);
  Run(path);
  EXPECT_EQ(ReadFile(path), GetParam().unchanged);
  // Equal bytes alone would not rule out that the job wrote the same content again; the old time
  // does.
  EXPECT_EQ(ModificationTimeNs(path), kOldTimeNs);
  EXPECT_TRUE(host_.problems.empty());
}

TEST_P(PageJobTest, ChangedPageIsRewrittenEndingInOneBreakOfItsText) {
  const std::string path = MakePage(GetParam().changed);
  Run(path);
  EXPECT_EQ(ReadFile(path), GetParam().written);
  EXPECT_NE(ModificationTimeNs(path), kOldTimeNs);
  EXPECT_TRUE(host_.problems.empty());
}

TEST_P(PageJobTest, ReadOnlyPageIsReportedAndLeftIntact) {
  const std::string path = MakePage(GetParam().changed);
  // The write permission goes only after MakePage has filled the file, which needs it.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  Run(path);
  EXPECT_EQ(ReadFile(path), GetParam().changed);
  EXPECT_EQ(ModificationTimeNs(path), kOldTimeNs);
  ASSERT_EQ(host_.problems.size(), 1u);
  EXPECT_EQ(host_.problems.front().path, path);
}

// The target lies beside the site folder, not in it, and holds text that the job would change, so
// there is something to write. The problem must name the link, not the file behind it.
TEST_P(PageJobTest, LinkedPageIsReportedAndItsTargetLeftIntact) {
  const std::string target = dir_ / "outside.htm";
  WriteFile(target, GetParam().changed);
  const std::string path = dir_ / "site/link.htm";
  // symlink creates no parent folders, so site has to exist before the link is made.
  std::filesystem::create_directories(dir_ / "site");
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
  Run(path);
  EXPECT_EQ(ReadFile(target), GetParam().changed);
  ASSERT_EQ(host_.problems.size(), 1u);
  EXPECT_EQ(host_.problems.front().path, path);
}

// Nothing creates gone.htm. The caption must be shown all the same, along with exactly one
// problem.
TEST_P(PageJobTest, MissingPageIsReportedAfterItsCaption) {
  const std::string path = dir_ / "gone.htm";
  Run(path);
  EXPECT_EQ(host_.titles.size(), 1u);
  ASSERT_EQ(host_.problems.size(), 1u);
  EXPECT_EQ(host_.problems.front().path, path);
}

INSTANTIATE_TEST_SUITE_P(Text, PageJobTest, ::testing::ValuesIn(kPageJobs),
                         [](const auto& row) { return std::string(row.param.name); });

// Pages that a job reads and leaves alone, for what they hold or for settings that no choice
// list offers.
struct NotRewritten {
  const char* name;
  PerFileRoutine run;
  void (*setup)(Tool&);
  std::string_view bytes;
};
void PrintTo(const NotRewritten& c, std::ostream* os) { *os << c.name; }


// The endings vary on purpose: two CR LF, a lone CR or no break at all stay as they are, because
// trimming to one break is no reason by itself to rewrite a page. The NuLine rows with 4 and -1
// hold a CR and an LF, so any of the four formats would change them.
const NotRewritten kNotRewritten[] = {
    {"SameReplacement", FindReplacePage,
     [](Tool& tool) {
       tool.job.FindTxt = "a";
       tool.job.ReplTxt = "a";
     },
     "a b a c\r\n"},
    {"OnlyMatchIsLastCharacter", FindReplacePage,
     [](Tool& tool) {
       // The match directly before the closing break is expected to stay, so the page does not
       // become "ab]".
       tool.job.FindTxt = ">";
       tool.job.ReplTxt = "]";
     },
     "ab>\n"},
    {"EmptyFindText", FindReplacePage,
     [](Tool& tool) {
       // An empty find text matches nowhere, rather than between all characters.
       tool.job.FindTxt.clear();
       tool.job.ReplTxt = "x";
     },
     "a b\n"},
    {"FindReplaceSelectorOutsideTable", FindReplacePage,
     [](Tool& tool) {
       tool.job.FindTxt = "a";
       tool.job.ReplTxt = "x";
       // The page holds the find text twice, so it is this value, outside the 0 and 1 used
       // elsewhere, that keeps it from changing.
       tool.prefs.CaseSens = 2;
       tool.prefs.AllowWilds = 1;
     },
     "a b a\n"},
    {"SingleCharacterPage", ConvertTagCase, [](Tool& tool) { tool.prefs.TagCase = "Upper"; },
     "a\n"},
    {"EmptyPage", ConvertTagCase, [](Tool& tool) { tool.prefs.TagCase = "Upper"; }, ""},
    {"TagsAlreadyLower", ConvertTagCase, [](Tool& tool) { tool.prefs.TagCase = "Lower"; },
     "<p class=x>T</p>\r"},
    {"TagCaseNeitherUpperNorLower", ConvertTagCase,
     [](Tool& tool) { tool.prefs.TagCase = "Proper"; }, "<a href=x>a</a>\n"},
    {"AllImagesHaveAlt", CheckAltText, [](Tool& tool) { tool.prefs.DefALT = "<Leaf>"; },
     "<IMG ALT=Logo SRC=\"a.gif\"><img alt=\"\" src=b>\n\n"},
    {"NoImages", CheckAltText, [](Tool&) {}, "<p>text</p><im>\n"},
    {"OnlyBreaksAtPageEnd", ConvertNewLines, [](Tool& tool) { tool.prefs.NuLine = 1; },
     "abc\r\n\r\n"},
    {"BreaksAlreadyInFormat", ConvertNewLines, [](Tool& tool) { tool.prefs.NuLine = 3; },
     "a\n\rb\n\rc\n"},
    {"NuLineAboveThree", ConvertNewLines, [](Tool& tool) { tool.prefs.NuLine = 4; },
     "a\rb\n"},
    {"NuLineNegative", ConvertNewLines, [](Tool& tool) { tool.prefs.NuLine = -1; }, "a\rb\n"},
};

class NotRewrittenTest : public ::testing::TestWithParam<NotRewritten> {};

TEST_P(NotRewrittenTest, PageKeepsItsBytesAndModificationTime) {
  // No caption or counters are set here, as this test does not look at the titles.
  TempDir dir;
  Tool tool;
  RecordingHost host;
  GetParam().setup(tool);
  const std::string path = dir / "page.htm";
  WriteFile(path, GetParam().bytes);
  SetModificationTime(path, kOldTime);
  GetParam().run(tool, host, path);
  EXPECT_EQ(ReadFile(path), GetParam().bytes);
  EXPECT_EQ(ModificationTimeNs(path), kOldTimeNs);
  EXPECT_TRUE(host.problems.empty());
}

INSTANTIATE_TEST_SUITE_P(Text, NotRewrittenTest, ::testing::ValuesIn(kNotRewritten),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ProcessTextJobs, RunsTheFourJobsOverEveryPageOfTheSite) {
  TempDir dir;
  const std::string root = dir / "site";
  WriteFile(root + "/a.htm", "<p>Old <img src=\"x\\pic.gif\"></p>\n");
  WriteFile(root + "/news/b.html", "<b>old</b>\r\n<i>t</i>\r\n");
  WriteFile(root + "/notes.txt", "plain\nline\n");
  // Holds a match, tags and a CR LF, so it would change if the jobs did not pass over it for its
  // extension.
  WriteFile(root + "/skip.gif", "<b>old</b>\r\n");
  Tool tool;
  tool.prefs.CaseSens = 0;
  tool.prefs.TagCase = "Upper";
  tool.prefs.LvElem = 0;
  tool.prefs.DefALT = "<Leaf>";
  tool.prefs.AltEnc = 0;
  tool.prefs.NuLine = 1;
  RecordingHost host;
  ProcessRequest request;
  // Names one page, yet the whole folder is processed, with news/b.html below it.
  request.FldrData = root + "/a.htm";
  request.RepDta = "old";
  request.RpWDta = "New";
  request.HTMLTags = true;
  request.ALTText = true;
  request.NewLines = true;
  Process(tool, host, request);
  EXPECT_TRUE(host.problems.empty());
  // All the settings meet in this page: "Old" matches "old" because CaseSens is 0, LvElem 0 raises
  // IMG but leaves src, and "<Leaf>" takes the part of the path behind the backslash, without
  // brackets as AltEnc is 0.
  EXPECT_EQ(ReadFile(root + "/a.htm"),
            "<P>New <IMG src=\"x\\pic.gif\" ALT=\"pic.gif\"></P>\n");
  EXPECT_EQ(ReadFile(root + "/news/b.html"), "<B>New</B>\n<I>t</I>\n");
  EXPECT_EQ(ReadFile(root + "/notes.txt"), "plain\nline\n");
  EXPECT_EQ(ReadFile(root + "/skip.gif"), "<b>old</b>\r\n");
  ASSERT_FALSE(host.titles.empty());
  // After the jobs the title goes back to the bare program name, without a job or counter.
  EXPECT_EQ(host.titles.back(), "Tessarine 2");
}

TEST(ProcessTextJobs, MarkupJobsPassOverPlainTextPagesThatTheOtherJobsChange) {
  TempDir dir;
  const std::string root = dir / "site";
  WriteFile(root + "/a.htm", "<img src=pic.gif> old");
  WriteFile(root + "/notes.txt", "<img src=pic.gif> old <timo@alum.mit.edu>");
  Tool tool;
  tool.prefs.TagCase = "Upper";
  tool.prefs.LvElem = 1;
  tool.prefs.DefALT = "Image";
  tool.prefs.AltEnc = 1;
  RecordingHost host;
  ProcessRequest request;
  request.FldrData = root + "/a.htm";
  request.RepDta = "old";
  request.RpWDta = "new";
  request.HTMLTags = true;
  request.ALTText = true;
  Process(tool, host, request);
  EXPECT_TRUE(host.problems.empty());
  // With LvElem 1 the attribute name is raised too, while its value pic.gif keeps its case. AltEnc
  // 1 puts the brackets around Image.
  EXPECT_EQ(ReadFile(root + "/a.htm"), "<IMG SRC=pic.gif ALT=\"[Image]\"> new\r\n");
  // Only the replacement and the closing CR LF that comes with a rewrite show here. The image tag
  // gets no ALT, and the text in angle brackets keeps its lower case.
  EXPECT_EQ(ReadFile(root + "/notes.txt"), "<img src=pic.gif> new <timo@alum.mit.edu>\r\n");
  // Each markup walk still counts through every page.
  for (const char* prefix :
       {"Tessarine 2: HTML Tag Case Conversion", "Tessarine 2: ALT Text Checking/Insertion"}) {
    EXPECT_NE(std::find(host.titles.begin(), host.titles.end(), std::string(prefix) + " ( 2 / 2 )"),
              host.titles.end())
        << prefix;
  }
}

}  // namespace
}  // namespace ts2
