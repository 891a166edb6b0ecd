// The lines a command that changes a site ends with, on stderr: one per job, then the
// problems and how to undo it; -q prints none of them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/command_summary.h"
#include "support/test_support.h"

namespace ts2 {
namespace {

using testing::CliRun;
using testing::ReadFile;
using testing::RunCli;
using testing::TempDir;
using testing::WriteFile;

using Args = std::vector<std::string>;
using Files = std::vector<std::pair<std::string, std::string>>;

// The closing line repeats the site as it was typed, not its full path, so these constants fit
// only runs that were given "site".
constexpr const char* kUndo = "tessarine2-cli: no problems; undo with: tessarine2-cli undo site\n";
constexpr const char* kNothing = "tessarine2-cli: no problems; nothing to undo\n";

struct SummaryCase {
  // Used as the test's name suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  Files files;       // the site's pages, below "site"
  Args args;         // the whole command line; the site is "site", from the folder above it
  // Compared after the temporary directory's path has been cut out, so a problem line starts with
  // "site/".
  std::string err;   // all that stderr shows
  // This and the next member come last and have defaults, so rows for a run without problems can
  // leave them out.
  int status = 0;
  const char* read_only = nullptr;  // a page made read-only before the run
};
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

// Lines({"a", "b"}) gives "tessarine2-cli: a\ntessarine2-cli: b\n". Problem lines about a page
// carry no such prefix, so the rows write them out by hand.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += "tessarine2-cli: " + line + "\n";
  return text;
}

// Two pages in Latin-1 and one in UTF-8, each with "café" in its own encoding.
const Files kMixed = {{"a.htm", "un caf\xe9\r\n"}, {"b.htm", "caf\xe9 noir\r\n"},
                      {"c.htm", "un caf\xc3\xa9\r\n"}};

// Counts follow from the files: in the first row a.htm has 2 matches and c.txt 1, giving 3 matches
// on 2 of 3 pages. Tag case leaves c.txt out and finds b.html already upper, so 1 of 2. In the
// encoding rows é is the byte E9 in Latin-1 and C3 A9 in UTF-8; on kMixed the UTF-8 text changes
// c.htm and only reports the other 2. Jobs print in their own order, not that of the options. A
// read-only page still counts as a page, but its match does not count.
const SummaryCase kCases[] = {
    {"FindAndReplaceCountsPagesAndMatches",
     {{"a.htm", "old and old\r\n"}, {"b.htm", "new\r\n"}, {"c.txt", "old\r\n"}},
     {"process", "site", "--replace", "old", "--with", "new"},
     Lines({"find and replace: 2 of 3 pages changed, 3 matches"}) + kUndo},
    {"OneMatchOnOnePage",
     {{"a.htm", "old\r\n"}},
     {"process", "site", "--replace", "old", "--with", "new"},
     Lines({"find and replace: 1 of 1 page changed, 1 match"}) + kUndo},
    {"NothingMatchedSaysSoAndExitsZero",
     {{"a.htm", "abc\r\n"}, {"b.htm", "def\r\n"}},
     {"process", "site", "--replace", "zzz", "--with", "y"},
     Lines({"find and replace: no match in 2 pages"}) + kNothing},
    {"MatchesOfTheSameTextLeaveThePagesAsTheyWere",
     {{"a.htm", "abc\r\n"}},
     {"process", "site", "--replace", "b", "--with", "b"},
     Lines({"find and replace: 0 of 1 page changed, 1 match"}) + kNothing},
    {"TypedInUtf8OnLatin1Pages",
     {{"a.htm", "un caf\xe9\r\n"}, {"b.htm", "caf\xe9 noir\r\n"}, {"c.htm", "th\xe9\r\n"}},
     {"process", "site", "--replace", "caf\xc3\xa9", "--with", "bar"},
     Lines({"find and replace: no match in 3 pages; the pages look Latin-1: \"caf\xc3\xa9\", "
            "typed as UTF-8, matches 2 pages as Latin-1"}) +
         kNothing},
    {"TypedInLatin1OnUtf8Pages",
     {{"a.htm", "un caf\xc3\xa9\r\n"}, {"b.htm", "the\r\n"}},
     {"process", "site", "--replace", "caf\xe9", "--with", "bar"},
     Lines({"find and replace: no match in 2 pages; the pages look UTF-8: \"caf\xc3\xa9\", "
            "typed as Latin-1, matches 1 page as UTF-8"}) +
         kNothing},
    {"SomeMatchedAndOthersHoldTheOtherEncoding",
     kMixed,
     {"process", "site", "--replace", "caf\xc3\xa9", "--with", "bar"},
     Lines({"find and replace: 1 of 3 pages changed, 1 match; \"caf\xc3\xa9\" as Latin-1 is in "
            "2 more pages, not changed"}) +
         kUndo},
    {"AsciiFindTextGivesNoEncodingHint",
     kMixed,
     {"process", "site", "--replace", "tea", "--with", "bar"},
     Lines({"find and replace: no match in 3 pages"}) + kNothing},
    {"TheOtherEncodingMatchesCaseInsensitivelyToo",
     {{"a.htm", "CAF\xe9\r\n"}},
     {"--set", "CaseSens=0", "process", "site", "--replace", "caf\xc3\xa9", "--with", "bar"},
     Lines({"find and replace: no match in 1 page; the pages look Latin-1: \"caf\xc3\xa9\", "
            "typed as UTF-8, matches 1 page as Latin-1"}) +
         kNothing},
    {"TagCaseCountsMarkupPagesOnly",
     {{"a.htm", "<b>x</b>\r\n"}, {"b.html", "<B>y</B>\r\n"}, {"c.txt", "<b>\r\n"}},
     {"--set", "TagCase=Upper", "process", "site", "--tag-case"},
     Lines({"tag case: 1 of 2 pages changed"}) + kUndo},
    {"AltText",
     {{"a.htm", "<img src=a.gif>\r\n"}, {"b.htm", "<img src=b.gif alt=\"b\">\r\n"}},
     {"process", "site", "--alt-text"},
     Lines({"ALT text: 1 of 2 pages changed"}) + kUndo},
    {"LineBreaks",
     {{"a.htm", "a\nb\r\n"}, {"b.htm", "a\r\nb\r\n"}},
     {"--set", "NuLine=2", "process", "site", "--new-lines"},
     Lines({"line breaks: 1 of 2 pages changed"}) + kUndo},
    {"StampsCountEachPageOnceOverTheirThreeWalks",
     {{"a.htm", "<!-- FileSize:ThisFile --><!-- /FileSize --> "
                "<!-- FileUpdate:ThisFile --><!-- /FileUpdate -->\r\n"},
      {"b.htm", "none\r\n"}},
     {"process", "site", "--stamps"},
     Lines({"stamps: 1 of 2 pages changed"}) + kUndo},
    {"ListPagesNameTheirFile",
     {{"a.htm", "<a name=\"x\">Ex</a>\r\n"}},
     {"--set", "IdxAnc=1", "process", "site", "--validation", "--index"},
     Lines({"validation page: vld.html lists 2 pages", "file list: fls.html lists 3 pages",
            "index page: idx.html holds 1 entry"}) +
         kUndo},
    {"JobsInTheirOrder",
     {{"a.htm", "<b>old</b>\r\n"}},
     {"--set", "TagCase=Upper", "process", "site", "--tag-case", "--replace", "old", "--with",
      "new"},
     Lines({"find and replace: 1 of 1 page changed, 1 match", "tag case: 1 of 1 page changed"}) +
         kUndo},
    {"Rename",
     {{"a.htm", "a\r\n"}, {"B.htm", "b\r\n"}},
     {"upper", "site"},
     Lines({"UPPER case names: 2 of 2 files renamed"}) + kUndo},
    {"AProblemIsCountedAndExitsOne",
     {{"a.htm", "old\r\n"}, {"b.htm", "old\r\n"}},
     {"process", "site", "--replace", "old", "--with", "new"},
     "site/a.htm: read-only; not rewritten\n" +
         Lines({"find and replace: 1 of 2 pages changed, 1 match",
                "1 problem; undo with: tessarine2-cli undo site"}),
     1, "a.htm"},
    {"QuietPrintsNothing",
     {{"a.htm", "old\r\n"}},
     {"-q", "process", "site", "--replace", "old", "--with", "new"},
     ""},
    {"QuietStillPrintsProblems",
     {{"a.htm", "old\r\n"}},
     {"-q", "process", "site", "--replace", "old", "--with", "new"},
     "site/a.htm: read-only; not rewritten\n", 1, "a.htm"},
};

// The table runs as "Cli/SummaryCli", so the plain TESTs below can share the name without a clash.
class SummaryCli : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryCli, PrintsTheLinesOfEveryJobThenTheProblemsAndTheUndo) {
  const SummaryCase& c = GetParam();
  TempDir dir;
  for (const auto& [name, bytes] : c.files) WriteFile(dir / ("site/" + name), bytes);
  // Done after the loop, since the page has to be written before it loses its write permission.
  if (c.read_only != nullptr) {
    ASSERT_EQ(chmod((dir / ("site/" + std::string(c.read_only))).c_str(), 0444), 0);
  }
  CliRun run = RunCli(c.args, dir.path());
  EXPECT_EQ(run.status, c.status) << run.err;
  // Summary and problems belong on stderr alone, which keeps stdout free for data.
  EXPECT_EQ(run.out, "");
  // Problems name the page by its full path.
  std::string err = run.err;
  // The directory is different on each run, so each occurrence of its path is cut with the slash
  // after it: "<dir>/site/a.htm: read-only" becomes "site/a.htm: read-only". Each pass shortens
  // the text, so the loop ends.
  for (std::size_t at; (at = err.find(dir.path() + "/")) != std::string::npos;) {
    err.erase(at, dir.path().size() + 1);
  }
  EXPECT_EQ(err, c.err);
}

// The generator turns a row's name into the test name, so a failing row can be picked out with a
// filter.
INSTANTIATE_TEST_SUITE_P(Cli, SummaryCli, ::testing::ValuesIn(kCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// The blank in the folder name makes the printed undo command need quotes, which the table's plain
// "site" never does.
TEST(SummaryCli, TheUndoItNamesTakesTheCommandBack) {
  TempDir dir;
  WriteFile(dir / "my site/a.htm", "old\r\n");
  CliRun run = RunCli({"process", "my site", "--replace", "old", "--with", "new"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string undo = "undo with: tessarine2-cli undo 'my site'\n";
  // Without this stop a shorter text would make the subtraction below wrap round, and substr would
  // throw instead of failing with a message.
  ASSERT_GE(run.err.size(), undo.size());
  // Only the end is compared here; the counts before it are covered by the table.
  EXPECT_EQ(run.err.substr(run.err.size() - undo.size()), undo) << run.err;
  EXPECT_EQ(RunCli({"undo", "my site"}, dir.path()).status, 0);
  // The undo must give back the old bytes, line end included, and not merely report success.
  EXPECT_EQ(ReadFile(dir / "my site/a.htm"), "old\r\n");
}

// The message is the whole of stderr: a site that was not found gets neither a job line nor a
// closing line that would speak of undo. The site is typed as "gone" but reported by its full
// path.
TEST(SummaryCli, ACommandThatDidNotRunEndsWithNoSummary) {
  TempDir dir;
  CliRun run = RunCli({"process", "gone", "--replace", "a", "--with", "b"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, dir / "gone" + ": no such page or folder\n");
}

struct QuoteCase {
  const char* name;
  std::string word;
  // The exact text to print, quotes included where the word needs them.
  std::string want;
};
void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name; }

// Single quotes keep the shell from expanding $ and ~ and from splitting at blanks. A single quote
// can't stand inside them, so it's becomes 'it', then \', then 's'. An empty word needs '' or the
// shell would drop it. The bytes of a UTF-8 name need no quotes.
const QuoteCase kQuoteCases[] = {
    {"PlainPathAsTyped", "site/index.htm", "site/index.htm"},
    {"AbsolutePathAsTyped", "/home/me/www", "/home/me/www"},
    {"Utf8NameAsTyped", "caf\xc3\xa9", "caf\xc3\xa9"},
    {"BlankIsQuoted", "my site", "'my site'"},
    {"QuoteIsClosedEscapedAndReopened", "it's", "'it'\\''s'"},
    {"DollarIsQuoted", "$HOME/site", "'$HOME/site'"},
    {"TildeIsQuoted", "~/site", "'~/site'"},
    {"EmptyIsQuoted", "", "''"},
};

class ShellQuote : public ::testing::TestWithParam<QuoteCase> {};

// The result is compared as text and no shell is started, so each expected form must itself be
// valid shell quoting.
TEST_P(ShellQuote, GivesOneWordTheShellReadsBack) {
  EXPECT_EQ(ShellQuoted(GetParam().word), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Cli, ShellQuote, ::testing::ValuesIn(kQuoteCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// A leading hyphen would make undo read the site as an option, and quotes would not help, because
// the shell removes them; hence the "--" before it. The returned text has neither the program's
// prefix nor a line end, unlike the line seen on stderr.
TEST(ClosingLine, ASiteThatLooksLikeAnOptionFollowsTheEndOfOptions) {
  EXPECT_EQ(ClosingLine(2, true, "-site"),
            "2 problems; undo with: tessarine2-cli undo -- -site");
}

}  // namespace
}  // namespace ts2
