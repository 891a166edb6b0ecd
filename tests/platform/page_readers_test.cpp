// The readers hand pages and listings to the walk in the order it asked for them, stay within
// their bound, and what they read is used only while the store sees the page as on disk.
#include "platform/page_readers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/direct_store.h"
#include "platform/journal_writer.h"
#include "platform/read_ahead.h"
#include "support/test_support.h"

namespace ts2 {
namespace {

bool AlwaysSettled(const FileSignature&) { return true; }

// Limits under which every page asked for is read ahead, none left to the walk.
PageReaders::Limits AllAhead() {
  PageReaders::Limits limits;
  limits.walk_takes_unbegun = false;
  return limits;
}

std::size_t AllFiles(const FolderListing& listing) { return listing.files.size(); }

std::string PageText(int i) { return "<P>page " + std::to_string(i) + "</P>\r\n"; }

std::string PageName(int i) {
  return "p" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".htm";
}

// A folder of count pages, p00.htm on, each with its own text.
std::vector<std::string> MakePages(const std::string& folder, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    names.push_back(PageName(i));
    testing::WriteFile(folder + "/" + names.back(), PageText(i));
  }
  return names;
}

struct ReaderCase {
  const char* name;
  int threads;
};

class PageReadersOrder : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(PageReadersOrder, GivesEveryPageAndListingInTheOrderAskedFor) {
  testing::TempDir dir;
  const std::vector<std::string> top = MakePages(dir / "site", 40);
  const std::vector<std::string> sub = MakePages(dir / "site/sub", 30);
  PageReaders readers(GetParam().threads, ListMode::kPages, AllFiles, AllAhead(),
                      AlwaysSettled);
  readers.Add(dir / "site", top, top.size());
  readers.ListAhead(dir / "site/sub");
  for (int i = 0; i < 40; ++i) {
    std::optional<PageAhead> page = readers.Take(dir / ("site/" + PageName(i)));
    ASSERT_TRUE(page.has_value()) << i;
    EXPECT_TRUE(page->usable) << i;
    EXPECT_EQ(page->bytes, PageText(i)) << i;
  }
  std::optional<FolderListing> listing = readers.TakeListing(dir / "site/sub");
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->files, sub);
  for (int i = 0; i < 30; ++i) {
    std::optional<PageAhead> page = readers.Take(dir / ("site/sub/" + PageName(i)));
    ASSERT_TRUE(page.has_value()) << i;
    EXPECT_TRUE(page->usable) << i;
    EXPECT_EQ(page->bytes, PageText(i)) << i;
  }
  EXPECT_FALSE(readers.Take(dir / "site/p00.htm")) << "a page is handed over once";
}

const ReaderCase kReaderCases[] = {{"OneReader", 1}, {"ThreeReaders", 3}, {"EightReaders", 8}};

std::string CaseName(const ::testing::TestParamInfo<ReaderCase>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Readers, PageReadersOrder, ::testing::ValuesIn(kReaderCases), CaseName);

TEST(PageReaders, NoneReadNothingAhead) {
  testing::TempDir dir;
  const std::vector<std::string> names = MakePages(dir.path(), 3);
  PageReaders readers(0, ListMode::kPages, AllFiles, AllAhead(), AlwaysSettled);
  readers.Add(dir.path(), names, names.size());
  readers.ListAhead(dir.path());
  EXPECT_FALSE(readers.Take(dir / "p00.htm"));
  EXPECT_FALSE(readers.TakeListing(dir.path()));
}

// A walk whose routine reads only some of its files (the markup pages among a site's pictures)
// has only those read ahead, from a folder it lists itself and from one listed ahead alike.
TEST(PageReaders, ReadOnlyTheFilesTheWalkReads) {
  testing::TempDir dir;
  for (const std::string& folder : {dir / "site", dir / "site/sub"}) {
    testing::WriteFile(folder + "/a.gif", "GIF89a");
    testing::WriteFile(folder + "/b.htm", PageText(1));
    testing::WriteFile(folder + "/c.png", "PNG");
  }
  const std::vector<std::string> names = {"a.gif", "b.htm", "c.png"};
  PageReaders readers(2, ListMode::kAllFiles, AllFiles, AllAhead(), AlwaysSettled, {},
                      [](std::string_view name) { return IsMarkupPage(name); });
  readers.Add(dir / "site", names, names.size());
  readers.ListAhead(dir / "site/sub");
  for (const std::string& folder : {dir / "site", dir / "site/sub"}) {
    if (folder != dir / "site") {
      ASSERT_TRUE(readers.TakeListing(folder));
    }
    EXPECT_FALSE(readers.Take(folder + "/a.gif")) << folder;
    const std::optional<PageAhead> page = readers.Take(folder + "/b.htm");
    ASSERT_TRUE(page) << folder;
    EXPECT_EQ(page->bytes, PageText(1));
    EXPECT_FALSE(readers.Take(folder + "/c.png")) << folder;
  }
}

TEST(PageReaders, StayWithinThePagesTheyMayHoldAhead) {
  testing::TempDir dir;
  const std::vector<std::string> names = MakePages(dir.path(), 60);
  std::mutex mu;
  std::set<std::string> begun;
  // A reader asks whether a page is settled before it opens it: what it has begun.
  auto settled = [&](const FileSignature& signature) {
    std::lock_guard<std::mutex> lock(mu);
    begun.insert(std::to_string(signature.id.inode));
    return true;
  };
  PageReaders::Limits limits = AllAhead();
  limits.pages = 4;
  PageReaders readers(8, ListMode::kPages, AllFiles, limits, settled);
  readers.Add(dir.path(), names, names.size());
  for (std::size_t taken = 1; taken <= names.size(); ++taken) {
    ASSERT_TRUE(readers.Take(dir / names[taken - 1]));
    std::lock_guard<std::mutex> lock(mu);
    EXPECT_LE(begun.size(), taken + limits.pages) << "after " << taken << " pages taken";
  }
}

TEST(PageReaders, PassOverWhatTheWalkDidNotAskForAndReportAFailedReadAtItsTurn) {
  testing::TempDir dir;
  std::vector<std::string> names = MakePages(dir.path(), 6);
  names.insert(names.begin() + 2, "gone.htm");
  PageReaders readers(3, ListMode::kPages, AllFiles, AllAhead(), AlwaysSettled);
  readers.Add(dir.path(), names, names.size());
  std::optional<PageAhead> gone = readers.Take(dir / "gone.htm");
  ASSERT_TRUE(gone);
  EXPECT_FALSE(gone->usable) << "a page that cannot be read is left to the walk's own read";
  std::optional<PageAhead> next = readers.Take(dir / "p04.htm");
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->usable);
  EXPECT_EQ(next->bytes, PageText(4));
  EXPECT_FALSE(readers.Take(dir / "p03.htm")) << "passed over";
}

TEST(PageReaders, LeaveAPageChangedJustNowToTheWalk) {
  testing::TempDir dir;
  const std::vector<std::string> names = MakePages(dir.path(), 2);
  PageReaders readers(2, ListMode::kPages, AllFiles, AllAhead(),
                      [](const FileSignature&) { return false; });
  readers.Add(dir.path(), names, names.size());
  readers.ListAhead(dir.path());
  std::optional<PageAhead> page = readers.Take(dir / "p00.htm");
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->usable);
  ASSERT_TRUE(readers.Take(dir / "p01.htm"));
  EXPECT_FALSE(readers.TakeListing(dir.path()));
}

// Waits until looks reaches at least count, for a few seconds at most.
bool LooksReach(const std::atomic<int>& looks, int count) {
  for (int i = 0; i < 500 && looks.load() < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return looks.load() >= count;
}

TEST(PageReaders, StopAfterManyPagesChangedJustNowAndGoOnAtAFolderSettledSinceLong) {
  testing::TempDir dir;
  const std::vector<std::string> fresh = MakePages(dir / "fresh", 40);
  const std::vector<std::string> after = MakePages(dir / "after", 10);
  const std::vector<std::string> old = MakePages(dir / "old", 10);
  std::atomic<bool> settled = false;
  std::atomic<int> looks = 0;
  PageReaders readers(2, ListMode::kPages, AllFiles, PageReaders::Limits{},
                      [&](const FileSignature&) {
                        ++looks;
                        return settled.load();
                      });
  // A site whose pages an earlier job changed a moment ago: the readers stop.
  readers.Add(dir / "fresh", fresh, fresh.size());
  ASSERT_TRUE(LooksReach(looks, 32));
  for (const std::string& name : fresh) ASSERT_TRUE(readers.Take(dir / "fresh/" + name));
  settled = true;
  const int looks_before = looks.load();
  readers.Add(dir / "after", after, after.size());
  EXPECT_FALSE(LooksReach(looks, looks_before + 1)) << "stopped readers look at nothing";
  for (const std::string& name : after) {
    std::optional<PageAhead> page = readers.Take(dir / "after/" + name);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->usable) << name << " is left to the walk";
  }
  // The walk lists a folder settled since long: the pages after it are read ahead again.
  readers.FolderSettled();
  readers.Add(dir / "old", old, old.size());
  ASSERT_TRUE(LooksReach(looks, looks_before + static_cast<int>(old.size())));
  for (std::size_t i = 0; i < old.size(); ++i) {
    std::optional<PageAhead> page = readers.Take(dir / "old/" + old[i]);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->usable) << old[i];
    EXPECT_EQ(page->bytes, PageText(static_cast<int>(i)));
  }
}

// Reads the page through store with what readers read ahead of it on offer.
std::string ReadWithOffer(PageStore& store, PageReaders& readers, const std::string& path,
                          std::string* disk_bytes_ahead = nullptr) {
  std::optional<PageAhead> page = readers.Take(path);
  EXPECT_TRUE(page && page->usable);
  if (disk_bytes_ahead != nullptr && page) *disk_bytes_ahead = page->bytes;
  ReadAhead ahead;
  if (page) ahead.Offer(std::move(*page));
  std::string out;
  PageRead read;
  EXPECT_EQ(store.ReadPage(path, out, &read, &ahead), "");
  return out;
}

TEST(PageReaders, APageChangedAfterItsReadAheadIsReadAgain) {
  testing::TempDir dir;
  const std::vector<std::string> names = MakePages(dir.path(), 3);
  PageReaders readers(2, ListMode::kPages, AllFiles, AllAhead(), AlwaysSettled);
  readers.Add(dir.path(), names, names.size());
  DirectPageStore store;
  EXPECT_EQ(ReadWithOffer(store, readers, dir / "p00.htm"), PageText(0));
  // Read ahead (the walk waits for it), then changed by another program: same size, new bytes.
  std::optional<PageAhead> page = readers.Take(dir / "p01.htm");
  ASSERT_TRUE(page && page->usable);
  testing::WriteFile(dir / "p01.htm", PageText(7));
  ReadAhead ahead;
  ahead.Offer(std::move(*page));
  std::string out;
  PageRead read;
  ASSERT_EQ(store.ReadPage(dir / "p01.htm", out, &read, &ahead), "");
  EXPECT_EQ(out, PageText(7));
}

TEST(PageReaders, APageTheCommandChangedIsReadAsTheCommandMadeIt) {
  testing::TempDir dir;
  const std::string site = dir / "site";
  const std::vector<std::string> names = MakePages(site, 2);
  PageReaders readers(2, ListMode::kPages, AllFiles, AllAhead(), AlwaysSettled);
  readers.Add(site, names, names.size());
  readers.Add(site, names, names.size());
  JournalWriter journal(site, "process");
  ASSERT_EQ(journal.Error(), "");
  // The first walk changes p00.htm; the next walk's read must see the change, queued or
  // written, though the readers read the page's old bytes ahead.
  std::string old_bytes;
  EXPECT_EQ(ReadWithOffer(journal, readers, site + "/p00.htm", &old_bytes), PageText(0));
  EXPECT_EQ(journal.ReplacePage(site + "/p00.htm", "<P>changed</P>", "\r\n", nullptr, nullptr,
                                nullptr),
            "");
  ASSERT_TRUE(readers.Take(site + "/p01.htm"));
  EXPECT_EQ(ReadWithOffer(journal, readers, site + "/p00.htm"), "<P>changed</P>\r\n");
  journal.Finish();
}

}  // namespace
}  // namespace ts2
