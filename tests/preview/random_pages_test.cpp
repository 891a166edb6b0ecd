// The preview's hunks against GNU diff on thousands of generated pages with small edits of
// the kinds the jobs make, all compared by one `diff -ru` run over two folders.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "preview/large_hunks.h"
#include "preview/reference_tools.h"
#include "preview/unified_diff.h"
#include "support/test_support.h"

namespace ts2 {
namespace {

using testing::HaveProgram;
using testing::ShellOutput;
using testing::ShellQuoted;
using testing::TempDir;

constexpr int kPairs = 3000;

class PageMaker {
 public:
  explicit PageMaker(unsigned seed) : random_(seed) {}

  int Below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random_); }
  bool OneIn(int chance) { return Below(chance) == 0; }

  // A line from a small stock, so that pages repeat lines as real ones do (blank lines,
  // closing tags), or a line of its own.
  std::string Line() {
    static const char* const kStock[] = {"", "<p>", "</p>", "<br>", "</div>", "<li>Widgets</li>",
                                         "  ", "text", "more text", "caf\xe9", "}"};
    if (!OneIn(3)) return kStock[Below(static_cast<int>(std::size(kStock)))];
    std::string line = "line " + std::to_string(Below(OneIn(2) ? 8 : 100000));
    if (OneIn(10)) line += " Widgets";
    return line;
  }

  std::string Page() {
    static const int kLengths[] = {3, 12, 40, 200, 700};
    const int lines = Below(kLengths[Below(static_cast<int>(std::size(kLengths)))] + 1);
    const bool crlf = OneIn(4);
    std::string page;
    for (int i = 0; i < lines; ++i) page += Line() + (crlf || OneIn(50) ? "\r\n" : "\n");
    if (!page.empty() && OneIn(4)) {
      while (!page.empty() && (page.back() == '\n' || page.back() == '\r')) page.pop_back();
    }
    return page;
  }

  // The page with one to four small edits.
  std::string Edit(std::string page) {
    const int edits = 1 + Below(OneIn(3) ? 4 : 1);
    for (int e = 0; e < edits; ++e) page = EditOnce(std::move(page));
    return page;
  }

 private:
  std::size_t LineStartAt(const std::string& page) {
    if (page.empty()) return 0;
    std::size_t at = static_cast<std::size_t>(Below(static_cast<int>(page.size()) + 1));
    while (at > 0 && at < page.size() && page[at - 1] != '\n') --at;
    return at;
  }

  std::size_t LineEnd(const std::string& page, std::size_t start) {
    const std::size_t end = page.find('\n', start);
    return end == std::string::npos ? page.size() : end + 1;
  }

  static std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  }

  std::string EditOnce(std::string page) {
    switch (Below(11)) {
      case 0: {  // lines inserted
        std::string lines;
        for (int n = 1 + Below(OneIn(3) ? 6 : 1); n > 0; --n) lines += Line() + "\n";
        page.insert(LineStartAt(page), lines);
        return page;
      }
      case 1: {  // lines deleted
        const std::size_t start = LineStartAt(page);
        std::size_t end = start;
        for (int n = 1 + Below(OneIn(3) ? 6 : 1); n > 0 && end < page.size(); --n) end = LineEnd(page, end);
        page.erase(start, end - start);
        return page;
      }
      case 2:  // a line replaced
      case 3: {
        const std::size_t start = LineStartAt(page);
        const std::size_t end = LineEnd(page, start);
        page.replace(start, end - start, Line() + "\n");
        return page;
      }
      case 4: {  // a few bytes changed, as a stamp changes
        if (page.empty()) return "x";
        const auto at = static_cast<std::size_t>(Below(static_cast<int>(page.size())));
        page.replace(at, static_cast<std::size_t>(Below(4)), std::to_string(Below(1000)));
        return page;
      }
      case 5:  // find and replace over the page
        return ReplaceAll(page, OneIn(2) ? "Widgets" : "text", "Gadgets");
      case 6:  // line breaks converted
        return OneIn(2) ? ReplaceAll(ReplaceAll(page, "\r\n", "\n"), "\n", "\r\n") : ReplaceAll(page, "\r\n", "\n");
      case 7: {  // a block of lines moved
        const std::size_t start = LineStartAt(page);
        std::size_t end = start;
        for (int n = 1 + Below(4); n > 0 && end < page.size(); --n) end = LineEnd(page, end);
        const std::string block = page.substr(start, end - start);
        page.erase(start, end - start);
        page.insert(LineStartAt(page), block);
        return page;
      }
      case 8: {  // a block of lines repeated
        const std::size_t start = LineStartAt(page);
        std::size_t end = start;
        for (int n = 1 + Below(4); n > 0 && end < page.size(); --n) end = LineEnd(page, end);
        page.insert(end, page.substr(start, end - start));
        return page;
      }
      case 9: {  // a block rewritten, its stock lines mixed with lines of its own
        const std::size_t start = LineStartAt(page);
        std::size_t end = start;
        for (int n = 10 + Below(50); n > 0 && end < page.size(); --n) end = LineEnd(page, end);
        std::string block;
        for (int n = 10 + Below(50); n > 0; --n) block += (OneIn(2) ? "new " + std::to_string(Below(100000)) : Line()) + "\n";
        page.replace(start, end - start, block);
        return page;
      }
      default:  // the final line break added, as a rewritten page ends in CR LF, or taken away
        if (!page.empty() && page.back() == '\n') {
          while (!page.empty() && (page.back() == '\n' || page.back() == '\r')) page.pop_back();
          return page;
        }
        return page + "\r\n";
    }
  }

  std::mt19937 random_;
};

std::string PairName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "%05d", i);
  return name;
}

// Splits `diff -ru old new` output into each pair's hunks, by pair name.
std::vector<std::string> SplitByPair(const std::string& out, int pairs) {
  std::vector<std::string> hunks(static_cast<std::size_t>(pairs));
  std::size_t at = 0;
  while (at < out.size()) {
    // "diff -a -ru old/NNNNN new/NNNNN", "--- ...", "+++ ...", then hunk lines, none of which
    // starts with "diff".
    const std::size_t name_at = out.find("old/", at) + 4;
    const int pair = std::stoi(out.substr(name_at, 5));
    std::size_t begin = at;
    for (int line = 0; line < 3; ++line) begin = out.find('\n', begin) + 1;
    std::size_t end = out.find("\ndiff -a -ru ", begin);
    end = end == std::string::npos ? out.size() : end + 1;
    hunks[static_cast<std::size_t>(pair)] = out.substr(begin, end - begin);
    at = end;
  }
  return hunks;
}

TEST(RandomPages, HunksEqualGnuDiffOnEveryPair) {
  if (!HaveProgram("diff")) GTEST_SKIP() << "GNU diff is not installed";
  TempDir dir;
  PageMaker maker(20261225);
  std::vector<std::string> olds;
  std::vector<std::string> news;
  for (int i = 0; i < kPairs; ++i) {
    olds.push_back(maker.Page());
    news.push_back(maker.Edit(olds.back()));
    testing::WriteFile(dir / ("old/" + PairName(i)), olds.back());
    testing::WriteFile(dir / ("new/" + PairName(i)), news.back());
  }
  const std::vector<std::string> want = SplitByPair(
      ShellOutput("cd " + ShellQuoted(dir.path()) + " && diff -a -ru old new"), kPairs);
  int differ = 0;
  for (int i = 0; i < kPairs; ++i) {
    std::string got;
    StringSink sink(got);
    WriteHunks(olds[static_cast<std::size_t>(i)], news[static_cast<std::size_t>(i)], sink);
    if (got != want[static_cast<std::size_t>(i)] && ++differ <= 3) {
      ADD_FAILURE() << "pair " << PairName(i) << "\n--- GNU diff:\n" << want[static_cast<std::size_t>(i)]
                    << "--- preview:\n" << got;
    }
    // The same pair as a page too large to hold twice, its old version read in pieces.
    const std::int64_t piece = i % 3 == 0 ? 5 : i % 3 == 1 ? 64 : 1 << 20;
    std::string large = testing::LargePageHunks(olds[static_cast<std::size_t>(i)],
                                                news[static_cast<std::size_t>(i)], piece);
    if (large == "equal") large.clear();
    if (large != want[static_cast<std::size_t>(i)] && ++differ <= 3) {
      ADD_FAILURE() << "pair " << PairName(i) << ", read in pieces of " << piece
                    << "\n--- GNU diff:\n" << want[static_cast<std::size_t>(i)]
                    << "--- large page's diff:\n" << large;
    }
  }
  EXPECT_EQ(differ, 0) << "of " << kPairs << " pairs";
}

}  // namespace
}  // namespace ts2
