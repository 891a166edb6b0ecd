/*
 * Checks on real files in a temporary folder that a rename never replaces another file, whichever
 * of the two ways of moving does the work. The parameterised tests pass their MoveMethod on to
 * RenameInFolder or RenameThroughTemporary, which return an empty string on success and a readable
 * message on failure. MoveNoReplace is the lower level and gives an errno value, 0 for success.
 * After a refusal the tests look at names and contents too, since a message alone does not show
 * that nothing was lost.
 */
#include "platform/rename.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/error_text.h"
#include "platform/file_system.h"
#include "support/test_support.h"

namespace ts2 {

// This stands outside the unnamed namespace because the framework finds it by argument-dependent
// lookup in ts2, the namespace of MoveMethod, and that lookup does not see into an unnamed
// namespace.
void PrintTo(MoveMethod method, std::ostream* os) {
  *os << (method == MoveMethod::kAuto ? "Auto" : "LinkThenUnlink");
}

namespace {

using testing::NamesIn;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;
using Names = std::vector<std::string>;

// Every way of moving is tried: the no-replace rename, and link then unlink as on a file
// system without it.
class RenameInFolderTest : public ::testing::TestWithParam<MoveMethod> {
 protected:
  TempDir dir;
};

TEST_P(RenameInFolderTest, RenamesAFile) {
  WriteFile(dir / "Page.HTM", "page");
  EXPECT_EQ(RenameInFolder(dir.path(), "Page.HTM", "page.htm", GetParam()), "");
  EXPECT_EQ(NamesIn(dir.path()), (Names{"page.htm"}));
  EXPECT_EQ(ReadFile(dir / "page.htm"), "page");
}

// The two files have different contents, so a swap or an overwrite would show even if both names
// were still there.
TEST_P(RenameInFolderTest, NeverReplacesAnotherFile) {
  WriteFile(dir / "a.htm", "lower");
  WriteFile(dir / "A.HTM", "upper");
  EXPECT_EQ(RenameInFolder(dir.path(), "a.htm", "A.HTM", GetParam()),
            "not renamed: a file named A.HTM already exists");
  EXPECT_EQ(NamesIn(dir.path()), (Names{"A.HTM", "a.htm"}));
  EXPECT_EQ(ReadFile(dir / "a.htm"), "lower");
  EXPECT_EQ(ReadFile(dir / "A.HTM"), "upper");
}

TEST_P(RenameInFolderTest, RenamesALinkItself) {
  WriteFile(dir / "target.txt", "target");
  // The target is relative and is resolved from the link's own folder, so a rename within that
  // folder leaves the link working.
  ASSERT_EQ(symlink("target.txt", (dir / "Link.htm").c_str()), 0);
  EXPECT_EQ(RenameInFolder(dir.path(), "Link.htm", "LINK.HTM", GetParam()), "");
  EXPECT_EQ(NamesIn(dir.path()), (Names{"LINK.HTM", "target.txt"}));
  EXPECT_EQ(std::filesystem::read_symlink(dir / "LINK.HTM").string(), "target.txt");
}

// Root is not held back by permission bits, so the system itself would let the rename through. The
// refusal has to come from a look at the folder's mode.
TEST_P(RenameInFolderTest, ReadOnlyFolderIsRefusedEvenForRoot) {
  WriteFile(dir / "sub/Page.htm", "page");
  ASSERT_EQ(chmod((dir / "sub").c_str(), 0555), 0);
  EXPECT_EQ(RenameInFolder(dir / "sub", "Page.htm", "page.htm", GetParam()),
            "not renamed: the folder is read-only");
  EXPECT_EQ(NamesIn(dir / "sub"), (Names{"Page.htm"}));
}

TEST_P(RenameInFolderTest, AMissingFileIsReportedWithTheSystemsText) {
  // The expected text is built with ErrorText, so the test does not depend on how the system words
  // ENOENT.
  EXPECT_EQ(RenameInFolder(dir.path(), "gone.htm", "GONE.HTM", GetParam()),
            "cannot rename to GONE.HTM: " + ErrorText(ENOENT));
}

// No folder x exists, so an attempt at the move would end in a system error. The message expected
// here means the name is judged before that.
TEST_P(RenameInFolderTest, ANameWithASeparatorIsNoFileName) {
  WriteFile(dir / "a.htm", "a");
  EXPECT_EQ(RenameInFolder(dir.path(), "a.htm", "x/a.htm", GetParam()),
            "not renamed: \"x/a.htm\" is not a file name");
  EXPECT_EQ(NamesIn(dir.path()), (Names{"a.htm"}));
}

// Two names of one file, as a case-insensitive file system shows a file under its new name:
// the rename goes through a temporary name, finds the name taken, and puts the file back.
TEST_P(RenameInFolderTest, TheSameFileUnderTheNewNameGoesThroughATemporaryNameAndLosesNothing) {
  WriteFile(dir / "a.htm", "one file");
  // A hard link gives both names the same inode, so comparing device and inode makes them look
  // like one file. Plain POSIX rename does nothing and reports success for such a pair, which is
  // why the expected refusal is worth pinning down.
  ASSERT_EQ(link((dir / "a.htm").c_str(), (dir / "A.HTM").c_str()), 0);
  EXPECT_EQ(RenameInFolder(dir.path(), "a.htm", "A.HTM", GetParam()),
            "not renamed: a file named A.HTM already exists");
  EXPECT_EQ(NamesIn(dir.path()), (Names{"A.HTM", "a.htm"}));
  EXPECT_EQ(ReadFile(dir / "a.htm"), "one file");
}

TEST_P(RenameInFolderTest, TwoStepRenameLeavesNoTemporaryName) {
  WriteFile(dir / "Old.htm", "old");
  EXPECT_EQ(RenameThroughTemporary(dir.path(), "Old.htm", "old.htm", GetParam()), "");
  EXPECT_EQ(NamesIn(dir.path()), (Names{"old.htm"}));
  EXPECT_EQ(ReadFile(dir / "old.htm"), "old");
}

// The file has already left its old name when the new one turns out to be taken. Without the step
// back, its contents would be left under the temporary name.
TEST_P(RenameInFolderTest, TwoStepRenameOntoATakenNamePutsTheFileBack) {
  WriteFile(dir / "Old.htm", "old");
  WriteFile(dir / "old.htm", "taken");
  EXPECT_EQ(RenameThroughTemporary(dir.path(), "Old.htm", "old.htm", GetParam()),
            "not renamed: a file named old.htm already exists");
  EXPECT_EQ(NamesIn(dir.path()), (Names{"Old.htm", "old.htm"}));
  EXPECT_EQ(ReadFile(dir / "Old.htm"), "old");
  EXPECT_EQ(ReadFile(dir / "old.htm"), "taken");
}

INSTANTIATE_TEST_SUITE_P(Rename, RenameInFolderTest,
                         ::testing::Values(MoveMethod::kAuto, MoveMethod::kLinkThenUnlink),
                         [](const auto& test_info) {
                           return std::string(test_info.param == MoveMethod::kAuto
                                                  ? "NoReplaceRename"
                                                  : "LinkThenUnlink");
                         });

TEST(MoveNoReplace, GivesEexistForATakenName) {
  TempDir dir;
  WriteFile(dir / "a", "a");
  WriteFile(dir / "b", "b");
  EXPECT_EQ(MoveNoReplace(dir / "a", dir / "b"), EEXIST);
  EXPECT_EQ(MoveNoReplace(dir / "a", dir / "b", MoveMethod::kLinkThenUnlink), EEXIST);
  EXPECT_EQ(ReadFile(dir / "b"), "b");
  // This also shows that the two refused moves left a in place: the link-then-unlink way must not
  // unlink the source after its link has failed.
  EXPECT_EQ(MoveNoReplace(dir / "a", dir / "c"), 0);
  EXPECT_EQ(NamesIn(dir.path()), (Names{"b", "c"}));
}

// The name needs both the .ts2- start and the .renaming end, and the start must be at the first
// character.
TEST(RenameTemporaryName, IsNeverTakenForALeftoverScratchFile) {
  EXPECT_TRUE(IsRenameTemporaryName(".ts2-a1b2c3.renaming"));
  EXPECT_FALSE(IsRenameTemporaryName(".ts2-a1b2c3"));
  EXPECT_FALSE(IsRenameTemporaryName("x.ts2-a1b2c3.renaming"));
  // The counting pass deletes scratch files; a file cut short in a two-step rename stays.
  EXPECT_FALSE(IsTemporaryName(".ts2-a1b2c3.renaming"));
}

}  // namespace
}  // namespace ts2
