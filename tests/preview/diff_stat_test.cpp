// The preview's summary against diffstat's own of the same preview text.
#include "preview/diff_stat.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "preview/reference_tools.h"
#include "preview/unified_diff.h"
#include "support/test_support.h"

namespace ts2 {
namespace {

using testing::HaveProgram;
using testing::ShellOutput;
using testing::ShellQuoted;
using testing::TempDir;

// The number makes each line of one call distinct: Lines("x", 2) gives "x0\nx1\n". Calls with
// different prefixes such as "old " and "new " share no line, so a diff between them deletes and
// inserts every line.
std::string Lines(std::string_view prefix, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(prefix) + std::to_string(i) + "\n";
  return text;
}

enum class Kind { kChanged, kNew, kRenamed };

// A rename leaves path empty and carries its two paths in the text fields, so code that reads an
// entry has to look at kind first.
struct Entry {
  Kind kind;
  std::string path;
  std::string old_text;  // the old path of a rename
  std::string new_text;  // the new path of a rename
};

struct StatCase {
  const char* name;
  std::vector<Entry> entries;
};
// GoogleTest finds this by overload and shows the case's name in a failure instead of the raw
// bytes of the struct.
void PrintTo(const StatCase& c, std::ostream* os) { *os << c.name; }

std::vector<StatCase> StatCases() {
  const std::string page = Lines("line ", 40);
  return {
      {"OnePageOneLineChanged", {{Kind::kChanged, "index.htm", "a\nb\n", "a\nc\n"}}},
      {"OnlyInsertions", {{Kind::kChanged, "a.htm", "a\n", "a\nb\nc\n"}}},
      {"OnlyDeletions", {{Kind::kChanged, "a.htm", "a\nb\nc\n", "a\n"}}},
      {"SortedByThePathsBytes",
       {{Kind::kChanged, "my page.htm", "a\n", "b\n"}, {Kind::kChanged, "a/b.htm", "a\n", "b\n"},
        {Kind::kChanged, "a.htm", "a\n", "b\n"}, {Kind::kChanged, "_x.htm", "a\n", "b\n"},
        {Kind::kChanged, "B.htm", "a\n", "b\n"}}},
      {"BarsScaleWhenAPageChangesMoreLinesThanTheWidth",
       {{Kind::kChanged, "big.htm", page, Lines("new ", 300)}, {Kind::kChanged, "small.htm", page, Lines("x", 35) + Lines("line ", 40).substr(40)}}},
      {"ALongNameKeepsTenColumnsOfBar",
       {{Kind::kChanged, std::string(90, 'n') + ".htm", page, Lines("x", 20)}, {Kind::kChanged, "b.htm", "a\n", Lines("y", 200)}}},
      {"ACountWiderThanFiveColumns", {{Kind::kChanged, "huge.txt", "", Lines("", 100001)}}},
      {"LineBreakConversionChangesEveryLine", {{Kind::kChanged, "crlf.htm", page, [&] {
         // Each LF becomes CR LF and other bytes stay, so all 40 lines of the page differ though
         // their words are the same.
         std::string crlf;
         for (char c : page) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return crlf;
       }()}}},
      {"AMissingFinalBreakIsNoLine", {{Kind::kChanged, "end.htm", "a\nb", "a\nb\r\n"}}},
      {"NewListPagesCountTheirLines",
       {{Kind::kNew, "vld.html", "", "<html>\r\n<body>\r\n</body>\r\n</html>\r\n"}, {Kind::kChanged, "index.htm", page, page + "more\n"}}},
      {"ARenameAloneIsNotListed",
       {{Kind::kRenamed, "", "index.htm", "INDEX.HTM"}, {Kind::kChanged, "news/b.html", "a\n", "b\n"}}},
      {"OnlyRenamesChangeNoFile", {{Kind::kRenamed, "", "index.htm", "Index.htm"}}},
      {"NothingChanged", {}},
      {"PathsWithUtf8AndLatin1Letters",
       {{Kind::kChanged, "caf\xc3\xa9.htm", "a\n", "b\n"}, {Kind::kChanged, "h\xe9h\xe9.htm", "a\n", "b\n"}, {Kind::kChanged, "x.htm", "a\n", "b\n"}}},
  };
}

// Writes the case's preview to preview and fills stat.
void Preview(const StatCase& c, std::string& preview, DiffStat& stat) {
  StringSink sink(preview);
  for (const Entry& e : c.entries) {
    switch (e.kind) {
      case Kind::kChanged:
        // The counts come from the same call that writes the hunks, so stat and preview describe
        // one and the same diff.
        stat.Add(e.path, WritePageDiff(e.path, e.old_text, e.new_text, sink));
        break;
      case Kind::kNew:
        stat.Add(e.path, WriteNewPage(e.path, e.new_text, sink));
        break;
      case Kind::kRenamed:
        // Nothing is added to stat: a rename has no hunks, and diffstat's own table is expected to
        // leave it out.
        WriteRename(e.old_text, e.new_text, sink);
        break;
    }
  }
}

class DiffStatTest : public ::testing::TestWithParam<StatCase> {};

TEST_P(DiffStatTest, EqualsDiffstatOfThePreview) {
  if (!HaveProgram("diffstat")) GTEST_SKIP() << "diffstat is not installed";
  std::string preview;
  DiffStat stat;
  Preview(GetParam(), preview, stat);
  TempDir dir;
  testing::WriteFile(dir / "preview.diff", preview);
  std::string got;
  StringSink sink(got);
  // The table is written once all entries are added, since its order and the scale of its bars
  // depend on every page.
  stat.Write(sink);
  // diffstat pads names by their width in the locale: ours is UTF-8's.
  EXPECT_EQ(got, ShellOutput("LC_ALL=C.UTF-8 diffstat -p1 " + ShellQuoted(dir / "preview.diff")));
}

// The case names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Previews, DiffStatTest, ::testing::ValuesIn(StatCases()),
                         [](const auto& row) { return std::string(row.param.name); });

// Tables of a few pages with random counts and names, where the bars' rounding shows.
TEST(DiffStat, EqualsDiffstatOnRandomTables) {
  if (!HaveProgram("diffstat")) GTEST_SKIP() << "diffstat is not installed";
  // The fixed seed makes a failing table come back on the next run with the same standard library.
  std::mt19937 random(15);
  // Gives 0 to bound - 1, so bound has to be at least 1.
  auto below = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
  TempDir dir;
  for (int table = 0; table < 200; ++table) {
    StatCase c{"random", {}};
    for (int pages = 1 + below(4); pages > 0; --pages) {
      // The countdown of pages is part of the name, so no two pages of a table share a path, as in
      // p7_2 and p7_1.
      std::string path = "p" + std::to_string(table) + "_" + std::to_string(pages);
      // Half of the names get at most 5 more letters and the others up to 89, so that short names
      // and names that squeeze the bars meet in one table.
      path += std::string(static_cast<std::size_t>(below(2) == 0 ? below(6) : below(90)), 'n');
      const int most = std::vector<int>{5, 70, 300, 3000}[static_cast<std::size_t>(below(4))];
      const int deleted = below(most);
      // With nothing deleted at least one line is inserted, so the two texts always differ:
      // deleted 0 and a draw of 0 give 1 insertion.
      const int inserted = below(most) + (deleted == 0 ? 1 : 0);
      c.entries.push_back({Kind::kChanged, path + ".htm", Lines("old ", deleted), Lines("new ", inserted)});
    }
    std::string preview;
    DiffStat stat;
    Preview(c, preview, stat);
    testing::WriteFile(dir / "preview.diff", preview);
    std::string got;
    StringSink sink(got);
    stat.Write(sink);
    // Stops at the first table that differs, as its number and the fixed seed are enough to find
    // it again.
    ASSERT_EQ(got, ShellOutput("LC_ALL=C.UTF-8 diffstat -p1 " + ShellQuoted(dir / "preview.diff")))
        << "table " << table;
  }
}

// Needs no diffstat, so the format is checked on machines without it too. The pages are added out
// of order and come out sorted, and same.htm, with no changes, is neither listed nor counted: 3 +
// 1 insertions and 1 + 1 deletions in 2 files.
TEST(DiffStat, WritesOneLinePerPageAndTheSummary) {
  DiffStat stat;
  stat.Add("news/b.html", {3, 1, 1});
  stat.Add("index.htm", {1, 1, 1});
  stat.Add("same.htm", {0, 0, 0});
  std::string got;
  StringSink sink(got);
  stat.Write(sink);
  EXPECT_EQ(got,
            " index.htm   |    2 +-\n"
            " news/b.html |    4 +++-\n"
            " 2 files changed, 4 insertions(+), 2 deletions(-)\n");
}

}  // namespace
}  // namespace ts2
