// The preview's report of changed pages: an entry made as the page changed stands for the page
// only while nothing changed the page since, on disk or in a later job.
#include "preview/preview_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/test_support.h"

namespace ts2 {
namespace {

using testing::RecordingHost;
using testing::TempDir;
using testing::WriteFile;

class KeptText final : public PreviewSink {
 public:
  DiffSink& EntryText() override { return sink_; }
  void EntryDone(const PreviewEntry& entry) override {
    entries.push_back(entry);
    texts.push_back(text_);
    text_.clear();
  }
  std::vector<PreviewEntry> entries;
  std::vector<std::string> texts;

 private:
  std::string text_;
  StringSink sink_{text_};
};

struct ReportCase {
  std::string name;
  bool entries_at_first_change = false;
  std::string second_change;  // a later job's text, when one changes the page again
  bool changed_on_disk = false;  // another program rewrites the page before the report
  std::string want;  // the entry's text; none when the page is not shown
};

std::vector<ReportCase> Cases() {
  const std::string first = "--- a/p.htm\n+++ b/p.htm\n@@ -1,2 +1,2 @@\n-one\n+two\n keep\n";
  const std::string second = "--- a/p.htm\n+++ b/p.htm\n@@ -1,2 +1,2 @@\n-one\n-keep\n+three\n+keep\r\n";
  return {
      {"FromTheDisk", false, "", false, first},
      {"MadeAtTheChange", true, "", false, first},
      {"MadeAtTheChangeThenChangedAgain", true, "three\nkeep\r\n", false, second},
      {"FromTheDiskChangedAgain", false, "three\nkeep\r\n", false, second},
      {"MadeAtTheChangeThenChangedOnDisk", true, "", true, ""},
      {"FromTheDiskChangedOnDisk", false, "", true, ""},
  };
}

class ReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportTest, ShowsThePageAgainstItsBytesOnDisk) {
  const ReportCase& c = GetParam();
  TempDir dir;
  const std::string root = dir / "site";
  const std::string page = dir / "site/p.htm";
  WriteFile(page, "one\nkeep\n");
  PreviewStore store(root);
  ASSERT_EQ(store.Error(), "");
  if (c.entries_at_first_change) {
    store.MakeEntriesAtFirstChange([&](const std::string& path, std::string_view before,
                                       std::string_view after, PreviewStore::Entry& entry) {
      MakePageEntry(root, path, before, after, entry);
    });
  }
  const std::string old_text = "one\nkeep\n";
  const TextAsRead as_read{{SignatureOf(page)}, old_text, {}};
  ASSERT_EQ(store.ReplacePage(page, "two\nkeep\n", {}, &as_read, nullptr, nullptr), "");
  if (!c.second_change.empty()) {
    const std::string now = "two\nkeep\n";
    const TextAsRead again{{}, now, {}};
    ASSERT_EQ(store.ReplacePage(page, c.second_change, {}, &again, nullptr, nullptr), "");
  }
  if (c.changed_on_disk) WriteFile(page, "one\nkeep\nand more\n");
  RecordingHost host;
  KeptText sink;
  const PreviewSummary summary = WritePreview(store, root, host, sink);
  if (c.want.empty()) {
    EXPECT_TRUE(sink.texts.empty());
    ASSERT_EQ(host.problems.size(), 1u);
    EXPECT_NE(host.problems[0].what.find("changed by another program"), std::string::npos);
    return;
  }
  EXPECT_TRUE(host.problems.empty());
  ASSERT_EQ(sink.texts.size(), 1u);
  EXPECT_EQ(sink.texts[0], c.want);
  EXPECT_EQ(sink.entries[0].path, "p.htm");
  EXPECT_EQ(sink.entries[0].counts.insertions, c.second_change.empty() ? 1 : 2);
  EXPECT_EQ(summary.pages_changed, 1);
}

INSTANTIATE_TEST_SUITE_P(Entries, ReportTest, ::testing::ValuesIn(Cases()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace ts2
