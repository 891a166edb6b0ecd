// The page jobs through the command line, as a user runs them: each worked example is a
// one-page site, and the page's bytes after the run are compared.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace ts2 {
namespace {

using testing::CliRun;
using testing::ModificationTimeNs;
using testing::ReadFile;
using testing::RunCli;
using testing::SetModificationTime;
using testing::TempDir;
using testing::WriteFile;

using Args = std::vector<std::string>;

// An empty result stands for a page that must not be rewritten, so a row can't express a job that
// leaves an empty page. ending is used only when result is not empty.
struct PageCase {
  const char* name;
  std::string page;    // the bytes on disk before the run
  Args options;        // global --set options, then the process options
  std::string result;  // the page text the job gives; "" when the page must stay as it was
  std::string ending = "\r\n";  // the line break the rewritten page ends with
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PageCase. Without it a failing row would be printed some other way than by its name.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }


constexpr const char* kUnchanged = "";

// Splits options into the global ones (--set X) and the rest, which follow "process SITE";
// quiet, so that only a problem would show on stderr.
Args CommandLine(const Args& options, const std::string& site) {
  // For example, --set CaseSens=0 --replace cat becomes -q --set CaseSens=0 process SITE --replace
  // cat. Each group keeps its own order.
  Args global = {"-q"};
  Args process = {"process", site};
  for (std::size_t i = 0; i < options.size(); ++i) {
    // A --set needs a value behind it; one that stands last goes to the process options instead of
    // reading past the end.
    if (options[i] == "--set" && i + 1 < options.size()) {
      global.push_back(options[i]);
      // The extra step over the value keeps it from being taken as a process option in the next
      // round.
      global.push_back(options[++i]);
    } else {
      process.push_back(options[i]);
    }
  }
  global.insert(global.end(), process.begin(), process.end());
  return global;
}

// Holds no state of its own. The suites below all run the one test body and differ only in their
// rows.
class PageJobThroughCli : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageJobThroughCli, GivesTheExactBytes) {
  const PageCase& c = GetParam();
  TempDir dir;
  WriteFile(dir / "site/p.htm", c.page);
  // A fixed time in the past makes a rewrite visible: a page written during the test gets the
  // current time, so even a rewrite with the same bytes would show.
  SetModificationTime(dir / "site/p.htm", 1500000000);
  // The time is read back rather than computed, so the later comparison uses what the file system
  // really stored.
  std::int64_t before = ModificationTimeNs(dir / "site/p.htm");

  CliRun run = RunCli(CommandLine(c.options, dir / "site/p.htm"), dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
  std::string after = ReadFile(dir / "site/p.htm");
  // Both the bytes and the time must be as before, so writing the same text again also fails the
  // row.
  if (std::string(c.result).empty()) {
    EXPECT_EQ(after, c.page) << "the page was to stay as it was";
    EXPECT_EQ(ModificationTimeNs(dir / "site/p.htm"), before) << "an unchanged page was rewritten";
  } else {
    // A row gives its result without the final break; a rewritten page must end with exactly one,
    // in the row's ending.
    EXPECT_EQ(after, c.result + c.ending);
  }
}

// Rows become test names, so a name must be unique within its suite and made of letters, digits or
// underscores.
std::string CaseName(const ::testing::TestParamInfo<PageCase>& param) {
  return param.param.name;
}

const Args kCaseSensitive = {"--set", "CaseSens=1"};

// Takes a by value, so shared constants such as kWild are copied and not changed.
Args With(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The --yes matters for rows with an empty replacement: without it the job would ask first and be
// skipped. extra may hold --set options, since CommandLine() moves them to the front.
Args Replace(const std::string& find, const std::string& with, const Args& extra = {}) {
  return With(extra, {"--replace", find, "--with", with, "--yes"});
}

// Rows without this setting match letter case, as the first row shows: of Cat cat CAT only cat is
// replaced.
const Args kInsensitive = {"--set", "CaseSens=0"};
const Args kWild = {"--set", "AllowWilds=1"};

// A one-character match on the page's last character is left alone, so a>b> gives a]b>, and a lone
// star turns abc into xxc. A star covers at least one character: in x<b>y</b><b>z the find text
// <b*> can't stop at the first >, so it takes <b>y</b> whole, and the last <b> finds no later >
// and stays. A star at the end takes just one character, and a second star is plain text. In find
// and replacement text, |M is a CR and |J an LF.
INSTANTIATE_TEST_SUITE_P(
    FindAndReplace, PageJobThroughCli,
    ::testing::Values(
        PageCase{"CaseSensitiveLiteral", "Cat cat CAT", Replace("cat", "dog"), "Cat dog CAT"},
        PageCase{"InsensitiveLiteral", "Cat cat CAT", Replace("cat", "dog", kInsensitive),
                 "dog dog dog"},
        PageCase{"InsensitiveKeepsReplacementCase", "Cat cat CAT",
                 Replace("cat", "Dog", kInsensitive), "Dog Dog Dog"},
        PageCase{"LastCharacterIsNotReplaced", "a>b>", Replace(">", "]"), "a]b>"},
        PageCase{"NonOverlappingEven", "aaaa", Replace("aa", "b"), "bb"},
        PageCase{"NonOverlappingOdd", "aaa", Replace("aa", "b"), "ba"},
        PageCase{"ReplacementIsNotSearchedAgain", "xaxax", Replace("a", "aa"), "xaaxaax"},
        PageCase{"BreakCodesInFindAndWith", "end\rstart\r\nnext", Replace("end|Mstart", "A|M|JB"),
                 "A\r\nB\r\nnext"},
        PageCase{"EmptyReplacementDeletes", "a-b-c", Replace("-", ""), "abc"},
        PageCase{"NoMatchIsNotRewritten", "abc\n", Replace("zz", "y"), kUnchanged},
        PageCase{"SameTextIsNotRewritten", "abc\n", Replace("b", "b"), kUnchanged},
        PageCase{"StarNeedsOneCharacter", "ab", Replace("a*b", "R", kWild), kUnchanged},
        PageCase{"StarCoversOne", "xaybz", Replace("a*b", "R", kWild), "xRz"},
        PageCase{"StarCoversAttributes", "a<font size=2>b", Replace("<font*>", "", kWild), "ab"},
        PageCase{"StarCannotBeEmpty", "x<b>y</b><b>z", Replace("<b*>", "R", kWild), "xR<b>z"},
        PageCase{"MatchStartsAtScanPosition", "11x22x3", Replace("*x", "R", kWild), "RR3"},
        PageCase{"TrailingStarTakesOneCharacter", "abcd", Replace("ab*", "R", kWild), "Rd"},
        PageCase{"TrailingStarAtPageEnd", "xabc", Replace("ab*", "R", kWild), "xR"},
        PageCase{"TrailingStarWithNothingBehind", "xab", Replace("ab*", "R", kWild), kUnchanged},
        PageCase{"LoneStar", "abc", Replace("*", "x", kWild), "xxc"},
        PageCase{"SecondStarIsPlain", "a1b*c a1b2c", Replace("a*b*c", "R", kWild), "R a1b2c"},
        PageCase{"WildWithoutStarIsLiteral", "a.b", Replace(".", "!", kWild), "a!b"},
        PageCase{"WildInsensitive", "X<FONT a>y", Replace("<font*>", "", With(kWild, kInsensitive)),
                 "Xy"},
        PageCase{"FindTextBeginningWithDash", "a --b", Replace("--b", "-c"), "a -c"}),
    CaseName);

// With leave 0 only the tag names change; with 1 the attribute names change too. Attribute values
// keep their letters in both.
Args TagCase(const char* target, int leave) {
  return {"--set", std::string("TagCase=") + target, "--set", "LvElem=" + std::to_string(leave),
          "--tag-case"};
}

// In QuotedBracketWhole the > inside the quotes ends the tag for this job, so title is changed but
// href behind it is not. Tags inside a comment are changed like others, while the comment's own
// words, a doctype, script text and a bare < with a blank behind it stay. A row in which nothing
// changes must not be rewritten.
INSTANTIATE_TEST_SUITE_P(
    TagCase, PageJobThroughCli,
    ::testing::Values(
        PageCase{"AnchorNamesOnly", "<a href=\"Page.htm\">Link</a>", TagCase("Upper", 0),
                 "<A href=\"Page.htm\">Link</A>"},
        PageCase{"AnchorWhole", "<a href=\"Page.htm\">Link</a>", TagCase("Upper", 1),
                 "<A HREF=\"Page.htm\">Link</A>"},
        PageCase{"ImgNamesOnly", "<img src=pic.gif width=10>", TagCase("Upper", 0),
                 "<IMG src=pic.gif width=10>"},
        PageCase{"ImgWhole", "<img src=pic.gif width=10>", TagCase("Upper", 1),
                 "<IMG SRC=pic.gif WIDTH=10>"},
        PageCase{"SingleQuotedWhole", "<a href='about.html'>x</a>", TagCase("Upper", 1),
                 "<A HREF='about.html'>x</A>"},
        PageCase{"ScriptWhole", "<script>if (i<n.length && ok) go();</script>",
                 TagCase("Upper", 1), "<SCRIPT>if (i<n.length && ok) go();</SCRIPT>"},
        PageCase{"HeadingNamesOnly", "<h1 class=x>", TagCase("Upper", 0), "<H1 class=x>"},
        PageCase{"HeadingWhole", "<h1 class=x>", TagCase("Upper", 1), "<H1 CLASS=x>"},
        PageCase{"SelfClosing", "<br/>", TagCase("Upper", 0), "<BR/>"},
        PageCase{"CommentNamesOnly", "<!-- see <b>this</b> -->", TagCase("Upper", 0),
                 "<!-- see <B>this</B> -->"},
        PageCase{"CommentWhole", "<!-- see <b>this</b> -->", TagCase("Upper", 1),
                 "<!-- see <B>this</B> -->"},
        PageCase{"DoctypeNamesOnly", "<!DOCTYPE html>", TagCase("Upper", 0), kUnchanged},
        PageCase{"DoctypeWhole", "<!DOCTYPE html>", TagCase("Upper", 1), kUnchanged},
        PageCase{"QuotedBracketNamesOnly", "<a title=\"x>y\" href=z>", TagCase("Upper", 0),
                 "<A title=\"x>y\" href=z>"},
        PageCase{"QuotedBracketWhole", "<a title=\"x>y\" href=z>", TagCase("Upper", 1),
                 "<A TITLE=\"x>y\" href=z>"},
        PageCase{"ComparisonNamesOnly", "a < b and c > d", TagCase("Upper", 0), kUnchanged},
        PageCase{"ComparisonWhole", "a < b and c > d", TagCase("Upper", 1), kUnchanged},
        PageCase{"LowerWhole", "<TABLE BORDER=1>", TagCase("Lower", 1), "<table border=1>"},
        PageCase{"LowerNamesOnly", "<TABLE BORDER=1>", TagCase("Lower", 0), "<table BORDER=1>"}),
    CaseName);

// enclose 1 puts square brackets round the text, so Image becomes [Image].
Args Alt(const char* mode, int enclose) {
  return {"--set", std::string("DefALT=") + mode, "--set", "AltEnc=" + std::to_string(enclose),
          "--alt-text"};
}

// <Leaf> takes the part of the SRC value behind the last backslash; a forward slash does not split
// it, so images/pic.gif is used whole. The new ALT goes right before the closing >, even behind a
// slash, or at the end of the page's text if the tag is never closed. An existing alt counts only
// when its = follows directly: alt="" is kept, but alt = "x" gets a second one.
INSTANTIATE_TEST_SUITE_P(
    AltText, PageJobThroughCli,
    ::testing::Values(
        PageCase{"Enclosed", "<IMG SRC=\"pic.gif\">", Alt("Image", 1),
                 "<IMG SRC=\"pic.gif\" ALT=\"[Image]\">"},
        PageCase{"Picture", "<img src=\"pic.gif\">", Alt("Picture", 0),
                 "<img src=\"pic.gif\" ALT=\"Picture\">"},
        PageCase{"LeafBehindBackslash", "<img src=\"images\\pic.gif\">", Alt("<Leaf>", 0),
                 "<img src=\"images\\pic.gif\" ALT=\"pic.gif\">"},
        PageCase{"SlashDoesNotSeparate", "<img src=\"images/pic.gif\">", Alt("<Leaf>", 1),
                 "<img src=\"images/pic.gif\" ALT=\"[images/pic.gif]\">"},
        PageCase{"SingleQuotedLeaf", "<img src='../images/pie.jpg' width=280>", Alt("<Leaf>", 0),
                 "<img src='../images/pie.jpg' width=280 ALT=\"../images/pie.jpg\">"},
        PageCase{"UnquotedLeaf", "<img src=images\\pic.gif>", Alt("<Leaf>", 1),
                 "<img src=images\\pic.gif ALT=\"[pic.gif]\">"},
        PageCase{"NoSrc", "<img width=10>", Alt("<Leaf>", 0),
                 "<img width=10 ALT=\"Error in SRC parameter\">"},
        PageCase{"EmptyAltKept", "<img src=\"a.gif\" alt=\"\">", Alt("Image", 1), kUnchanged},
        PageCase{"UnquotedAltKept", "<IMG ALT=Logo SRC=\"a.gif\">", Alt("<Leaf>", 0), kUnchanged},
        PageCase{"SpacedAltNotRecognised", "<img src=\"a.gif\" alt = \"x\">", Alt("Image", 0),
                 "<img src=\"a.gif\" alt = \"x\" ALT=\"Image\">"},
        PageCase{"SlashClose", "<img src=\"a.gif\" />", Alt("Image", 0),
                 "<img src=\"a.gif\" / ALT=\"Image\">"},
        PageCase{"NameBeginningWithImg", "<imgx src=\"a.gif\">", Alt("Image", 0),
                 "<imgx src=\"a.gif\" ALT=\"Image\">"},
        PageCase{"InsideAComment", "<!-- <img src=\"a.gif\"> -->", Alt("Image", 0),
                 "<!-- <img src=\"a.gif\" ALT=\"Image\"> -->"},
        PageCase{"UnclosedAtPageEnd", "x<img src=\"a.gif\"", Alt("Image", 0),
                 "x<img src=\"a.gif\" ALT=\"Image\""}),
    CaseName);

// The formats are 0 for CR, 1 for LF, 2 for CR LF and 3 for LF CR, as the rows below show.
Args NewLines(int format) { return {"--set", "NuLine=" + std::to_string(format), "--new-lines"}; }

// CR LF and LF CR each count as one break, but two equal characters are two breaks. So CR CR LF is
// two, and LF CR LF is two as well, not three. A final break of another kind is no reason to
// rewrite: a CR LF b LF stays as it is under format 2.
INSTANTIATE_TEST_SUITE_P(
    NewLines, PageJobThroughCli,
    ::testing::Values(PageCase{"CrToLf", "a\rb", NewLines(1), "a\nb", "\n"},
                      PageCase{"CrLfToCr", "a\r\nb", NewLines(0), "a\rb", "\r"},
                      PageCase{"LfCrToCrLf", "a\n\rb", NewLines(2), "a\r\nb"},
                      PageCase{"TwoLfsToCrLf", "a\n\nb", NewLines(2), "a\r\n\r\nb"},
                      PageCase{"CrCrLfToLf", "a\r\r\nb", NewLines(1), "a\n\nb", "\n"},
                      PageCase{"LfCrLfToCrLf", "a\n\r\nb", NewLines(2), "a\r\n\r\nb"},
                      PageCase{"CrLfToLfCr", "a\r\nb", NewLines(3), "a\n\rb", "\n\r"},
                      PageCase{"CrLfAlreadyIsNotRewritten", "a\r\nb\n", NewLines(2), kUnchanged},
                      PageCase{"LfPageEndsInLf", "a\r\nb\r\n", NewLines(1), "a\nb", "\n"}),
    CaseName);

// A rewritten page ends in one break, however many it had. The kind follows the breaks in the
// page: all LF gives LF, all CR gives CR, and a mixture or no break at all gives CR LF. The text
// after the job decides, so replacing the blank in "a b" with |J makes an LF and the page then
// ends in LF.
INSTANTIATE_TEST_SUITE_P(
    PageEnds, PageJobThroughCli,
    ::testing::Values(PageCase{"ChangedPageGetsOneCrLf", "abc", Replace("b", "d"), "adc"},
                      PageCase{"TrailingBreaksCollapse", "abc\n\r\n\n", Replace("b", "d"), "adc"},
                      PageCase{"UnchangedLfPageKeepsItsEnd", "abc\n", Replace("x", "y"),
                               kUnchanged},
                      PageCase{"ChangedLfPageEndsInLf", "a\nbc\n\n", Replace("b", "d"), "a\ndc",
                               "\n"},
                      PageCase{"ChangedCrPageEndsInCr", "a\rbc\r", Replace("b", "d"), "a\rdc",
                               "\r"},
                      PageCase{"MixedBreaksEndInCrLf", "a\nb\r\nc\n", Replace("b", "d"),
                               "a\nd\r\nc"},
                      PageCase{"BreakMadeByTheJobCounts", "a b", Replace(" ", "|J"), "a\nb",
                               "\n"},
                      PageCase{"OneLineLfPageKeepsItsLf", "abc\n", Replace("b", "d"), "adc",
                               "\n"}),
    CaseName);

// Each test has its own folder, which is also the working folder of its runs. Relative SITE
// arguments and the choices.ts2 file are therefore found there, and settings saved by one test do
// not reach another.
class ProcessCli : public ::testing::Test {
 protected:
  CliRun Run(const Args& args, std::string_view input = {}) {
    return RunCli(args, dir.path(), input);
  }
  TempDir dir;
};

TEST_F(ProcessCli, ExampleSiteTakesAllFourPageJobsWithoutAProblem) {
  std::string site = dir / "site";
  // The jobs rewrite pages in place, so they work on a copy. TS2_EXAMPLES must be a string
  // literal, because it is joined with "/site" at compile time.
  std::filesystem::copy(TS2_EXAMPLES "/site", site, std::filesystem::copy_options::recursive);
  CliRun run = Run({"process", site + "/index.htm", "--replace", "Seed", "--with", "Grain",
                    "--tag-case", "--alt-text", "--new-lines"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(testing::OnlyOwnLines(run.err)) << run.err;
  std::string index = ReadFile(site + "/index.htm");
  // In text with CR LF breaks an empty line reads CR LF CR LF, so two LFs never stand side by
  // side.
  EXPECT_EQ(index.find('\n' + std::string("\n")), std::string::npos);
  std::string about = ReadFile(site + "/about.html");
  // The first LF before a < must be the one that belongs to the first CR LF before a <. If the
  // page had neither, npos + 1 would wrap to 0 and the check would fail rather than pass.
  EXPECT_EQ(about.find("\n<"), about.find("\r\n<") + 1) << "every break became CR LF";

  // A second run finds nothing left to do and rewrites nothing.
  std::int64_t before = ModificationTimeNs(site + "/about.html");
  // This run leaves out find and replace and names the folder instead of a page; about.html must
  // come through all three jobs unchanged to keep its time.
  run = Run({"process", site, "--tag-case", "--alt-text", "--new-lines"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ModificationTimeNs(site + "/about.html"), before);
}

TEST_F(ProcessCli, ReadOnlyPageIsReportedAndLeftIntact) {
  WriteFile(dir / "site/a.htm", "old text");
  WriteFile(dir / "site/b.htm", "old text");
  ASSERT_EQ(chmod((dir / "site/a.htm").c_str(), 0444), 0);
  CliRun run = Run({"process", dir / "site", "--replace", "old", "--with", "new"});
  EXPECT_EQ(run.status, 1);
  // The problem comes first, then the job's count, then the closing line with the undo command.
  // The read-only page counts among the 2 pages but not as changed, and its match is left out, so
  // the total is 1 match.
  EXPECT_EQ(run.err, dir / "site/a.htm" + ": read-only; not rewritten\n" +
                         "tessarine2-cli: find and replace: 1 of 2 pages changed, 1 match\n" +
                         "tessarine2-cli: 1 problem; undo with: tessarine2-cli undo " +
                         dir / "site" + "\n");
  EXPECT_EQ(ReadFile(dir / "site/a.htm"), "old text");
  // The page held no break, so the one added is CR LF.
  EXPECT_EQ(ReadFile(dir / "site/b.htm"), "new text\r\n");
}

TEST_F(ProcessCli, EmptyWithFieldAsksAndNoSkipsOnlyFindAndReplace) {
  WriteFile(dir / "site/a.htm", "<b>old</b>");
  std::string warning =
      "tessarine2-cli: the With field is empty; find and replace skipped (--yes deletes the "
      "matches)\n";

  // Neither --yes nor any input is given, so the question is not answered with yes. Only find and
  // replace drops out; the tag case job still runs on the same page.
  CliRun run = Run({"process", dir / "site", "--replace", "old", "--with", "", "--tag-case"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err.substr(0, warning.size()), warning);
  EXPECT_EQ(run.err.find("find and replace:"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(dir / "site/a.htm"), "<B>old</B>\r\n");

  // Leaving out --with counts as an empty field too. With -q the notice is not shown, and skipping
  // the job is not a problem, so the status stays 0.
  run = Run({"-q", "process", dir / "site", "--replace", "old"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");

  // The form with = works like two separate arguments, also for an empty value. With --yes the
  // match is deleted, and the page still ends in a single CR LF.
  run = Run({"process", dir / "site", "--replace=old", "--with=", "--yes"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(dir / "site/a.htm"), "<B></B>\r\n");
}

TEST_F(ProcessCli, LoneBarFindTextIsAProblemNotALoop) {
  WriteFile(dir / "site/a.htm", "abc");
  // A bar starts a break code such as |M, and here nothing follows it. The run must end with a
  // message that starts with "Replace: " and leave the page alone.
  CliRun run = Run({"process", dir / "site", "--replace", "|", "--with", "x"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("Replace: ", 0), 0u) << run.err;
  EXPECT_EQ(ReadFile(dir / "site/a.htm"), "abc");
}

TEST_F(ProcessCli, InvalidTagCaseAndNewLineSettingsSkipTheirJobsWithOneProblemEach) {
  WriteFile(dir / "site/a.htm", "<b>x\n</b>");
  WriteFile(dir / "site/b.htm", "<i>y\n</i>");
  CliRun run = Run({"--set", "TagCase=Title", "--set", "NuLine=7", "process", dir / "site",
                    "--tag-case", "--new-lines"});
  EXPECT_EQ(run.status, 1);
  // There are two pages but only one line for each setting, so a bad setting is reported once per
  // run and not once per page. Both jobs are skipped, and the page keeps its lower case tags and
  // its LF.
  EXPECT_EQ(run.err,
            "TagCase: neither \"Upper\" nor \"Lower\"; tag case skipped\n"
            "NuLine: not a new line format from 0 to 3; new lines skipped\n");
  EXPECT_EQ(ReadFile(dir / "site/a.htm"), "<b>x\n</b>");
}

TEST_F(ProcessCli, SiteRootsThatCannotBeWalked) {
  CliRun run = Run({"process", "/"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "/: the file system's top folder is not walked as a site\n");

  // Here the folder that should hold the page is missing as well; the message still names the path
  // as it was given.
  run = Run({"process", dir / "gone/index.htm"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, dir / "gone/index.htm" + ": no such page or folder\n");
}

TEST_F(ProcessCli, RelativeSiteAndFolderSiteNameTheSameRoot) {
  WriteFile(dir / "site/a.htm", "one");
  WriteFile(dir / "site/sub/b.htm", "one");
  // The relative path with a slash at its end reaches the page in sub too. After this run both
  // pages hold "two", which the next run looks for.
  EXPECT_EQ(Run({"process", "site/", "--replace", "one", "--with", "two"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "site/sub/b.htm"), "two\r\n");
  EXPECT_EQ(Run({"process", "site/a.htm", "--replace", "two", "--with", "three"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "site/a.htm"), "three\r\n");
}

// Each row must give status 2, nothing on stdout and exactly two lines on stderr: the error and
// the hint. The hint names the command when there is a known one, even if the mistake is in a
// --set before it, as in the prefs rows; an unknown or absent command gives the general hint.
TEST_F(ProcessCli, UsageErrorsExitTwoWithOneLineAndAHint) {
  struct Case {
    Args args;
    const char* hint;
  };
  const Case cases[] = {
      {{}, "run 'tessarine2-cli --help' for the usage\n"},
      {{"process"}, "run 'tessarine2-cli process --help' for the usage\n"},
      {{"nonsense", "x"}, "run 'tessarine2-cli --help' for the usage\n"},
      {{"--set", "NoSuchField=1", "prefs"}, "run 'tessarine2-cli prefs --help' for the usage\n"},
      {{"--set", "NuLine", "prefs"}, "run 'tessarine2-cli prefs --help' for the usage\n"},
      {{"--set", "NuLine=two", "prefs"}, "run 'tessarine2-cli prefs --help' for the usage\n"},
      {{"--set", "AppPath=/x", "prefs"}, "run 'tessarine2-cli prefs --help' for the usage\n"},
      {{"process", "a", "--no-such-flag"}, "run 'tessarine2-cli process --help' for the usage\n"},
      {{"process", "a", "b"}, "run 'tessarine2-cli process --help' for the usage\n"},
      {{"stats", "a", "--save"}, "run 'tessarine2-cli stats --help' for the usage\n"},
  };
  for (const Case& c : cases) {
    CliRun run = Run(c.args);
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    EXPECT_EQ(run.status, 2) << joined;
    EXPECT_EQ(run.err.rfind("tessarine2-cli: ", 0), 0u) << joined << run.err;
    std::size_t first_break = run.err.find('\n');
    // Fatal, because with npos the next line would add 1, wrap to 0 and compare the whole text.
    ASSERT_NE(first_break, std::string::npos) << joined;
    // The rest of stderr behind the first break must equal the hint, which rules out further
    // lines.
    EXPECT_EQ(run.err.substr(first_break + 1), c.hint) << joined;
    EXPECT_EQ(run.out, "") << joined;
  }
}

TEST_F(ProcessCli, CommandHelpListsEveryOptionOfTheCommand) {
  struct Case {
    Args args;
    std::vector<std::string> want;
  };
  // A help request wins over the other arguments, wherever it stands: process site -h --tag-case
  // prints the help with status 0, although no such site was made.
  const Case cases[] = {
      {{"process", "--help"},
       {"process SITE", "--replace TEXT", "--with TEXT", "--yes", "--tag-case", "--alt-text",
        "--new-lines", "--stamps", "--validation", "--index", "--defaults"}},
      {{"process", "site", "-h", "--tag-case"}, {"--replace TEXT"}},
      {{"-q", "stats", "--help"}, {"stats SITE", "--json"}},
      {{"prefs", "--help"}, {"prefs [--save]", "--save"}},
      {{"undo", "--help"}, {"undo SITE"}},
      {{"--help"}, {"process SITE", "upper SITE", "lower SITE", "proper SITE", "stats SITE",
                    "undo SITE", "prefs", "--set FIELD=VALUE", "--quiet", "--version"}},
  };
  for (const Case& c : cases) {
    CliRun run = Run(c.args);
    EXPECT_EQ(run.status, 0) << c.args.front();
    EXPECT_EQ(run.err, "");
    for (const std::string& want : c.want) {
      EXPECT_NE(run.out.find(want), std::string::npos) << want << " in\n" << run.out;
    }
  }
  // A --help that is the text of --replace is a text, not a request for help.
  WriteFile(dir / "site/a.htm", "x --help y");
  // The argument behind --replace or --with is taken as text even when it looks like an option, so
  // --help is found in the page and -h put in its place.
  CliRun run = Run({"process", dir / "site", "--replace", "--help", "--with", "-h"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / "site/a.htm"), "x -h y\r\n");
}

TEST_F(ProcessCli, ListedValuesOfSetTakeAnyLetterCaseAndKeepTheirSpelling) {
  CliRun run = Run({"--set", "TagCase=lower", "--set", "DefALT=<LEAF>", "prefs", "--save"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::string saved = ReadFile(dir / "choices.ts2");
  // The file holds the listed spelling, <Leaf> and Lower, not the letters typed. The two fields
  // are stored side by side, so one search checks both.
  EXPECT_NE(saved.find("\"<Leaf>\",\"Lower\""), std::string::npos) << saved;
  WriteFile(dir / "site/a.htm", "<b>x</b>");
  // The choices saved above say Lower; the --set of this run overrides them, so the tags come out
  // in capitals.
  run = Run({"--set", "TagCase=UPPER", "process", dir / "site", "--tag-case"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / "site/a.htm"), "<B>x</B>\r\n");
}

TEST_F(ProcessCli, ATerminalRunNamesTheSiteFolderItWrites) {
  WriteFile(dir / "site/a.htm", "<b>x</b>");
  const Args cases[] = {
      {"process", "site/a.htm", "--tag-case"},
      {"lower", "site"},
  };
  for (const Args& args : cases) {
    CliRun run = testing::RunCliOnTerminal(args, dir.path());
    EXPECT_EQ(run.status, 0) << args[0] << run.err;
    // The path is the full folder path, even when SITE was relative or named a page. The line ends
    // in CR LF here because a terminal turns each LF written to it into CR LF.
    EXPECT_NE(run.err.find("tessarine2-cli: site folder " + dir / "site" + "\r\n"),
              std::string::npos)
        << args[0] << ": " << run.err;
  }
  // Undo names the site in its own summary line; stats and links write nothing.
  for (const Args& args : {Args{"undo", "site"}, Args{"stats", "site"}, Args{"links", "site"}}) {
    CliRun run = testing::RunCliOnTerminal(args, dir.path());
    EXPECT_EQ(run.err.find("site folder"), std::string::npos) << args[0] << run.err;
  }
}

// A typo in SITE must not walk the folder around it.
TEST_F(ProcessCli, SiteThatNamesNothingIsRefusedAndNothingIsWalked) {
  // The tree has a page beside the real site and one inside it, so a run that fell back to the
  // folder above a mistyped name would change one of them.
  WriteFile(dir / "sites/real/a.htm", "<b>x</b>");
  WriteFile(dir / "sites/b.htm", "<b>x</b>");
  const Args cases[] = {
      {"process", dir / "sites/reall", "--tag-case"},
      {"process", dir / "sites/real/gone.htm", "--tag-case"},
      {"upper", dir / "sites/reall"},
      {"lower", "sites/gone.htm"},
      {"undo", dir / "sites/reall"},
  };
  for (const Args& args : cases) {
    CliRun run = Run(args);
    EXPECT_EQ(run.status, 1) << args[1];
    // The message gives a full path either way: an absolute SITE as it was typed, a relative one
    // joined to the working folder.
    EXPECT_EQ(run.err, args[1].front() == '/' ? args[1] + ": no such page or folder\n"
                                              : dir / args[1] + ": no such page or folder\n");
    EXPECT_EQ(ReadFile(dir / "sites/b.htm"), "<b>x</b>");
    EXPECT_EQ(ReadFile(dir / "sites/real/a.htm"), "<b>x</b>");
    // The upper and lower rows could also rename the page, so its name is checked along with its
    // bytes.
    EXPECT_TRUE(std::filesystem::exists(dir / "sites/b.htm"));
  }
  // A refused run must not leave a record that a later undo would act on.
  EXPECT_FALSE(std::filesystem::exists(dir / ".state/tessarine2/sites")) << "nothing journaled";
}

TEST_F(ProcessCli, PrefsPrintsTheRecordAndSaveWritesTheChoicesFile) {
  // The value behind = is taken as it stands, so the two blanks before <LI> are kept. NuLine=-3 is
  // accepted as well: prefs takes any whole number, and the range from 0 to 3 is checked only when
  // the new lines job runs.
  CliRun run = Run({"--set", "LinPfx=  <LI>", "--set", "NuLine=-3", "prefs"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("FilExt=4\nAltEnc=1\nDefALT=Image\n", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("\nNuLine=-3\n"), std::string::npos);
  EXPECT_NE(run.out.find("\nLinPfx=  <LI>\n"), std::string::npos);
  EXPECT_NE(run.out.find("\nValChk=0\n"), std::string::npos);

  run = Run({"--set", "CaseSens=0", "prefs", "--save"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  std::string saved = ReadFile(dir / "choices.ts2");
  // The file must end in one CR LF behind its last value. If it held fewer than three bytes, the
  // subtraction would wrap and substr() would throw, which also fails the test.
  EXPECT_EQ(saved.substr(saved.size() - 3), "0\r\n");

  // The saved file is what the next run starts from.
  run = Run({"prefs"});
  EXPECT_NE(run.out.find("\nCaseSens=0\n"), std::string::npos);
}

TEST_F(ProcessCli, DefaultsTickTheSavedBoxes) {
  WriteFile(dir / "site/a.htm", "<b>x</b>");
  // Fatal, because the runs below start from the choices saved here.
  ASSERT_EQ(Run({"--set", "HTMLTags=1", "--set", "DSSChk=0", "prefs", "--save"}).status, 0);
  // Without --defaults the saved boxes are not used: process with no job option succeeds and
  // changes nothing. The second run, with --defaults, then does the tag case job that HTMLTags=1
  // stands for.
  EXPECT_EQ(Run({"process", dir / "site"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "site/a.htm"), "<b>x</b>");
  EXPECT_EQ(Run({"process", dir / "site", "--defaults"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "site/a.htm"), "<B>x</B>\r\n");
}

}  // namespace
}  // namespace ts2
