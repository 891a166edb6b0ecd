// A dry run through the command line: its output is what GNU diff says a real run of the same
// command changes, and the site, its journals and the working folder stay as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace ts2 {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using testing::ReadFile;
using testing::RunCli;
using testing::TempDir;
using testing::WriteFile;

using Args = std::vector<std::string>;

// A small site with what diff shows in its own ways: CR LF, LF and lone CR breaks, a page
// without a final break, bytes that are not UTF-8, changes near and far apart in one page, a
// page no job changes, a file that is no page; and something for every job to do.
void MakeSite(const std::string& site) {
  WriteFile(site + "/a.htm",
            "<html><body>\r\n<img src=\"pic.gif\">\r\n<p>Widgets and <b>bold</b>\r\n"
            "<!-- FileSize:b.htm -->?<!-- /FileSize -->\r\n"
            "<!-- FileUpdate:sub --><!-- /FileUpdate -->\r\n"
            "<a name=\"top\">Top</a>\r\n</body></html>\r\n");
  std::string long_page;
  for (int i = 1; i <= 24; ++i) {
    long_page += i == 2 || i == 5 || i == 20 ? "Widgets line\n" : "plain line " +
                                                                      std::to_string(i) + "\n";
  }
  WriteFile(site + "/b.htm", long_page + "<!-- FileUpdate:a.htm -->?<!-- /FileUpdate -->");
  // Diff breaks lines at LF only, so this whole page is one line to it, although its CRs make
  // three lines of it. The byte E9 is not valid UTF-8 before a space and has to come through
  // unchanged.
  WriteFile(site + "/c.txt", "caf\xe9 Widgets\rsecond\r<IMG SRC=x.gif>\r");
  // The length is given because of the zero byte: without it the string would end after GIF89a.
  // The file holds the word Widgets too, so a job that touched files other than pages would show
  // up in the diff.
  WriteFile(site + "/pic.gif", std::string("GIF89a\0\x01Widgets", 15));
  WriteFile(site + "/sub/d.html",
            "<HEAD><META NAME=\"keywords\" CONTENT=\"alpha, beta\"></HEAD>\n"
            "<!-- Index -->Entry<!-- /Index --> Widgets\n"
            "<!-- FileUpdate:d.html -->?<!-- /FileUpdate -->\n");
  WriteFile(site + "/sub/e.htm", "nothing for any job here\n");
  WriteFile(site + "/sub/deeper/f.html", "<P>Widgets</P>");
}

// What stands in a folder: each entry's path, kind, bytes, mode and modification time.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  // Keys are paths relative to the folder, in sorted order. A folder that does not exist gives the
  // same empty map as one with nothing in it.
  std::map<std::string, std::string> entries;
  if (!fs::exists(folder)) return entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    struct stat st {};
    // lstat describes a symbolic link itself and not its target. With the time down to the
    // nanosecond, a file rewritten with the same bytes still shows as changed, and so does a
    // folder in which an entry was made or removed.
    lstat(entry.path().c_str(), &st);
    std::string state = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) +
                        "." + std::to_string(st.st_mtim.tv_nsec);
    if (entry.is_regular_file()) state += " " + ReadFile(entry.path().string());
    entries[fs::relative(entry.path(), folder).string()] = state;
  }
  return entries;
}

// Gives what the command writes to standard output, and an empty string if it cannot be started.
// The exit status is not passed on: diff ends with 1 when it finds differences, which is the
// expected case here.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(("LC_ALL=C " + command).c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// `diff -ruN before after` run in folder, with diff's own lines put in the preview's form:
// no "diff -ruN" lines, headers "--- a/PATH" and "+++ b/PATH" without times, and a file that
// only after holds as "--- /dev/null".
std::string GnuDiff(const std::string& folder) {
  // The -N option treats a file missing on one side as empty, so a page made by the real run
  // appears with all its lines.
  std::string raw = Shell("cd '" + folder + "' && diff -ruN before after");
  std::string out;
  std::size_t at = 0;
  while (at < raw.size()) {
    std::size_t end = raw.find('\n', at);
    // The end is moved past the break so that the line keeps it. A last line without a break takes
    // the rest of the text.
    end = end == std::string::npos ? raw.size() : end + 1;
    std::string line = raw.substr(at, end - at);
    at = end;
    if (line.starts_with("diff -ruN ")) continue;
    for (const auto& [from, to] : {std::pair{"--- before/", "--- a/"},
                                   std::pair{"+++ after/", "+++ b/"}}) {
      if (!line.starts_with(from)) continue;
      std::string path = line.substr(std::string(from).size());
      // Diff puts a tab and the file's time after the path, and the preview has no times.
      path = path.substr(0, path.find('\t'));
      line = std::string(to) + path + "\n";
      // Under -N diff names a file under before/ even when it is not there, so only the folder can
      // tell a new page from a changed one.
      if (std::string(from) == "--- before/" && !fs::exists(folder + "/before/" + path)) {
        line = "--- /dev/null\n";
      }
    }
    out += line;
  }
  return out;
}

// Global --set options first, then the command, the site and its options.
Args CommandLine(const Args& options, const std::string& command, const std::string& site,
                 const Args& extra) {
  // For example, the options --set TagCase=Upper --tag-case with the command process and the extra
  // --dry-run give --set TagCase=Upper process SITE --tag-case --dry-run.
  Args global;
  Args rest = {command, site};
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (options[i] == "--set" && i + 1 < options.size()) {
      global.push_back(options[i]);
      // The index moves on to take the value together with its --set; otherwise the value would
      // come round again as an option of the command.
      global.push_back(options[++i]);
    } else {
      rest.push_back(options[i]);
    }
  }
  rest.insert(rest.end(), extra.begin(), extra.end());
  global.insert(global.end(), rest.begin(), rest.end());
  return global;
}

// The name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits and underscores only.
struct JobCase {
  const char* name;
  Args options;
};
// GoogleTest finds this overload through the type's namespace and prints the name of the case
// where it would otherwise print the raw bytes of the struct.
void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

// A case has to change something on the site of MakeSite, since the comparison with the real run
// fails when the expected diff is empty. A new job may therefore need new text in one of the
// pages.
const JobCase kJobCases[] = {
    {"FindReplace", {"--replace", "Widgets", "--with", "Gadgets"}},
    {"FindReplaceWildcard",
     {"--set", "AllowWilds=1", "--replace", "<b>*</b>", "--with", "<i>x</i>"}},
    {"FindReplaceDeletes", {"--replace", "Widgets", "--with", "", "--yes"}},
    {"TagCase", {"--set", "TagCase=Upper", "--tag-case"}},
    {"TagCaseLower", {"--set", "TagCase=Lower", "--tag-case"}},
    {"AltText", {"--alt-text"}},
    {"NewLinesLf", {"--set", "NuLine=1", "--new-lines"}},
    {"NewLinesCr", {"--set", "NuLine=2", "--new-lines"}},
    {"Stamps", {"--stamps"}},
    {"ValidationPage", {"--set", "FilNam=checks", "--validation"}},
    {"FileListAndIndex",
     {"--set", "FilFil=files", "--set", "IdxFil=idx", "--set", "IdxAnc=1", "--set", "IdxIdx=1",
      "--set", "IdxMet=1", "--index"}},
    {"AllJobsAtOnce",
     {"--set", "TagCase=Upper", "--set", "NuLine=1", "--set", "FilNam=checks", "--set",
      "FilFil=files", "--set", "IdxFil=idx", "--set", "IdxAnc=1", "--set", "IdxIdx=1", "--set",
      "IdxMet=1", "--replace", "Widgets", "--with", "Gadgets", "--tag-case", "--alt-text",
      "--new-lines", "--stamps", "--validation", "--index"}},
};

class DryRun : public ::testing::TestWithParam<JobCase> {};

TEST_P(DryRun, ShowsWhatTheRealRunChangesAndChangesNothing) {
  const JobCase& c = GetParam();
  TempDir dir;
  MakeSite(dir / "before");
  // Three copies are needed: one for the preview, one for the real run, and the untouched one,
  // which diff compares with the result. The names before and after are fixed by GnuDiff.
  fs::copy(dir / "before", dir / "preview", fs::copy_options::recursive);
  fs::copy(dir / "before", dir / "after", fs::copy_options::recursive);
  fs::create_directory(dir / "work");
  const auto untouched = Snapshot(dir / "preview");

  // The preview has to come first. The check that the work folder is still empty would mean
  // nothing after the real run, which uses the same folder.
  CliRun preview = RunCli(CommandLine(c.options, "process", dir / "preview", {"--dry-run"}),
                          dir / "work");
  EXPECT_EQ(preview.status, 0) << preview.err;
  EXPECT_EQ(Snapshot(dir / "preview"), untouched) << "the preview changed the site";
  EXPECT_TRUE(Snapshot(dir / "work").empty()) << "the preview left a journal, lock or choices";

  CliRun real = RunCli(CommandLine(c.options, "process", dir / "after", {}), dir / "work");
  // The test stops here if the real run fails, because a diff of a half-changed site would be no
  // measure for the preview.
  ASSERT_EQ(real.status, 0) << real.err;
  const std::string expected = GnuDiff(dir.path());
  // Without this, a job that does nothing would pass by comparing two empty texts.
  ASSERT_FALSE(expected.empty()) << "the job changes nothing on the site";
  EXPECT_EQ(preview.out, expected);
}

TEST_P(DryRun, StatCountsAsDiffstat) {
  const JobCase& c = GetParam();
  // The shell prints the path of the program if it has one, so no output means that there is
  // nothing to compare with.
  if (Shell("command -v diffstat").empty()) GTEST_SKIP() << "diffstat is not installed";
  TempDir dir;
  MakeSite(dir / "site");
  fs::create_directory(dir / "work");
  // Both runs use the same site, which works because a dry run leaves it as it was. The first
  // gives the diff that diffstat counts, the second the program's own count.
  CliRun diff = RunCli(CommandLine(c.options, "process", dir / "site", {"-n"}), dir / "work");
  CliRun stat =
      RunCli(CommandLine(c.options, "process", dir / "site", {"-n", "--stat"}), dir / "work");
  ASSERT_EQ(stat.status, 0) << stat.err;
  // The file lies beside the site and not in it, so it is no part of what is previewed. The option
  // -p1 takes the a/ and b/ off the paths.
  WriteFile(dir / "preview.diff", diff.out);
  EXPECT_EQ(stat.out, Shell("diffstat -p1 < '" + dir / "preview.diff" + "'"));
}

INSTANTIATE_TEST_SUITE_P(EveryJob, DryRun, ::testing::ValuesIn(kJobCases),
                         [](const ::testing::TestParamInfo<JobCase>& param) {
                           return std::string(param.param.name);
                         });

struct RenameCase {
  const char* name;
  const char* command;
  std::vector<std::string> files;  // the site's files before
  std::string out;                 // the preview
  // Stays 0 unless a rename is refused; such a case sets 1, for the preview and the real run
  // alike.
  int status = 0;
};
void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.name; }

// The expected renames stand in byte order of the old paths, capitals before small letters, so
// Sub/B.Txt comes before a.htm. A name that already has the wanted case, such as D.HTM, is not
// listed, and the folder name Sub keeps its case.
const RenameCase kRenameCases[] = {
    {"Upper",
     "upper",
     {"a.htm", "Sub/B.Txt", "c.GIF", "D.HTM"},
     "diff --git a/Sub/B.Txt b/Sub/B.TXT\nsimilarity index 100%\n"
     "rename from Sub/B.Txt\nrename to Sub/B.TXT\n"
     "diff --git a/a.htm b/A.HTM\nsimilarity index 100%\nrename from a.htm\nrename to A.HTM\n"
     "diff --git a/c.GIF b/C.GIF\nsimilarity index 100%\nrename from c.GIF\nrename to C.GIF\n"},
    {"Proper",
     "proper",
     {"a.htm", "BIG.HTM"},
     "diff --git a/BIG.HTM b/Big.htm\nsimilarity index 100%\n"
     "rename from BIG.HTM\nrename to Big.htm\n"
     "diff --git a/a.htm b/A.htm\nsimilarity index 100%\nrename from a.htm\nrename to A.htm\n"},
    // The second name would be the first one's new name: refused, as the real run refuses it.
    {"NameTakenByAnEarlierRename",
     "lower",
     {"A.htm", "B.htm", "b.HTM"},
     "diff --git a/A.htm b/a.htm\nsimilarity index 100%\nrename from A.htm\nrename to a.htm\n"
     "diff --git a/B.htm b/b.htm\nsimilarity index 100%\nrename from B.htm\nrename to b.htm\n",
     1},
};

class DryRunRenames : public ::testing::TestWithParam<RenameCase> {};

TEST_P(DryRunRenames, ListsTheRealRunsRenamesAndRenamesNothing) {
  const RenameCase& c = GetParam();
  TempDir dir;
  for (const std::string& file : c.files) {
    // Each file holds its own old name, so the files differ in content as well as in name.
    WriteFile(dir / ("preview/" + file), file);
    WriteFile(dir / ("after/" + file), file);
  }
  fs::create_directory(dir / "work");
  const auto untouched = Snapshot(dir / "preview");
  CliRun preview = RunCli({c.command, dir / "preview", "--dry-run"}, dir / "work");
  // A refused rename gives exit status 1, but the renames that can be done are still listed.
  EXPECT_EQ(preview.status, c.status) << preview.err;
  EXPECT_EQ(preview.out, c.out);
  EXPECT_EQ(Snapshot(dir / "preview"), untouched);
  EXPECT_TRUE(Snapshot(dir / "work").empty());

  // The real run ends with every name the preview gave, and none it took away.
  CliRun real = RunCli({c.command, dir / "after"}, dir / "work");
  EXPECT_EQ(real.status, c.status) << real.err;
  const std::string out = c.out;
  // The new names are read from the expected text. The words "rename to " have ten characters, so
  // the path starts at at + 10 and runs to the break. The old name is not looked for here.
  for (std::size_t at = out.find("rename to "); at != std::string::npos;
       at = out.find("rename to ", at + 1)) {
    const std::size_t end = out.find('\n', at);
    EXPECT_TRUE(fs::exists(dir / ("after/" + out.substr(at + 10, end - at - 10))));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCase, DryRunRenames, ::testing::ValuesIn(kRenameCases),
                         [](const ::testing::TestParamInfo<RenameCase>& param) {
                           return std::string(param.param.name);
                         });

// What the preview cannot do is named, and the exit status says so.
TEST(DryRunProblems, ARefusedListPageNameAndAReadOnlyPageExitOne) {
  TempDir dir;
  WriteFile(dir / "site/a.htm", "Widgets\n");
  WriteFile(dir / "site/ro.htm", "Widgets\n");
  // The page has a match like a.htm, so its mode is the only reason for it to be missing from the
  // diff.
  chmod((dir / "site/ro.htm").c_str(), 0444);
  fs::create_directory(dir / "work");
  // One run meets two problems of different kinds: a list page name with a path separator in it,
  // and a page that is read-only. Neither may stop the preview of a.htm.
  CliRun run = RunCli({"--set", "FilNam=../out", "process", dir / "site", "--replace", "Widgets",
                       "--with", "Gadgets", "--validation", "-n"},
                      dir / "work");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("ro.htm: read-only; not rewritten"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("path separator"), std::string::npos) << run.err;
  // The whole output is compared, so neither the read-only page nor a list page may appear in it.
  EXPECT_EQ(run.out, "--- a/a.htm\n+++ b/a.htm\n@@ -1 +1 @@\n-Widgets\n+Gadgets\n");
}

TEST(DryRunProblems, StatWithoutDryRunIsAUsageError) {
  TempDir dir;
  WriteFile(dir / "site/a.htm", "Widgets\n");
  CliRun run = RunCli({"process", dir / "site", "--replace", "Widgets", "--with", "G", "--stat"},
                      dir.path());
  // Status 2 stands for a wrong command line, apart from the 1 for problems met in a run. The page
  // must be unchanged, which shows that the options are refused before the replacement is made.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(ReadFile(dir / "site/a.htm"), "Widgets\n");
}

}  // namespace
}  // namespace ts2
