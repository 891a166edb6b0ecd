// A preview is a patch: `patch -p1` and `git apply` turn a copy of the old site into the new
// one byte for byte, line breaks, final breaks and 8-bit bytes included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preview/reference_tools.h"
#include "preview/unified_diff.h"
#include "support/test_support.h"

namespace ts2 {
namespace {

using testing::HaveProgram;
using testing::NamesIn;
using testing::ReadFile;
using testing::ShellOutput;
using testing::ShellQuoted;
using testing::TempDir;
using testing::WriteFile;

// The old and new sites differ only in the bytes of their pages, and a page whose old text is
// empty isn't on the old site at all.
struct SitePage {
  std::string path;
  std::string old_text;  // empty for a new page
  std::string new_text;
};

// Each row sets one difficulty: a missing final break that the new page gains, Latin-1 bytes
// turned into UTF-8, lone CRs that make the old page a single line, a page without changes, and a
// new page.
const std::vector<SitePage>& Pages() {
  static const std::vector<SitePage> pages = {
      {"index.htm", "<html>\r\n<p>Widgets</p>\r\n</html>", "<html>\r\n<p>Gadgets</p>\r\n</html>\r\n"},
      {"news/b.html", "x\n\xe9t\xe9\ny\n", "x\n\xc3\xa9t\xc3\xa9\ny\n"},
      {"lone_cr.txt", "a\rb\rc", "a\nb\nc\r\n"},
      {"same.htm", "unchanged\n", "unchanged\n"},
      {"vld.html", "", "<html>\r\n<body>\r\n</body>\r\n</html>\r\n"},
  };
  return pages;
}

std::string PagesPreview() {
  std::string preview;
  StringSink sink(preview);
  for (const SitePage& page : Pages()) {
    // The test below leaves these pages out of the old site by the same check, so the patch itself
    // has to create them.
    if (page.old_text.empty()) {
      WriteNewPage(page.path, page.new_text, sink);
    } else {
      WritePageDiff(page.path, page.old_text, page.new_text, sink);
    }
  }
  return preview;
}

void ExpectNewSite(const std::string& site) {
  for (const SitePage& page : Pages()) EXPECT_EQ(ReadFile(site + "/" + page.path), page.new_text) << page.path;
}

class ApplyTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ApplyTest, PagePreviewMakesTheNewSite) {
  const std::string tool = GetParam();
  if (!HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
  TempDir dir;
  const std::string site = dir / "site";
  for (const SitePage& page : Pages()) {
    if (!page.old_text.empty()) WriteFile(site + "/" + page.path, page.old_text);
  }
  WriteFile(dir / "preview.diff", PagesPreview());
  // Both tools strip the first path component with -p1. Git counts the CR of an added CR LF line
  // as trailing whitespace and warns of it by default, hence nowarn.
  const std::string apply = tool == "git" ? "git apply -p1 --whitespace=nowarn " : "patch -s -p1 -i ";
  ShellOutput("cd " + ShellQuoted(site) + " && " + apply + ShellQuoted(dir / "preview.diff"));
  ExpectNewSite(site);
}

TEST_P(ApplyTest, RenamePreviewRenamesTheFiles) {
  const std::string tool = GetParam();
  if (!HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
  TempDir dir;
  const std::string site = dir / "site";
  WriteFile(site + "/index.htm", "a\n");
  WriteFile(site + "/sub/Page.htm", "b\r\n");
  std::string preview;
  StringSink sink(preview);
  // Both renames change only the case of the name, one at the top and one in a folder that keeps
  // its own name.
  WriteRename("index.htm", "INDEX.HTM", sink);
  WriteRename("sub/Page.htm", "sub/PAGE.HTM", sink);
  WriteFile(dir / "preview.diff", preview);
  const std::string apply = tool == "git" ? "git apply -p1 " : "patch -s -p1 -i ";
  ShellOutput("cd " + ShellQuoted(site) + " && " + apply + ShellQuoted(dir / "preview.diff"));
  // The exact lists also show that the old names are gone, which reading the new files alone would
  // not.
  EXPECT_EQ(NamesIn(site), (std::vector<std::string>{"INDEX.HTM", "sub"}));
  EXPECT_EQ(NamesIn(site + "/sub"), (std::vector<std::string>{"PAGE.HTM"}));
  EXPECT_EQ(ReadFile(site + "/sub/PAGE.HTM"), "b\r\n");
}

INSTANTIATE_TEST_SUITE_P(Tools, ApplyTest, ::testing::Values("patch", "git"),
                         [](const auto& row) { return std::string(row.param); });

}  // namespace
}  // namespace ts2
