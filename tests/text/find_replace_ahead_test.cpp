// A find and replace over pages that readers read and surveyed ahead: a page found clear and
// still as read is taken without a search; one changed since gets the job's own search.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/page_readers.h"
#include "support/test_support.h"
#include "text/find_replace.h"
#include "walk/operation.h"
#include "walk/tool.h"
#include "walk/walker.h"

namespace ts2 {
namespace {

using testing::ReadFile;
using testing::RecordingHost;
using testing::TempDir;
using testing::WriteFile;

bool AlwaysSettled(const FileSignature&) { return true; }
std::size_t AllFiles(const FolderListing& listing) { return listing.files.size(); }

class FindReplaceAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tool_.job.FindTxt = "old";
    tool_.job.ReplTxt = "new";
    tool_.job.CaptionPfx = "Find";
    tool_.job.FileTotal = 2;
    tool_.job.Operations = &table_;
  }
  // Reads names of the site ahead, surveyed for the job, and waits for each.
  std::vector<PageAhead> ReadAhead(const std::vector<std::string>& names) {
    PageReaders::Limits limits;
    limits.walk_takes_unbegun = false;
    PageReaders readers(2, ListMode::kPages, AllFiles, limits, AlwaysSettled,
                        FindReplaceSurvey(tool_));
    readers.Add(dir_.path(), names, names.size());
    std::vector<PageAhead> pages;
    for (const std::string& name : names) {
      std::optional<PageAhead> page = readers.Take(dir_ / name);
      EXPECT_TRUE(page && page->usable) << name;
      if (page) pages.push_back(std::move(*page));
    }
    return pages;
  }
  // The walk's part at the page's turn: the look at its name, whose status the store then
  // checks the page read ahead against, and the routine.
  void RunAtItsTurn(PageAhead page) {
    const std::string path = page.path;
    tool_.job.PageReads.Offer(std::move(page));
    DoOperation(tool_, host_, path, Operation::kFindReplace);
    tool_.job.PageReads.Withdraw();
  }
  const OperationRow row_{Operation::kFindReplace, FindReplacePage, "", "", true, true, false,
                          FindReplaceSurvey};
  const OperationTable table_{{&row_, 1}};
  TempDir dir_;
  Tool tool_;
  RecordingHost host_;
};

TEST_F(FindReplaceAheadTest, APageFoundClearIsLeftAsItIsAndOneWithAMatchIsChanged) {
  WriteFile(dir_ / "a.htm", "nothing here\r\n");
  WriteFile(dir_ / "b.htm", "an old page\r\n");
  std::vector<PageAhead> pages = ReadAhead({"a.htm", "b.htm"});
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(pages[0].clear);
  EXPECT_FALSE(pages[1].clear);
  RunAtItsTurn(std::move(pages[0]));
  RunAtItsTurn(std::move(pages[1]));
  EXPECT_EQ(ReadFile(dir_ / "a.htm"), "nothing here\r\n");
  EXPECT_EQ(ReadFile(dir_ / "b.htm"), "an new page\r\n");
  EXPECT_EQ(tool_.job.Tally.matches, 1);
  EXPECT_EQ(tool_.job.Tally.changed, 1);
  EXPECT_EQ(host_.titles, (std::vector<std::string>{"Find ( 1 / 2 )", "Find ( 2 / 2 )"}));
  EXPECT_TRUE(host_.problems.empty());
}

// Another program gives the page a match after the readers found it clear: at its turn the
// page is read again, and its match replaced.
TEST_F(FindReplaceAheadTest, APageChangedAfterItWasFoundClearIsSearchedAtItsTurn) {
  WriteFile(dir_ / "a.htm", "nothing here\r\n");
  std::vector<PageAhead> pages = ReadAhead({"a.htm"});
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_TRUE(pages[0].clear);
  WriteFile(dir_ / "a.htm", "an old page\r\n");
  RunAtItsTurn(std::move(pages[0]));
  EXPECT_EQ(ReadFile(dir_ / "a.htm"), "an new page\r\n");
  EXPECT_EQ(tool_.job.Tally.matches, 1);
}

// The same with a change that keeps the page's size: its times tell it.
TEST_F(FindReplaceAheadTest, APageChangedToTheSameSizeAfterItWasFoundClearIsSearched) {
  WriteFile(dir_ / "a.htm", "a new page\r\n");
  std::vector<PageAhead> pages = ReadAhead({"a.htm"});
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_TRUE(pages[0].clear);
  WriteFile(dir_ / "a.htm", "a old page\r\n");
  RunAtItsTurn(std::move(pages[0]));
  EXPECT_EQ(ReadFile(dir_ / "a.htm"), "a new page\r\n");
  EXPECT_EQ(tool_.job.Tally.matches, 1);
  EXPECT_EQ(tool_.job.Tally.changed, 1);
}

}  // namespace
}  // namespace ts2
