/*
 * Runs the whole command on a small site in a temporary folder and judges it from outside, by the
 * files it leaves and by what RecordingHost has collected. A test sets the fields of the request,
 * calls Process and then reads the pages, captions, questions and problems. The captions are the
 * record of which jobs ran and in what order, so their exact wording matters to the helpers that
 * read them. Host and tool last for a whole test, and a second run adds to what the first one
 * recorded.
 */
#include "process/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/test_support.h"

namespace ts2 {
namespace {

using testing::ReadFile;
using testing::RecordingHost;
using testing::TempDir;
using testing::WriteFile;

class ProcessTest : public ::testing::Test {
 protected:
  // Three of the four files count as pages; pic.gif does not. The pages have no final break, so a
  // CR LF at the end of one shows that a job has rewritten it.
  void SetUp() override {
    WriteFile(dir / "site/index.htm", "<b>one</b>");
    WriteFile(dir / "site/sub/two.htm", "<i>one</i>");
    WriteFile(dir / "site/notes.txt", "one");
    WriteFile(dir / "site/pic.gif", "GIF89a");
    request.FldrData = dir / "site/index.htm";
  }
  // The job prefixes in the order their captions first appeared.
  std::vector<std::string> JobsShown() const {
    std::vector<std::string> jobs;
    for (const std::string& title : host.titles) {
      // A caption without a bracket is kept whole. "Tessarine 2: Find and replace ( 2 / 3 )" is
      // cut at the bracket and then loses its last space, so that all pages of a job give the same
      // prefix.
      std::string prefix = title.substr(0, title.find('('));
      if (!prefix.empty() && prefix.back() == ' ') prefix.pop_back();
      // Only the last prefix is compared, so a job that came back after another one would be
      // listed twice and fail the check of the order.
      if (jobs.empty() || jobs.back() != prefix) jobs.push_back(prefix);
    }
    return jobs;
  }
  std::size_t TitlesStartingWith(const std::string& start) const {
    return static_cast<std::size_t>(std::count_if(
        host.titles.begin(), host.titles.end(),
        [&](const std::string& title) { return title.rfind(start, 0) == 0; }));
  }
  TempDir dir;
  Tool tool;
  RecordingHost host;
  ProcessRequest request;
};

// An empty label is not reported as a problem, and not even the closing caption is shown. A label
// that names no site is treated differently: it gives one problem and that caption.
TEST_F(ProcessTest, EmptyFolderLabelDoesNothingAtAll) {
  request.FldrData.clear();
  request.HTMLTags = true;
  Process(tool, host, request);
  EXPECT_TRUE(host.titles.empty());
  EXPECT_TRUE(host.problems.empty());
  EXPECT_EQ(ReadFile(dir / "site/index.htm"), "<b>one</b>");
}

TEST_F(ProcessTest, WithNothingSelectedItStillCountsThePages) {
  Process(tool, host, request);
  EXPECT_EQ(host.titles, (std::vector<std::string>{"Tessarine 2: Counting Files( 1 )",
                                                   "Tessarine 2: Counting Files( 2 )",
                                                   "Tessarine 2: Counting Files( 3 )",
                                                   "Tessarine 2"}));
  EXPECT_EQ(tool.job.FileTotal, 3);
}

TEST_F(ProcessTest, JobsRunInTheirFixedOrderEachOverTheWholeSite) {
  request.RepDta = "one";
  request.RpWDta = "two";
  request.NewLines = true;
  request.ALTText = true;
  request.HTMLTags = true;
  Process(tool, host, request);
  EXPECT_EQ(JobsShown(), (std::vector<std::string>{
                             "Tessarine 2: Counting Files", "Tessarine 2: Find and replace",
                             "Tessarine 2: HTML Tag Case Conversion",
                             "Tessarine 2: ALT Text Checking/Insertion",
                             "Tessarine 2: NewLine Code Conversion", "Tessarine 2"}));
  // Titles 0 to 2 come from the counting and title 3 is the first page of this job, so title 4 is
  // its second.
  EXPECT_EQ(host.titles[4], "Tessarine 2: Find and replace ( 2 / 3 )");
  // The line bears the mark of three jobs: the replaced word, the tags in capitals and the CR LF.
  EXPECT_EQ(ReadFile(dir / "site/sub/two.htm"), "<I>two</I>\r\n");
  EXPECT_TRUE(host.problems.empty());
}

// An empty replacement means deletion, which the host is asked about first. The tags are still
// converted after a no, while the word "one" stays.
TEST_F(ProcessTest, AnsweringNoSkipsOnlyFindAndReplace) {
  request.RepDta = "one";
  request.HTMLTags = true;
  host.answer = false;
  Process(tool, host, request);
  EXPECT_EQ(host.questions, 1);
  EXPECT_EQ(ReadFile(dir / "site/index.htm"), "<B>one</B>\r\n");
}

TEST_F(ProcessTest, AnsweringYesDeletesEvenAfterAnEarlierReplacement) {
  request.RepDta = "one";
  request.RpWDta = "on";
  Process(tool, host, request);
  EXPECT_EQ(ReadFile(dir / "site/notes.txt"), "on\r\n");
  request.RepDta = "<b>";
  request.RpWDta.clear();
  Process(tool, host, request);
  // The first run has a replacement and asks nothing, so the one question belongs to the second.
  // By then the page reads <b>on</b>, and the deletion takes the opening tag only.
  EXPECT_EQ(host.questions, 1);
  EXPECT_EQ(ReadFile(dir / "site/index.htm"), "on</b>\r\n");
}

TEST_F(ProcessTest, StampsHandEveryPageOverThreeTimes) {
  request.DSSChk = true;
  Process(tool, host, request);
  // With three pages, one pass for the sizes gives 3 captions and two passes for the dates give 6,
  // so the last page of the dates is announced twice.
  EXPECT_EQ(TitlesStartingWith("Tessarine 2: File Size Checking ("), 3u);
  EXPECT_EQ(TitlesStartingWith("Tessarine 2: File Datestamp Checking ("), 6u);
  EXPECT_EQ(TitlesStartingWith("Tessarine 2: File Datestamp Checking ( 3 / 3 )"), 2u);
}

TEST_F(ProcessTest, IndexingWithNoListChosenWritesNoPage) {
  request.IdxChk = true;
  tool.prefs.FilFil.clear();
  tool.prefs.IdxAnc = 0;
  tool.prefs.IdxIdx = 0;
  tool.prefs.IdxMet = 0;
  Process(tool, host, request);
  Listing files = ListFiles(dir / "site", ListMode::kAllFiles);
  // The list holds the files directly in the site folder, so a page written there would show up as
  // a further name.
  EXPECT_EQ(files.names, (std::vector<std::string>{"index.htm", "notes.txt", "pic.gif"}));
  EXPECT_TRUE(host.problems.empty());
}

TEST_F(ProcessTest, LabelsThatNameNoSiteAreOneProblemAndNothingIsWalked) {
  struct Case {
    std::string label;
    std::string path;
  };
  // The problem names the label itself, except that "/." is reported as "/". The last three labels
  // stand for a missing folder, a missing page and a page used as a folder.
  const Case cases[] = {
      {"index.htm", "index.htm"},
      {"/index.htm", "/index.htm"},
      {"/.", "/"},
      {dir / "gone/index.htm", dir / "gone/index.htm"},
      {dir / "site/gone.htm", dir / "site/gone.htm"},
      {dir / "site/index.htm/x.htm", dir / "site/index.htm/x.htm"},
  };
  for (const Case& c : cases) {
    // Each label gets its own host, so that the count of problems starts from zero.
    RecordingHost fresh;
    request.FldrData = c.label;
    request.HTMLTags = true;
    Process(tool, fresh, request);
    ASSERT_EQ(fresh.problems.size(), 1u) << c.label;
    EXPECT_EQ(fresh.problems[0].path, c.path);
    // No counting caption comes before the closing one, which shows that the walk never began.
    EXPECT_EQ(fresh.titles, (std::vector<std::string>{"Tessarine 2"})) << c.label;
  }
  EXPECT_EQ(ReadFile(dir / "site/index.htm"), "<b>one</b>");
}

}  // namespace
}  // namespace ts2
