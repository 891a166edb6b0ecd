// The preview's interface, as a window shows it: one entry per file, in diff's order, each with
// its text and counts, and the command's store given back afterwards.
#include "process/preview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace ts2 {
namespace {

using testing::ReadFile;
using testing::RecordingHost;
using testing::TempDir;
using testing::WriteFile;

// Keeps every entry with its text, as a window that lists the pages does.
class KeptPreview final : public PreviewSink {
 public:
  struct Kept {
    PreviewEntry entry;
    std::string text;
  };
  // The same sink serves every entry: what is written to it gathers in text_ until EntryDone
  // stores it with its entry. The text of an entry must therefore be complete before EntryDone is
  // called.
  DiffSink& EntryText() override { return text_sink_; }
  void EntryDone(const PreviewEntry& entry) override {
    kept.push_back({entry, text_});
    // Without this, the next entry's text would begin with this one's.
    text_.clear();
  }
  std::vector<Kept> kept;

 private:
  std::string text_;
  // Made from text_, which must stay declared before it, since members are built in the order of
  // their declaration.
  StringSink text_sink_{text_};
};

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Walked as a.htm, sub-y.htm, sub/x.htm; diff -r meets sub/ before sub-y.htm.
    WriteFile(dir / "site/a.htm", "one\r\n");
    WriteFile(dir / "site/sub-y.htm", "x\none\n");
    WriteFile(dir / "site/sub/x.htm", "one");
    // Has no "one" in it, so find and replace must give no entry for it.
    WriteFile(dir / "site/same.htm", "nothing to do\n");
    // The label names a page, and the site is the folder that holds it.
    request.FldrData = dir / "site/a.htm";
    request.RepDta = "one";
    request.RpWDta = "two";
  }
  TempDir dir;
  Tool tool;
  RecordingHost host;
  ProcessRequest request;
  KeptPreview preview;
};

TEST_F(PreviewTest, EntriesComeInDiffsOrderWithTheirTextAndCounts) {
  std::optional<PreviewSummary> summary = PreviewProcess(tool, host, request, preview);
  ASSERT_TRUE(summary);
  EXPECT_TRUE(host.problems.empty());
  std::vector<std::string> paths;
  for (const KeptPreview::Kept& kept : preview.kept) paths.push_back(kept.entry.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"a.htm", "sub/x.htm", "sub-y.htm"}));
  // The file on disk has no final break and the job writes one as CR LF, so the marker follows the
  // old line only.
  EXPECT_EQ(preview.kept[1].text,
            "--- a/sub/x.htm\n+++ b/sub/x.htm\n@@ -1 +1 @@\n-one\n\\ No newline at end of "
            "file\n+two\r\n");
  // This holds for sub-y.htm too: its first line, x, is unchanged and counts for nothing.
  for (const KeptPreview::Kept& kept : preview.kept) {
    EXPECT_EQ(kept.entry.kind, PreviewEntry::Kind::kChanged);
    EXPECT_EQ(kept.entry.counts.insertions, 1);
    EXPECT_EQ(kept.entry.counts.deletions, 1);
  }
  EXPECT_EQ(summary->pages_changed, 3);
  EXPECT_EQ(summary->insertions, 3);
  EXPECT_EQ(tool.store, nullptr) << "the preview's store outlived it";
  // The new text exists in the preview alone; the page on disk keeps its bytes.
  EXPECT_EQ(ReadFile(dir / "site/sub/x.htm"), "one");
}

TEST_F(PreviewTest, APageThatTwoJobsChangeIsOneEntryFromItsBytesOnDisk) {
  request.NewLines = true;
  tool.prefs.NuLine = 1;  // LF
  ASSERT_TRUE(PreviewProcess(tool, host, request, preview));
  // same.htm already ends its line with LF, so the second job does not add a fourth entry.
  ASSERT_EQ(preview.kept.size(), 3u);
  // The entry leads from the disk's bytes to the result of both jobs. The state between them,
  // "two" with CR LF, must not appear.
  EXPECT_EQ(preview.kept[0].text, "--- a/a.htm\n+++ b/a.htm\n@@ -1 +1 @@\n-one\r\n+two\r\n");
  EXPECT_EQ(preview.kept[0].entry.path, "a.htm");
  EXPECT_EQ(ReadFile(dir / "site/a.htm"), "one\r\n");
}

TEST_F(PreviewTest, AListPageTheCommandCreatesIsANewFileThatLaterJobsSee) {
  // An empty search text leaves find and replace out, so the two list pages are the only entries.
  request.RepDta.clear();
  request.ValChk = true;
  request.IdxChk = true;
  tool.prefs.FilNam = "checks";
  tool.prefs.FilFil = "files";
  tool.prefs.IdxAnc = tool.prefs.IdxIdx = tool.prefs.IdxMet = 0;
  ASSERT_TRUE(PreviewProcess(tool, host, request, preview));
  ASSERT_EQ(preview.kept.size(), 2u);
  EXPECT_EQ(preview.kept[0].entry.path, "checks.html");
  EXPECT_EQ(preview.kept[0].entry.kind, PreviewEntry::Kind::kCreated);
  EXPECT_EQ(preview.kept[1].entry.path, "files.html");
  // checks.html is never written to disk, so the file list can name it only if the later job sees
  // what the earlier one made in the preview.
  EXPECT_NE(preview.kept[1].text.find("checks.html"), std::string::npos)
      << "the file list did not list the validation page made before it";
  EXPECT_FALSE(std::filesystem::exists(dir / "site/checks.html"));
}

TEST_F(PreviewTest, AListPageOverAPageThatTheOneJobChangedShowsTheListPage) {
  WriteFile(dir / "site/list.html", "one\n");
  request.ValChk = true;
  tool.prefs.FilNam = "list";
  ASSERT_TRUE(PreviewProcess(tool, host, request, preview));
  // The other pages have entries as well, so the one wanted is looked up by its path. The pointer
  // stays valid because nothing is added to kept after this.
  const KeptPreview::Kept* list = nullptr;
  for (const KeptPreview::Kept& kept : preview.kept) {
    if (kept.entry.path == "list.html") list = &kept;
  }
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->entry.kind, PreviewEntry::Kind::kChanged);
  // The removed line is the one on disk, although find and replace had already turned it into
  // "two" before the list page took its place.
  EXPECT_NE(list->text.find("\n-one\n"), std::string::npos) << list->text;
  EXPECT_EQ(list->text.find("+two"), std::string::npos)
      << "the entry shows find and replace's text, which the list page replaced:\n" << list->text;
  EXPECT_EQ(ReadFile(dir / "site/list.html"), "one\n");
}

// A label that leads to no site gives an empty result and one problem, not a summary with zero
// pages.
TEST_F(PreviewTest, NoSiteGivesNoSummary) {
  request.FldrData = dir / "nowhere/a.htm";
  EXPECT_FALSE(PreviewProcess(tool, host, request, preview));
  EXPECT_EQ(host.problems.size(), 1u);
  EXPECT_TRUE(preview.kept.empty());
}

}  // namespace
}  // namespace ts2
