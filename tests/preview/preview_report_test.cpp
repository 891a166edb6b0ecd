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

// Collects what WritePreview sends: an entry's text arrives through the sink first, then EntryDone
// files it, so texts[i] belongs to entries[i].
class KeptText final : public PreviewSink {
 public:
  DiffSink& EntryText() override { return sink_; }
  void EntryDone(const PreviewEntry& entry) override {
    entries.push_back(entry);
    texts.push_back(text_);
    // The sink goes on writing to this same string, so without the clear the next entry would
    // begin with this one's text.
    text_.clear();
  }
  std::vector<PreviewEntry> entries;
  std::vector<std::string> texts;

 private:
  std::string text_;
  // Declared after text_, since members are initialised in that order and the sink is built on it.
  StringSink sink_{text_};
};

struct ReportCase {
  std::string name;
  bool entries_at_first_change = false;
  bool changed_again = false;    // a later job changes the page again
  bool changed_on_disk = false;  // another program rewrites the page before the report
  bool large = false;            // too large to hold twice: compared with the disk in pieces
};
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

std::vector<ReportCase> Cases() {
  return {
      {"FromTheDisk", false, false, false, false},
      {"MadeAtTheChange", true, false, false, false},
      {"MadeAtTheChangeThenChangedAgain", true, true, false, false},
      {"FromTheDiskChangedAgain", false, true, false, false},
      {"MadeAtTheChangeThenChangedOnDisk", true, false, true, false},
      {"FromTheDiskChangedOnDisk", false, false, true, false},
      {"LargeMadeAtTheChange", true, false, false, true},
      {"LargeChangedAgain", true, true, false, true},
      {"LargeChangedOnDisk", true, false, true, true},
  };
}

class ReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportTest, ShowsThePageAgainstItsBytesOnDisk) {
  const ReportCase& c = GetParam();
  TempDir dir;
  const std::string root = dir / "site";
  const std::string page = dir / "site/p.htm";
  // A large page: past the 32 MB that its two versions may take in memory.
  std::string tail;
  // Small cases leave the tail empty. Large ones grow it to 17 MB, so the old and new versions
  // together pass 34 MB.
  for (int i = 0; c.large && tail.size() < (17u << 20); ++i) tail += "line " + std::to_string(i % 5000) + "\n";
  const std::string old_text = "one\nkeep\n" + tail;
  const std::string first = "two\nkeep\n" + tail;
  const std::string second = "three\nkeep\r\n" + tail + "end\n";
  WriteFile(page, old_text);
  PreviewStore store(root);
  ASSERT_EQ(store.Error(), "");
  if (c.entries_at_first_change) {
    // Set before the first ReplacePage, because the entry is made during that call.
    store.MakeEntriesAtFirstChange([&](const std::string& path, std::string_view before,
                                       std::string_view after, PreviewStore::Entry& entry) {
      MakePageEntry(root, path, before, after, entry);
    });
  }
  // The signature is taken after the page is written and before the store gets its change, so it
  // describes the bytes in old_text.
  const TextAsRead as_read{{SignatureOf(page)}, old_text, {}};
  ASSERT_EQ(store.ReplacePage(page, first, {}, &as_read, nullptr, nullptr), "");
  if (c.changed_again) {
    // The later job starts from the first job's result, not from the disk, and so has no file
    // signature to give.
    const TextAsRead again{{}, first, {}};
    ASSERT_EQ(store.ReplacePage(page, second, {}, &again, nullptr, nullptr), "");
  }
  // The rewrite is 9 bytes longer than the old text, so the file's size differs too.
  if (c.changed_on_disk) WriteFile(page, old_text + "and more\n");
  RecordingHost host;
  KeptText sink;
  const PreviewSummary summary = WritePreview(store, root, host, sink);
  // A page changed behind the store's back yields one problem and no entry, even when an entry was
  // already made at the change.
  if (c.changed_on_disk) {
    EXPECT_TRUE(sink.texts.empty());
    ASSERT_EQ(host.problems.size(), 1u);
    EXPECT_NE(host.problems[0].what.find("changed by another program"), std::string::npos);
    return;
  }
  std::string want;
  StringSink want_sink(want);
  // After two jobs the preview still runs from the original text to the last one; the step in
  // between must not show.
  const DiffCounts counts = WritePageDiff("p.htm", old_text, c.changed_again ? second : first, want_sink);
  if (!c.large && !c.changed_again) {
    // Spelled out for the simple case, as the comparison below uses WritePageDiff for its expected
    // text and would not notice a mistake in that function.
    EXPECT_EQ(want, "--- a/p.htm\n+++ b/p.htm\n@@ -1,2 +1,2 @@\n-one\n+two\n keep\n");
  }
  EXPECT_TRUE(host.problems.empty());
  ASSERT_EQ(sink.texts.size(), 1u);
  EXPECT_EQ(sink.texts[0], want);
  EXPECT_EQ(sink.entries[0].path, "p.htm");
  EXPECT_EQ(sink.entries[0].counts.insertions, counts.insertions);
  EXPECT_EQ(sink.entries[0].counts.deletions, counts.deletions);
  // Two jobs on one page still count as one changed page.
  EXPECT_EQ(summary.pages_changed, 1);
}

INSTANTIATE_TEST_SUITE_P(Entries, ReportTest, ::testing::ValuesIn(Cases()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace ts2
