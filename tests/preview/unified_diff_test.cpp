// The preview's hunks against GNU diff's own `diff -u` of the same two texts, on the shapes of
// change the jobs make.
#include "preview/unified_diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preview/large_hunks.h"
#include "preview/reference_tools.h"
#include "support/test_support.h"

namespace ts2 {
namespace {

using testing::GnuDiffHunks;
using testing::HaveProgram;
using testing::TempDir;

// Gives the hunks without any header lines, the same form that GnuDiffHunks returns, so the two
// strings can be compared as they are.
std::string Hunks(std::string_view old_text, std::string_view new_text) {
  std::string out;
  StringSink sink(out);
  WriteHunks(old_text, new_text, sink);
  return out;
}

// Lines "prefix1\n" .. "prefixN\n".
std::string Numbered(std::string_view prefix, int count, std::string_view end = "\n") {
  std::string text;
  // end may hold whole lines of its own: with "\n<br>\n" each numbered line is followed by a <br>
  // line.
  for (int i = 1; i <= count; ++i) text += std::string(prefix) + std::to_string(i) + std::string(end);
  return text;
}

std::string Repeated(std::string_view line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

// The search goes on behind the inserted text, so a replacement that contains from, such as "\n"
// by "\r\n", is not replaced again. from must not be empty: it would match at every position and
// the loop would not end. A from that is not found leaves the text as it was.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A page as the made sites have them: markup, blank lines, repeated closing tags.
std::string MarkupPage(int paragraphs) {
  std::string page = "<html>\n<head><title>Widgets</title></head>\n<body>\n";
  for (int i = 0; i < paragraphs; ++i) {
    page += "<p>\n";
    page += "Paragraph " + std::to_string(i) + " about Widgets and more.\n";
    if (i % 3 == 0) page += "\n";
    page += "</p>\n";
  }
  // The page ends without a line break, so the cases built from it also cover the marker for a
  // missing final break, unless they add a break themselves.
  return page + "<!-- FileSize:ThisFile -->749 bytes<!-- /FileSize -->\n</body>\n</html>";
}

// Lines of four letters in an order no two pages share: no line is rare, so nothing is left
// out, and the shortest script (about 9,700 edits) costs more than the matching spends on one
// split before it takes the best diagonal so far.
std::string FourLetterNoise(unsigned seed, int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    // Unsigned arithmetic wraps, so a seed gives the same lines on every run. The letter comes
    // from bits 16 and 17, because the lowest bits of a generator of this kind repeat after a few
    // steps.
    seed = seed * 1103515245u + 12345u;
    text += "abcd"[(seed >> 16) % 4];
    text += '\n';
  }
  return text;
}

// A rewritten block of 60 lines of its own with a common line (one that the other version has
// more than five times) at places 2, 5, 7 and 9 from either end: only the common lines eight or
// more lines into the block are left out with the block.
std::string BlockWithCommonLines(std::string_view own) {
  std::string block;
  const std::vector<bool> common_at = {false, false, true, false, false, true, false, true, false, true};
  for (int i = 0; i < 60; ++i) {
    // Places are counted from 0 at both ends, so the common lines stand at i = 2, 5, 7 and 9 and,
    // mirrored, at 50, 52, 54 and 57. Only those at 9 and 50 have eight or more lines of the block
    // between them and its nearer end.
    const int from_end = 59 - i;
    const bool common = (i < 10 && common_at[static_cast<std::size_t>(i)]) ||
                        (from_end < 10 && common_at[static_cast<std::size_t>(from_end)]);
    block += common ? std::string("<br>\n") : std::string(own) + std::to_string(i) + "\n";
  }
  return "top\n" + Repeated("<br>\n", 6) + "middle\n" + block + "end\n";
}

// name becomes part of the test's name, so it must be unique among the rows and hold only letters
// and digits, or GoogleTest does not accept it.
struct Case {
  const char* name;
  std::string old_text;
  std::string new_text;
};
// GoogleTest finds this function by the type of its argument and prints the row's name with it,
// rather than the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The two texts of a row must differ, since the test takes an empty reference diff as a mistake in
// the row. The row with NUL bytes gives its length, 6, because a string made from the literal
// alone would end at the first NUL.
std::vector<Case> Cases() {
  const std::string page = MarkupPage(40);
  // A hunk has up to three unchanged lines on each side of a change. Between l10 and l17 lie six
  // lines, l11 to l16, all of them context of one change or the other, so both changes share a
  // hunk. Between l10 and l18 lie seven, and the middle one, l14, belongs to neither context, so
  // there are two hunks.
  return {
      {"OneLineChangedInPlace", "a\nb\nc\nd\ne\nf\ng\nh\n", "a\nb\nc\nd\nE\nf\ng\nh\n"},
      {"FirstLineChanged", "a\nb\nc\nd\ne\n", "A\nb\nc\nd\ne\n"},
      {"LastLineChanged", "a\nb\nc\nd\ne\n", "a\nb\nc\nd\nE\n"},
      {"LinesInsertedInTheMiddle", Numbered("line ", 20), ReplaceAll(Numbered("line ", 20), "line 9\n", "line 9\nnew a\nnew b\n")},
      {"LinesInsertedAtTheStart", Numbered("l", 10), "x\ny\n" + Numbered("l", 10)},
      {"LinesAppendedAtTheEnd", Numbered("l", 10), Numbered("l", 10) + "x\n"},
      {"LinesDeleted", Numbered("l", 20), ReplaceAll(Numbered("l", 20), "l7\nl8\nl9\n", "")},
      {"ChangesSixLinesApartShareAHunk", Numbered("l", 30), ReplaceAll(ReplaceAll(Numbered("l", 30), "l10\n", "X\n"), "l17\n", "Y\n")},
      {"ChangesSevenLinesApartMakeTwoHunks", Numbered("l", 30), ReplaceAll(ReplaceAll(Numbered("l", 30), "l10\n", "X\n"), "l18\n", "Y\n")},
      {"OneLinePagesGiveSingleNumberRanges", "a\n", "b\n"},
      {"EmptyToOneLine", "", "a\n"},
      {"OneLineToEmpty", "a\n", ""},
      {"EmptyToPage", "", Numbered("l", 5)},
      {"PageToEmpty", Numbered("l", 5), ""},
      {"LfToCrLfChangesEveryLine", page, ReplaceAll(page, "\n", "\r\n")},
      {"CrLfToLfChangesEveryLine", ReplaceAll(page, "\n", "\r\n"), page},
      {"LoneCrStaysInItsLine", "a\rb\nc\nd\n", "a\rB\nc\nd\n"},
      {"CrLfPageWithOneChange", ReplaceAll(Numbered("l", 12), "\n", "\r\n"), ReplaceAll(ReplaceAll(Numbered("l", 12), "l6\n", "six\n"), "\n", "\r\n")},
      {"FinalBreakAddedAsCrLf", "a\nb\nc", "a\nb\nc\r\n"},
      {"FinalBreakAdded", "a\nb\nc", "a\nb\nc\n"},
      {"FinalBreakRemoved", "a\nb\nc\n", "a\nb\nc"},
      {"NoFinalBreakOnEitherSide", "a\nb\nc\nd", "a\nB\nc\nd"},
      {"NoFinalBreakLastLineChanged", "a\nb\nc", "a\nb\nC"},
      {"NoFinalBreakWithChangeFarAway", "x\n" + Numbered("l", 20) + "end", "y\n" + Numbered("l", 20) + "end"},
      {"PageWithoutBreakGetsCrLfAndAStamp", ReplaceAll(page, "749 bytes", "2 Kbytes"), page + "\r\n"},
      {"StampChangesAFewBytes", page, ReplaceAll(page, "749 bytes", "1,024 bytes")},
      {"FindAndReplaceOnManyLines", page, ReplaceAll(page, "Widgets", "Gadgets")},
      {"FindAndReplaceThatJoinsLines", page, ReplaceAll(page, "</p>\n<p>", "</p><p>")},
      {"InsertionIntoARunOfBlankLines", "a\n\n\n\n\n\nb\n", "a\n\n\n\n\n\n\nb\n"},
      {"DeletionFromARunOfBlankLines", "a\n\n\n\n\n\nb\n", "a\n\n\n\nb\n"},
      {"RepeatedPairDeletedAtTheEnd", "c\n" + Repeated("x\ny\n", 5) + "e\n", "c\n" + Repeated("x\ny\n", 4) + "e\n"},
      {"RepeatedPairBesideAChange", Repeated("x\ny\n", 5) + "e\n", "z\n" + Repeated("x\ny\n", 4) + "e\n"},
      {"RepeatedLinesAroundARewrite", Repeated("</p>\n", 8) + "old\n" + Repeated("</p>\n", 8), Repeated("</p>\n", 7) + "new\nnewer\n" + Repeated("</p>\n", 9)},
      {"BlockMovedDown", Numbered("l", 15), ReplaceAll(Numbered("l", 15), "l3\nl4\n", "") + "l3\nl4\n"},
      {"TwoLinesSwapped", Numbered("l", 10), ReplaceAll(Numbered("l", 10), "l4\nl5\n", "l5\nl4\n")},
      {"ManyCommonLinesInARewrittenBlock", Repeated("<br>\n", 300) + Numbered("old ", 200, "\n<br>\n") + Repeated("<br>\n", 300), Repeated("<br>\n", 300) + Numbered("new ", 150, "\n<br>\n<br>\n") + Repeated("<br>\n", 300)},
      {"CommonLinesDeepInsideARewrittenBlock", BlockWithCommonLines("old "), BlockWithCommonLines("new ")},
      {"BytesThatAreNotUtf8PassThrough", "caf\xe9\nna\xefve\n\xff\xfe\n", "caf\xc3\xa9\nna\xefve\n\xff\xfe\n"},
      {"NulBytesAreText", std::string("a\0b\nc\n", 6), std::string("a\0B\nc\n", 6)},
      {"ChangeInALongPage", Numbered("line ", 5000), ReplaceAll(Numbered("line ", 5000), "line 2500\n", "changed\n")},
      {"ChangesAtBothEndsOfALongPage", Numbered("line ", 3000), "first\n" + ReplaceAll(Numbered("line ", 3000), "line 3000\n", "last\n")},
      {"UnrelatedNoiseHitsTheCostLimit", FourLetterNoise(1, 14000), FourLetterNoise(2, 14000)},
      {"EveryLineChangesAndNoneIsCommon", Repeated(Numbered("Widgets ", 40), 20), Repeated(Numbered("Gadgets ", 40), 20)},
      {"EveryWordLineChangesBesideCommonLines", "<p>\n" + Repeated(Numbered("Widgets ", 9, "\n\n</p>\n"), 30), "<p>\n" + Repeated(Numbered("Gadgets ", 9, "\n\n</p>\n"), 30)},
      {"RemovedLinesThatRepeatAndMatchNothing", "a\nX\nX\nb\nX\nc\nX\nX\nX\nb\n", "a\nY\nb\nY\nc\nb\nY\n"},
      {"EveryLineChangesWithoutAFinalBreak", Repeated("Widgets\r\n", 50) + "Widgets", Repeated("Gadgets\r\n", 50) + "Gadgets"},
  };
}

class HunksTest : public ::testing::TestWithParam<Case> {};

TEST_P(HunksTest, EqualGnuDiffByteForByte) {
  if (!HaveProgram("diff")) GTEST_SKIP() << "GNU diff is not installed";
  const Case& c = GetParam();
  TempDir dir;
  const std::string want = GnuDiffHunks(dir.path(), c.old_text, c.new_text);
  // diff prints nothing for equal texts, so a row whose ReplaceAll found nothing would otherwise
  // pass without testing a change.
  ASSERT_FALSE(want.empty()) << "the case's texts are equal";
  EXPECT_EQ(Hunks(c.old_text, c.new_text), want);
  // As a page too large to hold twice: its old version read in pieces.
  for (std::int64_t piece : {1, 7, 4096}) {
    // The size of a piece must not show in the result. With pieces of one byte, a CR and its LF
    // come apart, as do the bytes of every line; with 7 the borders fall at changing places in the
    // lines; with 4096 a short text fits into one piece.
    EXPECT_EQ(testing::LargePageHunks(c.old_text, c.new_text, piece), want) << "pieces of " << piece;
  }
}

// The row's name ends the test's name, so a single row can be run with a filter such as
// Shapes/HunksTest.EqualGnuDiffByteForByte/EmptyToPage.
INSTANTIATE_TEST_SUITE_P(Shapes, HunksTest, ::testing::ValuesIn(Cases()),
                         [](const auto& row) { return std::string(row.param.name); });

// A page too large to hold twice in which every line changes, read in pieces of a megabyte as
// the preview reads one from the disk.
TEST(LargePageDiff, EveryLineChangedEqualsGnuDiff) {
  if (!HaveProgram("diff")) GTEST_SKIP() << "GNU diff is not installed";
  // The 60,000 numbered lines take about 1.3 million bytes, more than one piece of 1,048,576, so
  // the reading crosses a border. Each of the 3,000 different lines comes 20 times in the old text
  // and not once in the new one; only the tags around them are equal on both sides.
  const std::string old_text = "<html>\n<body>\n" + Repeated(Numbered("Widgets and line ", 3000), 20) + "</body>\n</html>\n";
  const std::string new_text = ReplaceAll(old_text, "Widgets", "Gadgets");
  TempDir dir;
  EXPECT_EQ(testing::LargePageHunks(old_text, new_text, 1 << 20), GnuDiffHunks(dir.path(), old_text, new_text));
}

// The unchanged line a is counted in both ranges of the hunk header (1,2) but in neither count.
// The changed line is one deletion and one insertion, not a single change.
TEST(PageDiff, HeadersNameThePageBelowTheSiteFolder) {
  std::string out;
  StringSink sink(out);
  const DiffCounts counts = WritePageDiff("news/b.html", "a\nb\n", "a\nc\n", sink);
  EXPECT_EQ(out, "--- a/news/b.html\n+++ b/news/b.html\n@@ -1,2 +1,2 @@\n a\n-b\n+c\n");
  EXPECT_EQ(counts.insertions, 1);
  EXPECT_EQ(counts.deletions, 1);
  EXPECT_EQ(counts.hunks, 1);
}

// Without a hunk the two header lines are left out as well, so an unchanged page leaves no trace
// in a preview of many pages.
TEST(PageDiff, AnUnchangedPageWritesNothing) {
  std::string out;
  StringSink sink(out);
  const DiffCounts counts = WritePageDiff("a.htm", "same\n", "same\n", sink);
  EXPECT_EQ(out, "");
  EXPECT_EQ(counts.hunks, 0);
}

TEST(PageDiff, APathWithAControlCharacterIsQuotedAsGitAndDiffDo) {
  std::string out;
  StringSink sink(out);
  WritePageDiff("odd\tname \"x\".htm", "a\n", "b\n", sink);
  // The comparison stops before the first @@, so the hunk plays no part here. The a/ and b/ stand
  // inside the quotes, the tab is written as \t, and each quote in the name gets a backslash.
  EXPECT_EQ(out.substr(0, out.find("@@")),
            "--- \"a/odd\\tname \\\"x\\\".htm\"\n+++ \"b/odd\\tname \\\"x\\\".htm\"\n");
}

// The text has two line breaks but three lines: </html> counts although no break follows it, hence
// +1,3 and three insertions, and the marker comes after it. The old side has no lines, which gives
// -0,0. Each CR stays in its line as part of the content.
TEST(NewPage, IsAllAddedAgainstDevNull) {
  std::string out;
  StringSink sink(out);
  const DiffCounts counts = WriteNewPage("vld.html", "<html>\r\n<body>\r\n</html>", sink);
  EXPECT_EQ(out,
            "--- /dev/null\n+++ b/vld.html\n@@ -0,0 +1,3 @@\n+<html>\r\n+<body>\r\n+</html>\n"
            "\\ No newline at end of file\n");
  EXPECT_EQ(counts.insertions, 3);
}

TEST(NewPage, HunksEqualGnuDiffAgainstDevNull) {
  if (!HaveProgram("diff")) GTEST_SKIP() << "GNU diff is not installed";
  TempDir dir;
  // One line gives the short range +1, two lines give +1,2, and the last text adds the marker for
  // a missing final break.
  for (std::string_view text : {"one line\n", "a\nb\n", "a\nb"}) {
    std::string out;
    StringSink sink(out);
    WriteNewPage("fls.html", text, sink);
    // The reference compares with an empty file, whose hunks are the same as those against
    // /dev/null. Only the headers, which GnuDiffHunks cuts off, are put in front by hand.
    EXPECT_EQ(out, "--- /dev/null\n+++ b/fls.html\n" + GnuDiffHunks(dir.path(), "", text)) << text;
  }
}

// The content stays the same, so there are no --- and +++ lines and no hunks, just the two paths
// and the full similarity.
TEST(Rename, IsWrittenAsGitWritesAPureRename) {
  std::string out;
  StringSink sink(out);
  WriteRename("sub/index.htm", "SUB/INDEX.HTM", sink);
  EXPECT_EQ(out,
            "diff --git a/sub/index.htm b/SUB/INDEX.HTM\nsimilarity index 100%\n"
            "rename from sub/index.htm\nrename to SUB/INDEX.HTM\n");
}

TEST(Rename, EqualsGitDiffOfTheSameRename) {
  if (!HaveProgram("git")) GTEST_SKIP() << "git is not installed";
  TempDir dir;
  testing::WriteFile(dir / "sub/index.htm", "a\nb\n");
  // The name and address are given for each call, so that the commit works on a machine where git
  // has no user set. core.ignorecase=false makes git treat two paths that differ only in case as
  // different ones.
  const std::string git = "git -C " + testing::ShellQuoted(dir.path()) +
                          " -c user.name=t -c user.email=t@t -c core.ignorecase=false ";
  // The commit holds the old path, and git mv then records the new one in the index. The
  // difference between the two is the rename, which is why the comparison below asks for the
  // staged changes.
  testing::ShellOutput(git + "init -q . && " + git + "add . && " + git + "commit -qm one && " + git +
                       "mv sub/index.htm sub/INDEX.HTM");
  std::string out;
  StringSink sink(out);
  WriteRename("sub/index.htm", "sub/INDEX.HTM", sink);
  // -M makes git report the pair as a rename instead of a deletion and an addition, and --no-color
  // keeps a user's color setting out of the output.
  EXPECT_EQ(out, testing::ShellOutput(git + "diff --cached -M --no-color"));
}

}  // namespace
}  // namespace ts2

namespace ts2 {
namespace {

struct PiecesCase {
  const char* name;
  std::string text;
};
void PrintTo(const PiecesCase& c, std::ostream* os) { *os << c.name; }

// Longer than a piece (1 MB), with lines across the pieces' borders.
std::string LongText(bool final_break) {
  std::string text;
  // The loop stops at the first line that brings the text to 3 MB or more, so it needs several
  // pieces. As the numbers grow, the lines get longer.
  for (int i = 0; text.size() < (3u << 20); ++i) text += "line " + std::to_string(i) + "\r\n";
  if (!final_break) text += "no break at the end";
  return text;
}

class NewPageInPieces : public ::testing::TestWithParam<PiecesCase> {};

// WriteNewPage, given the whole text at once, is the reference. The same text is then handed out
// range by range, and neither the output nor the counts may show where one range ended.
TEST_P(NewPageInPieces, WritesWhatTheWholeTextWrites) {
  const std::string& text = GetParam().text;
  std::string whole;
  StringSink whole_sink(whole);
  const DiffCounts want = WriteNewPage("list.html", text, whole_sink);
  std::string pieces;
  StringSink pieces_sink(pieces);
  DiffCounts got;
  const std::string error = WriteNewPageInPieces(
      "list.html", static_cast<std::int64_t>(text.size()),
      [&](std::int64_t offset, std::int64_t length, std::string& out) {
        // Plays the part of a file: it fills out with the range asked for and returns an empty
        // string, which means no error. A length beyond the end is cut short by substr, but an
        // offset beyond the end throws and so fails the test.
        out = text.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
        return std::string();
      },
      pieces_sink, got);
  EXPECT_EQ(error, "");
  EXPECT_EQ(pieces, whole);
  EXPECT_EQ(got.insertions, want.insertions);
  EXPECT_EQ(got.hunks, want.hunks);
}

// The short texts cover the ends: no line at all, a line without a break, a break alone, and a
// text whose CRs have no LF after them. The long ones cover the borders, with and without a final
// break.
INSTANTIATE_TEST_SUITE_P(
    Texts, NewPageInPieces,
    ::testing::Values(PiecesCase{"Empty", ""}, PiecesCase{"OneLineWithoutBreak", "a"},
                      PiecesCase{"OneBreak", "\n"}, PiecesCase{"LoneCrs", "a\rb\r"},
                      PiecesCase{"LongWithFinalBreak", LongText(true)},
                      PiecesCase{"LongWithoutFinalBreak", LongText(false)}),
    [](const ::testing::TestParamInfo<PiecesCase>& param) {
      return std::string(param.param.name);
    });

}  // namespace
}  // namespace ts2
