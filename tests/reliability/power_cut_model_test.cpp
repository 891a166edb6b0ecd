// The model of what a power cut leaves, on small recordings: the trees it gives are the ones
// ext4 with data=ordered may leave, no fewer (a torn file, a rename before its file's bytes)
// and no more (what a sync made durable is there, names keep their order, no zeros).
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "reliability/power_cut_model.h"
#include "reliability/recorded_changes.h"

namespace ts2::reliability {
namespace {

constexpr FileKey kA{1, 1};
constexpr FileKey kB{1, 2};
constexpr FileKey kD{1, 3};

// Whole blocks of the letters, one block per letter.
std::string Blocks(std::string_view letters) {
  std::string bytes;
  for (char letter : letters) bytes.append(static_cast<std::size_t>(kBlockSize), letter);
  return bytes;
}

Change Write(FileKey file, std::int64_t block, std::string_view letters) {
  return {ChangeKind::kWrite, file, block * kBlockSize, {}, {}, Blocks(letters)};
}
Change Create(FileKey file, const char* path) { return {ChangeKind::kCreate, file, 0, path, {}, {}}; }
Change Rename(const char* from, const char* to) {
  return {ChangeKind::kRename, {}, 0, from, to, {}};
}
Change Sync(ChangeKind kind, FileKey file, const char* path = "") {
  return {kind, file, 0, path, {}, {}};
}

// A tree in short: each folder as "f/", each file as "name:" and the first byte of each of its
// blocks ('0' for a zero), in the order of their paths.
std::string Short(const World& world) {
  std::string text;
  std::set<std::string> paths(world.folders.begin(), world.folders.end());
  for (const auto& [path, file] : world.names) paths.insert(path);
  for (const std::string& path : paths) {
    if (!text.empty()) text += ' ';
    auto name = world.names.find(path);
    if (name == world.names.end()) {
      text += path + "/";
      continue;
    }
    text += path + ":";
    const std::string& bytes = world.files[name->second];
    for (std::size_t at = 0; at < bytes.size(); at += static_cast<std::size_t>(kBlockSize)) {
      text += bytes[at] == '\0' ? '0' : bytes[at];
    }
  }
  return text;
}

struct ModelCase {
  const char* name;
  std::vector<Change> changes;      // on a tree of a file a of two blocks OO and a folder f
  std::vector<std::string> reached;  // trees some cut after all changes leaves
  std::vector<std::string> never;    // trees no cut leaves
};

const ModelCase kModelCases[] = {
    {"TheBlocksOfAFileNotSyncedReachTheDiskEachOnItsOwn",
     {Write(kA, 0, "NN")},
     {"a:OO f/", "a:NO f/", "a:ON f/", "a:NN f/"},
     {}},
    {"WhatASyncOfAFileMadeDurableStays",
     {Write(kA, 0, "NN"), Sync(ChangeKind::kFdatasync, kA), Write(kA, 0, "M")},
     {"a:NN f/", "a:MN f/"},
     {"a:OO f/", "a:ON f/", "a:NO f/", "a:MO f/"}},
    {"NamesReachTheDiskInTheirOrderAndAFileShowsNoBytesItNeverHeld",
     {Create(kB, "b"), Write(kB, 0, "B"), Rename("b", "c"), Create(kD, "d")},
     {"a:OO f/", "a:OO b: f/", "a:OO b:B f/", "a:OO c: f/", "a:OO c:B f/", "a:OO c:B d: f/"},
     {"a:OO d: f/", "a:OO b:B d: f/", "a:OO b:0 f/", "a:OO c:0 f/"}},
    {"ARenameMayReachTheDiskBeforeTheBytesOfItsFile",
     {Create(kB, "f/t"), Write(kB, 0, "NN"), Rename("f/t", "a")},
     {"a:OO f/", "a:OO f/ f/t:NN", "a: f/", "a:NN f/"},
     {"a:NN f/ f/t:NN"}},
    {"ASyncedFileReachesTheDiskBeforeItsRename",
     {Create(kB, "f/t"), Write(kB, 0, "NN"), Sync(ChangeKind::kFdatasync, kB), Rename("f/t", "a")},
     {"a:NN f/", "a:OO f/ f/t:NN"},
     {"a: f/", "a:N f/", "a:NO f/", "a:OO f/ f/t:", "a:OO f/ f/t:N"}},
    {"ASyncOfAFolderMakesTheNamesInItDurable",
     {Create(kB, "a2"), Create(kD, "f/b"), Sync(ChangeKind::kFsync, {9, 9}, "f")},
     {"a:OO a2: f/ f/b:"},
     {"a:OO f/", "a:OO a2: f/"}},
    {"SyncfsMakesEverythingDurable",
     {Write(kA, 0, "NN"), Create(kB, "f/b"), Write(kB, 0, "B"), Sync(ChangeKind::kSyncfs, kA)},
     {"a:NN f/ f/b:B"},
     {"a:OO f/", "a:NO f/", "a:ON f/", "a:NN f/", "a:NN f/ f/b:"}},
};

class PowerCutModelCase : public ::testing::TestWithParam<ModelCase> {};

TEST_P(PowerCutModelCase, LeavesTheTreesTheFileSystemMayLeaveAndNoOthers) {
  const ModelCase& model_case = GetParam();
  World before;
  before.folders = {"f"};
  before.names = {{"a", 0}};
  before.files = {Blocks("OO")};
  const PowerCutModel model(before, {{"a", kA}}, model_case.changes);
  ASSERT_EQ(model.Error(), "");
  std::mt19937 random(20261225);
  std::set<std::string> seen;
  for (int i = 0; i < 400; ++i) seen.insert(Short(model.Cut(model.Size(), random)));
  std::string all;
  for (const std::string& tree : seen) all += "\n  " + tree;
  for (const std::string& tree : model_case.reached) {
    EXPECT_EQ(seen.count(tree), 1U) << "never left: " << tree << "; left:" << all;
  }
  for (const std::string& tree : model_case.never) {
    EXPECT_EQ(seen.count(tree), 0U) << "left: " << tree;
  }
}

std::string ModelCaseName(const ::testing::TestParamInfo<ModelCase>& param) {
  return param.param.name;
}

void PrintTo(const ModelCase& model_case, std::ostream* out) { *out << model_case.name; }

INSTANTIATE_TEST_SUITE_P(Recordings, PowerCutModelCase, ::testing::ValuesIn(kModelCases),
                         ModelCaseName);

}  // namespace
}  // namespace ts2::reliability
