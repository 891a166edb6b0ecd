/*
 * Checks upper, lower and proper casing of names twice: on bare strings from a table, and through
 * the whole job that renames a folder's files on disk. The job tests build a fresh five-file site
 * before each test, hand it to the job with one tool and one host, then compare the names and
 * contents on disk, and what the host recorded, with what is expected. The host keeps its captions
 * and problems from one run to the next within a test, so a test that runs the job again sees both
 * runs together unless it clears them.
 */
#include "rename/filename_case.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "process/process.h"
#include "support/test_support.h"

namespace ts2 {
namespace {

using testing::NamesIn;
using testing::ReadFile;
using testing::RecordingHost;
using testing::TempDir;
using testing::WriteFile;
using Names = std::vector<std::string>;

// The views point at string literals, which live as long as the program, so the test framework can
// copy rows without leaving a view dangling.
struct NameCase {
  const char* name;
  std::string_view old_name;
  std::string_view upper;
  std::string_view lower;
  std::string_view proper;
};
// The framework finds this overload through the namespace of its argument and prints the row's
// name in failure messages instead of the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }


// Only the ASCII letters change. The last row holds the neighbours of both letter ranges, @ and [
// around A to Z, ` and { around a to z, so a bound that is off by one alters a byte here. The
// bytes \xe9 and \xc9 are letters in Latin-1, yet they must come through unchanged in each column.
constexpr NameCase kNameCases[] = {
    {"IndexHtml", "index.html", "INDEX.HTML", "index.html", "Index.html"},
    {"PhotoJpg", "Photo.JPG", "PHOTO.JPG", "photo.jpg", "Photo.jpg"},
    {"OnlyTheFirstCharacterIsRaised", "MY PAGE.HTM", "MY PAGE.HTM", "my page.htm", "My page.htm"},
    {"DigitFirstStays", "2ND.HTM", "2ND.HTM", "2nd.htm", "2nd.htm"},
    {"AccentedBytesKeepTheirCase", "\xe9t\xc9.Htm", "\xe9T\xc9.HTM", "\xe9t\xc9.htm",
     "\xe9t\xc9.htm"},
    {"NoExtension", "readMe", "README", "readme", "Readme"},
    {"PunctuationFirst", "_Draft.TXT", "_DRAFT.TXT", "_draft.txt", "_draft.txt"},
    {"BytesNextToTheLetters", "@[`{Az", "@[`{AZ", "@[`{az", "@[`{az"},
};

class NameTable : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameTable, Upper) { EXPECT_EQ(UpperName(GetParam().old_name), GetParam().upper); }
TEST_P(NameTable, Lower) { EXPECT_EQ(LowerName(GetParam().old_name), GetParam().lower); }
// The extension is lowered with the rest: Photo.JPG gives Photo.jpg. A first character that is no
// letter is not skipped in search of one, so 2ND.HTM gives 2nd.htm and not 2Nd.htm.
TEST_P(NameTable, Proper) { EXPECT_EQ(ProperName(GetParam().old_name), GetParam().proper); }

// Row names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Rename, NameTable, ::testing::ValuesIn(kNameCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// Only the last slash counts, even when it is at index 0 as in /top.htm; the dot in my.folder has
// no influence.
TEST(LeafName, IsTheTextAfterTheLastSeparator) {
  EXPECT_EQ(LeafName("/site/news/Spring.HTM"), "Spring.HTM");
  EXPECT_EQ(LeafName("/site/a"), "a");
  EXPECT_EQ(LeafName("/top.htm"), "top.htm");
  EXPECT_EQ(LeafName("/site/my.folder/README"), "README");
}

// A site of pages, pictures and a subfolder whose own name has mixed case.
class FilenameCaseJob : public ::testing::Test {
 protected:
  // These five files are the 5 in the expected captions. A file added here changes those totals
  // and the lists in kJobCases.
  void SetUp() override {
    WriteFile(site / "index.html", "index");
    WriteFile(site / "Photo.JPG", "photo");
    WriteFile(site / "MY PAGE.HTM", "my page");
    WriteFile(site / "News/2ND.htm", "second");
    WriteFile(site / "News/Archive.Zip", "zip");
  }

  // The folder itself: index.html is renamed by the first run.
  void Run(Operation operation) { RunAllFilesJob(tool, host, site.path(), operation, true); }

  TempDir site;
  Tool tool;
  RecordingHost host;
};

// The expected names are in byte order, where capitals come before small letters: News stands
// ahead of index.html in the Lower row but after INDEX.HTML in the Upper row.
struct JobCase {
  const char* name;
  Operation operation;
  Names top;
  Names news;
};
void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

const JobCase kJobCases[] = {
    {"Upper", Operation::kUpperName, {"INDEX.HTML", "MY PAGE.HTM", "News", "PHOTO.JPG"},
     {"2ND.HTM", "ARCHIVE.ZIP"}},
    {"Lower", Operation::kLowerName, {"News", "index.html", "my page.htm", "photo.jpg"},
     {"2nd.htm", "archive.zip"}},
    {"Proper", Operation::kProperName, {"Index.html", "My page.htm", "News", "Photo.jpg"},
     {"2nd.htm", "Archive.zip"}},
};

class FilenameCaseJobTable : public FilenameCaseJob,
                             public ::testing::WithParamInterface<JobCase> {};

TEST_P(FilenameCaseJobTable, RenamesEveryFileButNoFolderAndASecondRunChangesNothing) {
  const JobCase& c = GetParam();
  Run(c.operation);
  EXPECT_EQ(NamesIn(site.path()), c.top);
  EXPECT_EQ(NamesIn(site / "News"), c.news);
  EXPECT_TRUE(host.problems.empty());
  // By now each file has its wanted name, so old and new name are equal. Taking that for a name
  // already in use would add problems here.
  Run(c.operation);
  EXPECT_EQ(NamesIn(site.path()), c.top);
  EXPECT_EQ(NamesIn(site / "News"), c.news);
  EXPECT_TRUE(host.problems.empty());
}

INSTANTIATE_TEST_SUITE_P(Rename, FilenameCaseJobTable, ::testing::ValuesIn(kJobCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST_F(FilenameCaseJob, ContentsMoveWithTheirNames) {
  Run(Operation::kUpperName);
  EXPECT_EQ(ReadFile(site / "INDEX.HTML"), "index");
  EXPECT_EQ(ReadFile(site / "News/ARCHIVE.ZIP"), "zip");
}

// Three passes of five captions and one bare title make 16. The counting pass knows no total yet;
// the two later ones show position and total.
TEST_F(FilenameCaseJob, CaptionsCountAllFilesThenShowEachRename) {
  Run(Operation::kLowerName);
  EXPECT_EQ(host.titles, (Names{
                             "Tessarine 2: Counting Files( 1 )",
                             "Tessarine 2: Counting Files( 2 )",
                             "Tessarine 2: Counting Files( 3 )",
                             "Tessarine 2: Counting Files( 4 )",
                             "Tessarine 2: Counting Files( 5 )",
                             "Tessarine 2: Reading Links ( 1 / 5 )",
                             "Tessarine 2: Reading Links ( 2 / 5 )",
                             "Tessarine 2: Reading Links ( 3 / 5 )",
                             "Tessarine 2: Reading Links ( 4 / 5 )",
                             "Tessarine 2: Reading Links ( 5 / 5 )",
                             "Tessarine 2: Lowercase Filenames ( 1 / 5 )",
                             "Tessarine 2: Lowercase Filenames ( 2 / 5 )",
                             "Tessarine 2: Lowercase Filenames ( 3 / 5 )",
                             "Tessarine 2: Lowercase Filenames ( 4 / 5 )",
                             "Tessarine 2: Lowercase Filenames ( 5 / 5 )",
                             "Tessarine 2",
                         }));
}

TEST_F(FilenameCaseJob, PrefixesOfTheThreeRenames) {
  const std::pair<Operation, std::string_view> prefixes[] = {
      {Operation::kUpperName, "Tessarine 2: Uppercase Filenames ( 1 / 5 )"},
      {Operation::kLowerName, "Tessarine 2: Lowercase Filenames ( 1 / 5 )"},
      {Operation::kProperName, "Tessarine 2: Propercase Filenames ( 1 / 5 )"},
  };
  for (const auto& [operation, first] : prefixes) {
    // Without this, index 10 would still point into the captions of the first run.
    host.titles.clear();
    Run(operation);
    // Five counting captions, then the five of the walk that reads the links.
    ASSERT_GT(host.titles.size(), 10u);
    EXPECT_EQ(host.titles[10], first) << static_cast<int>(operation);
  }
}

TEST_F(FilenameCaseJob, ANameThatAnotherFileHasIsRefusedAndNothingIsOverwritten) {
  // The two names differ only in case, so this test needs a file system that keeps them apart.
  WriteFile(site / "News/2nd.htm", "lower-case twin");
  Run(Operation::kUpperName);
  // 2ND.htm comes first in the listing and takes the name; its twin is refused.
  EXPECT_EQ(NamesIn(site / "News"), (Names{"2ND.HTM", "2nd.htm", "ARCHIVE.ZIP"}));
  EXPECT_EQ(ReadFile(site / "News/2ND.HTM"), "second");
  EXPECT_EQ(ReadFile(site / "News/2nd.htm"), "lower-case twin");
  ASSERT_EQ(host.problems.size(), 1u);
  EXPECT_EQ(host.problems[0].path, site / "News/2nd.htm");
  EXPECT_EQ(host.problems[0].what, "not renamed: a file named 2ND.HTM already exists");
}

TEST_F(FilenameCaseJob, ALinkIsRenamedItselfAndItsTargetIsLeftAlone) {
  TempDir outside;
  WriteFile(outside / "Data.Txt", "outside");
  const std::string target = outside / "Data.Txt";
  ASSERT_EQ(symlink(target.c_str(), (site / "Link.htm").c_str()), 0);
  Run(Operation::kLowerName);
  struct stat st {};
  // lstat describes the link itself; stat would follow it to the regular file and the S_ISLNK
  // check would fail.
  ASSERT_EQ(lstat((site / "link.htm").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(std::filesystem::read_symlink(site / "link.htm").string(), target);
  EXPECT_EQ(NamesIn(outside.path()), (Names{"Data.Txt"}));
  EXPECT_EQ(ReadFile(site / "link.htm"), "outside");
  EXPECT_TRUE(host.problems.empty());
}

TEST_F(FilenameCaseJob, AReadOnlyFolderIsReportedAndTheWalkGoesOn) {
  WriteFile(site / "Locked/Mixed.htm", "locked");
  WriteFile(site / "Locked/same.htm", "already lower");
  // A rename needs write permission on the folder, not on the file, so mode 0555 on Locked is
  // enough to block it.
  ASSERT_EQ(chmod((site / "Locked").c_str(), 0555), 0);
  Run(Operation::kLowerName);
  EXPECT_EQ(NamesIn(site / "Locked"), (Names{"Mixed.htm", "same.htm"}));
  EXPECT_EQ(NamesIn(site / "News"), (Names{"2nd.htm", "archive.zip"}));
  // One problem and not two: same.htm is lower case already and asks for no rename.
  ASSERT_EQ(host.problems.size(), 1u);
  EXPECT_EQ(host.problems[0].path, site / "Locked/Mixed.htm");
  EXPECT_EQ(host.problems[0].what, "not renamed: the folder is read-only");
}

TEST_F(FilenameCaseJob, HiddenFilesKeepTheirNames) {
  WriteFile(site / ".Hidden.HTM", "hidden");
  Run(Operation::kLowerName);
  EXPECT_EQ(ReadFile(site / ".Hidden.HTM"), "hidden");
}

TEST_F(FilenameCaseJob, AnEmptyFolderLabelDoesNothing) {
  // Neither a counting caption nor the closing bare title appears, so an empty path must stop the
  // job before it shows anything.
  RunAllFilesJob(tool, host, "", Operation::kUpperName, true);
  EXPECT_EQ(NamesIn(site.path()), (Names{"MY PAGE.HTM", "News", "Photo.JPG", "index.html"}));
  EXPECT_TRUE(host.titles.empty());
  EXPECT_TRUE(host.problems.empty());
}

}  // namespace
}  // namespace ts2
