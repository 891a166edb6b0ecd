// The listers hand the counting walk the listing of each folder as the walk would make it, and a
// folder changed after its listing ahead shows it in its signature, or is not listed ahead.
#include "platform/folder_listers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/page_readers.h"
#include "support/test_support.h"

namespace ts2 {
namespace {

bool AlwaysSettled(const FileSignature&) { return true; }

// A tree three folders deep and three wide, with a page in each folder: 40 folders.
void MakeTree(const std::string& folder, int depth) {
  testing::WriteFile(folder + "/page.htm", "<P>page</P>\r\n");
  if (depth == 0) return;
  for (const char* name : {"b", "a", "c"}) MakeTree(folder + "/" + name, depth - 1);
}

// Walks folder as the walker does: each listing from the listers when they made one, else made
// here and its subfolders asked for. Counts the listings made ahead.
void Walk(FolderListers& listers, const std::string& folder, std::vector<std::string>& order,
          int& made_ahead) {
  std::optional<FolderListing> listing = listers.Take(folder);
  const FolderListing now = ListFolder(folder, ListMode::kPages);
  if (listing) {
    ++made_ahead;
    EXPECT_EQ(listing->files, now.files) << folder;
    EXPECT_EQ(listing->subfolders, now.subfolders) << folder;
    EXPECT_EQ(listing->signature, now.signature) << folder;
  } else {
    listing = now;
    listers.Listed(folder, now);
  }
  order.push_back(folder);
  for (const std::string& sub : listing->subfolders) {
    Walk(listers, JoinPath(folder, sub), order, made_ahead);
  }
}

struct ListerCase {
  const char* name;
  int threads;
  std::size_t listings;
  std::size_t names;
};

class FolderListersWalk : public ::testing::TestWithParam<ListerCase> {};

TEST_P(FolderListersWalk, GiveEveryFolderBelowTheTopAsTheWalkListsIt) {
  testing::TempDir dir;
  MakeTree(dir / "site", 3);
  // Every folder is listed ahead: none is left to the walk.
  FolderListers listers(GetParam().threads, ListMode::kPages, AlwaysSettled,
                        GetParam().listings, GetParam().names, false);
  std::vector<std::string> order;
  int made_ahead = 0;
  Walk(listers, dir / "site", order, made_ahead);
  ASSERT_EQ(order.size(), 40u);
  EXPECT_EQ(order[1], dir / "site/a");
  EXPECT_EQ(order[2], dir / "site/a/a");
  EXPECT_EQ(made_ahead, 39);
  EXPECT_FALSE(listers.Take(dir / "site/a")) << "a listing is handed over once";
}

INSTANTIATE_TEST_SUITE_P(
    Listers, FolderListersWalk,
    ::testing::ValuesIn(std::vector<ListerCase>{
        {"One", 1, 64, 1 << 16},
        {"Four", 4, 64, 1 << 16},
        {"FourHoldingOneAtATime", 4, 1, 1},
    }),
    [](const ::testing::TestParamInfo<ListerCase>& param) { return param.param.name; });

TEST(FolderListers, NoneListNothingAhead) {
  testing::TempDir dir;
  MakeTree(dir / "site", 1);
  FolderListers listers(0, ListMode::kPages, AlwaysSettled);
  listers.Listed(dir / "site", ListFolder(dir / "site", ListMode::kPages));
  EXPECT_FALSE(listers.Take(dir / "site/a"));
}

TEST(FolderListers, LeaveAFolderChangedJustNowToTheWalk) {
  testing::TempDir dir;
  MakeTree(dir / "site", 1);
  FolderListers listers(2, ListMode::kPages, [](const FileSignature&) { return false; }, 64,
                        1 << 16, false);
  listers.Listed(dir / "site", ListFolder(dir / "site", ListMode::kPages));
  EXPECT_FALSE(listers.Take(dir / "site/a"));
}

// A page added to a folder after the listers were asked for it, as by another program while
// the counting pass runs: the listing taken either holds it, or carries the signature of the
// folder from before, which the walk then finds changed and lists the folder again.
TEST(FolderListers, AFolderChangedAfterItsListingAheadShowsIt) {
  testing::TempDir dir;
  MakeTree(dir / "site", 1);
  // Folders are listed ahead only once their last change lies a second back.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  FolderListers listers(2, ListMode::kPages, LongSettled, 64, 1 << 16, false);
  listers.Listed(dir / "site", ListFolder(dir / "site", ListMode::kPages));
  testing::WriteFile(dir / "site/a/new.htm", "<P>new</P>\r\n");
  const std::optional<FileSignature> now = SignatureOf(dir / "site/a");
  ASSERT_TRUE(now);
  if (std::optional<FolderListing> listing = listers.Take(dir / "site/a")) {
    EXPECT_NE(listing->signature, *now);
    EXPECT_EQ(listing->files, std::vector<std::string>{"page.htm"});
  }
}

}  // namespace
}  // namespace ts2
