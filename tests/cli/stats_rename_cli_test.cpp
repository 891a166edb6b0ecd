// The filename case commands and the statistics through the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace ts2 {
namespace {

using testing::CliRun;
using testing::NamesIn;
using testing::ReadFile;
using testing::RunCli;
using testing::TempDir;
using testing::WriteFile;
using Names = std::vector<std::string>;

// One GIF of 1 byte and one page of 7 bytes: 12.5 % and 87.5 % round to the even neighbours.
class StatsCli : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir / "site/index.html", "1234567");
    WriteFile(dir / "site/images/logo.gif", "G");
  }
  // GoogleTest builds a new fixture object for each test, so no test sees files another one left
  // here.
  TempDir dir;
};

// Columns are caption, files, bytes and percent of all bytes. "Total Images" and "Total
// Compressed" sum the rows above them, so those rows must not be added again: 1 image file + 1
// page = 2 files, 1 + 7 = 8 bytes. 1/8 is 12.5 and shows as 12, 7/8 is 87.5 and shows as 88, which
// still add up to 100.
constexpr const char* kGifAndPageRows =
    "JPEGs (.jpg/.jpeg):\t0\t0\t0\n"
    "GIFs (.gif):\t1\t1\t12\n"
    "PNGs (.png):\t0\t0\t0\n"
    "Total Images:\t1\t1\t12\n"
    "Zips (.zip):\t0\t0\t0\n"
    "Archives (.arc):\t0\t0\t0\n"
    "Total Compressed:\t0\t0\t0\n"
    "HTML (.html/.htm):\t1\t7\t88\n"
    "Other:\t0\t0\t0\n"
    "TOTAL FILES:\t2\t8\t100\n";

TEST_F(StatsCli, PrintsTheTenRowsTabSeparated) {
  // A page of the site, its folder, and the folder with a trailing slash must all select the same
  // two files.
  for (const std::string& site : {dir / "site/index.html", dir / "site", dir / "site/"}) {
    CliRun run = RunCli({"stats", site}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kGifAndPageRows) << site;
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(StatsCli, JsonIsOneArrayOfTheSameRows) {
  CliRun run = RunCli({"stats", "--json", "site"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  // This has to stop the test: on empty output find() gives npos and size() - 1 wraps round to the
  // same value, so the next check would pass.
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line ending in LF";
  // rfind with position 0 matches only at the very start. Key order is checked on the raw text
  // because nlohmann::json sorts the keys of an object when it parses, so the comparison below
  // can't see it.
  EXPECT_EQ(run.out.rfind("[{\"caption\":\"JPEGs (.jpg/.jpeg):\",\"files\":0,\"bytes\":0,\"percent\":0},", 0),
            0u)
      << "keys in the order caption, files, bytes, percent";
  const nlohmann::json rows = nlohmann::json::parse(run.out);
  const nlohmann::json want = nlohmann::json::parse(R"([
      {"caption": "JPEGs (.jpg/.jpeg):", "files": 0, "bytes": 0, "percent": 0},
      {"caption": "GIFs (.gif):", "files": 1, "bytes": 1, "percent": 12},
      {"caption": "PNGs (.png):", "files": 0, "bytes": 0, "percent": 0},
      {"caption": "Total Images:", "files": 1, "bytes": 1, "percent": 12},
      {"caption": "Zips (.zip):", "files": 0, "bytes": 0, "percent": 0},
      {"caption": "Archives (.arc):", "files": 0, "bytes": 0, "percent": 0},
      {"caption": "Total Compressed:", "files": 0, "bytes": 0, "percent": 0},
      {"caption": "HTML (.html/.htm):", "files": 1, "bytes": 7, "percent": 88},
      {"caption": "Other:", "files": 0, "bytes": 0, "percent": 0},
      {"caption": "TOTAL FILES:", "files": 2, "bytes": 8, "percent": 100}])");
  EXPECT_EQ(rows, want);
  for (const nlohmann::json& row : rows) {
    EXPECT_EQ(row.size(), 4u);
    // The comparison above would accept 12.0 for 12, since nlohmann::json compares numbers by
    // value. Only the type checks catch a fraction or exponent form.
    EXPECT_TRUE(row["files"].is_number_integer());
    EXPECT_TRUE(row["bytes"].is_number_integer());
    EXPECT_TRUE(row["percent"].is_number_integer());
  }
}

// Each file has 3 of 9 bytes, 33.3 %. Rounding each row alone would give 33 three times, 99 in
// all; the missing point is expected on the first row, so that the three add up to their total of
// 100.
TEST_F(StatsCli, ThreeEqualImagesShow34And33And33) {
  // The fixture's own site would bring two more files into the counts, so this one lives in a
  // separate directory.
  TempDir other;
  for (const char* name : {"a.jpg", "b.gif", "c.png"}) WriteFile(other / ("site/" + std::string(name)), "xyz");
  CliRun run = RunCli({"stats", other / "site"}, other.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "JPEGs (.jpg/.jpeg):\t1\t3\t34\n"
            "GIFs (.gif):\t1\t3\t33\n"
            "PNGs (.png):\t1\t3\t33\n"
            "Total Images:\t3\t9\t100\n"
            "Zips (.zip):\t0\t0\t0\n"
            "Archives (.arc):\t0\t0\t0\n"
            "Total Compressed:\t0\t0\t0\n"
            "HTML (.html/.htm):\t0\t0\t0\n"
            "Other:\t0\t0\t0\n"
            "TOTAL FILES:\t3\t9\t100\n");
}

// A missing site must not look like an empty one: no table of zeros on stdout, only the message,
// with status 1.
TEST_F(StatsCli, NoRowsForASiteThatIsNotThere) {
  CliRun run = RunCli({"stats", dir / "missing/index.html"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, dir / "missing/index.html" + ": no such page or folder\n");
  EXPECT_EQ(run.out, "");
}

// Status 2 sets a wrong command line apart from the status 1 of a site that can't be found.
TEST_F(StatsCli, WithoutSiteIsAUsageError) {
  CliRun run = RunCli({"stats"}, dir.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
}

// A site whose names need every one of the three commands.
class RenameCli : public ::testing::Test {
 protected:
  // index.html is already lower case and MY PAGE.HTM already upper case, so "lower" and "upper"
  // each have 3 of the 4 files to rename, while "proper" has all 4.
  void SetUp() override {
    WriteFile(dir / "site/index.html", "index");
    WriteFile(dir / "site/MY PAGE.HTM", "my page");
    WriteFile(dir / "site/Photos/Photo.JPG", "photo");
    WriteFile(dir / "site/Photos/2ND.htm", "second");
  }
  TempDir dir;
};

struct RenameCase {
  const char* name;
  const char* command;
  // Names here are in byte order, capitals before small letters, so "Photos" comes before
  // "index.html". The folder keeps its name under each command.
  Names top;
  Names photos;
  const char* summary;  // the job's line, of the first run
};
// GoogleTest finds this through the argument's namespace, so it must stay beside the struct;
// failures then show the case name instead of raw bytes.
void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.name; }

const RenameCase kRenameCases[] = {
    {"Upper", "upper", {"INDEX.HTML", "MY PAGE.HTM", "Photos"}, {"2ND.HTM", "PHOTO.JPG"},
     "UPPER case names: 3 of 4 files renamed"},
    {"Lower", "lower", {"Photos", "index.html", "my page.htm"}, {"2nd.htm", "photo.jpg"},
     "lower case names: 3 of 4 files renamed"},
    {"Proper", "proper", {"Index.html", "My page.htm", "Photos"}, {"2nd.htm", "Photo.jpg"},
     "Proper case names: 4 of 4 files renamed"},
};

// RenameCli already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RenameCliTable : public RenameCli, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RenameCliTable, RenamesSaysSoAndTheSecondRunChangesNothing) {
  const RenameCase& c = GetParam();
  // The part before the colon, such as "UPPER case names", is reused for the line of the second
  // run.
  const std::string names = std::string(c.summary).substr(0, std::string(c.summary).find(':'));
  const std::string lines[] = {
      "tessarine2-cli: " + std::string(c.summary) +
          "\ntessarine2-cli: no problems; undo with: tessarine2-cli undo site\n",
      "tessarine2-cli: " + names +
          ": 0 of 4 files renamed\ntessarine2-cli: no problems; nothing to undo\n"};
  // After the first run the names are as wanted, so the second must report 0 of 4 files and offer
  // no undo.
  for (int run_number = 1; run_number <= 2; ++run_number) {
    CliRun run = RunCli({c.command, "site"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, lines[run_number - 1]);
    EXPECT_EQ(NamesIn(dir / "site"), c.top) << "run " << run_number;
    EXPECT_EQ(NamesIn(dir / "site/Photos"), c.photos) << "run " << run_number;
  }
}

INSTANTIATE_TEST_SUITE_P(Cli, RenameCliTable, ::testing::ValuesIn(kRenameCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// 2ND.htm and 2nd.htm both become 2ND.HTM. The first gets the name and the second stays as it was.
// With -q only the problem line is left on stderr, so the whole text can be compared.
TEST_F(RenameCli, ACaseClashIsReportedAndLosesNoFile) {
  WriteFile(dir / "site/Photos/2nd.htm", "twin");
  CliRun run = RunCli({"-q", "upper", dir / "site/index.html"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            dir / "site/Photos/2nd.htm" + ": not renamed: a file named 2ND.HTM already exists\n");
  EXPECT_EQ(NamesIn(dir / "site/Photos"), (Names{"2ND.HTM", "2nd.htm", "PHOTO.JPG"}));
  // The contents show which file is which: the names alone would also fit a swap of the two.
  EXPECT_EQ(ReadFile(dir / "site/Photos/2ND.HTM"), "second");
  EXPECT_EQ(ReadFile(dir / "site/Photos/2nd.htm"), "twin");
}

TEST_F(RenameCli, ARefusedRenameDoesNotStopTheUndoOfTheOthers) {
  const char* saved = std::getenv("XDG_STATE_HOME");
  // The value is copied before setenv, which may make the pointer from getenv invalid. Afterwards
  // the pointer only tells an unset variable from an empty one.
  const std::string saved_state = saved != nullptr ? saved : "";
  setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
  WriteFile(dir / "site/Photos/2nd.htm", "twin");
  // Taken after the twin is written, so undo has to bring back both clashing names.
  const Names top = NamesIn(dir / "site");
  const Names photos = NamesIn(dir / "site/Photos");
  EXPECT_EQ(RunCli({"upper", "site"}, dir.path()).status, 1);
  CliRun undo = RunCli({"undo", "site"}, dir.path());
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(NamesIn(dir / "site"), top);
  EXPECT_EQ(NamesIn(dir / "site/Photos"), photos);
  EXPECT_EQ(ReadFile(dir / "site/Photos/2nd.htm"), "twin");
  // The checks above are EXPECTs, which let the test go on after a failure; an ASSERT there would
  // return early and leave the changed variable to later tests in this process.
  if (saved != nullptr) {
    setenv("XDG_STATE_HOME", saved_state.c_str(), 1);
  } else {
    unsetenv("XDG_STATE_HOME");
  }
}

TEST_F(RenameCli, AReadOnlyFolderIsReportedAndTheRestIsRenamed) {
  // Renaming an entry needs write permission on its folder, not on the file. Both files in Photos
  // are therefore refused, and of the two outside it only MY PAGE.HTM needs a new name: 1 of 4
  // renamed, 2 problems.
  ASSERT_EQ(chmod((dir / "site/Photos").c_str(), 0555), 0);
  CliRun run = RunCli({"lower", "site"}, dir.path());
  EXPECT_EQ(run.status, 1);
  const std::string refused = ": not renamed: the folder is read-only\n";
  EXPECT_EQ(run.err, dir / "site/Photos/2ND.htm" + refused + dir / "site/Photos/Photo.JPG" +
                         refused + "tessarine2-cli: lower case names: 1 of 4 files renamed\n" +
                         "tessarine2-cli: 2 problems; undo with: tessarine2-cli undo site\n");
  EXPECT_EQ(NamesIn(dir / "site"), (Names{"Photos", "index.html", "my page.htm"}));
  EXPECT_EQ(NamesIn(dir / "site/Photos"), (Names{"2ND.htm", "Photo.JPG"}));
}

}  // namespace
}  // namespace ts2
