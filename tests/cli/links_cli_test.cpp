// The link check through the command line: its lines, its JSON and its exit status.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/test_support.h"

namespace ts2 {
namespace {

using testing::CliRun;
using testing::RunCli;
using testing::TempDir;
using testing::WriteFile;

// Each test gets a fresh site with three broken links, plus one whose file exists but whose anchor
// does not.
class LinksCli : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir / "site/index.htm",
              "<a href=\"about.htm\">\r\n<a href=\"About.htm#team\"><img src=\"gone.gif\">");
    // The only anchor is people, so #team is missing here, which matters only with --anchors.
    WriteFile(dir / "site/about.htm", "<h2 id=\"people\">");
    // The page lies one folder below the site, so one ../ reaches about.htm and two climb out of
    // the site.
    WriteFile(dir / "site/news/old.htm", "<a href=\"../../x.htm\">\n<a href=\"../about.htm#team\">");
  }
  TempDir dir;
};

TEST_F(LinksCli, PrintsOneLinePerBrokenLinkAndExitsOne) {
  // The folder and a page in it, one relative and one absolute, must give the same lines: naming
  // index.htm still checks the whole site, as the finding in news/old.htm shows.
  for (const std::string& site : {std::string("site"), dir / "site/index.htm"}) {
    CliRun run = RunCli({"links", site}, dir.path());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out,
              "index.htm:2: About.htm#team: letter case differs from about.htm\n"
              "index.htm:2: gone.gif: no such file\n"
              "news/old.htm:1: ../../x.htm: leads out of the site\n");
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(LinksCli, AnchorsAlsoChecksTheFragments) {
  CliRun run = RunCli({"links", "--anchors", "site"}, dir.path());
  EXPECT_EQ(run.status, 1) << run.err;
  // About.htm#team still gives a single line, for its letter case, although its anchor is missing
  // too. The new line comes from ../about.htm#team, whose file is found.
  EXPECT_EQ(run.out,
            "index.htm:2: About.htm#team: letter case differs from about.htm\n"
            "index.htm:2: gone.gif: no such file\n"
            "news/old.htm:1: ../../x.htm: leads out of the site\n"
            "news/old.htm:2: ../about.htm#team: no anchor team in about.htm\n");
}

TEST_F(LinksCli, JsonIsOneArrayOfTheSameFindings) {
  CliRun run = RunCli({"links", "site", "--json"}, dir.path());
  EXPECT_EQ(run.status, 1) << run.err;
  // On empty output, find() would give npos and size() - 1 would wrap round to the same value, so
  // the next check would pass; this one stops the test first.
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line ending in LF";
  // The raw text is compared because the key order is lost once nlohmann::json has parsed it: its
  // objects sort their keys. rfind() with position 0 tests for a prefix.
  EXPECT_EQ(run.out.rfind("[{\"page\":\"index.htm\",\"line\":2,\"target\":\"About.htm#team\","
                          "\"reason\":\"letter case differs from about.htm\"},",
                          0),
            0u)
      << "keys in the order page, line, target, reason: " << run.out;
  const nlohmann::json found = nlohmann::json::parse(run.out);
  // Fatal, because found[2] below needs a third element.
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[2], nlohmann::json::parse(R"({"page": "news/old.htm", "line": 1,
      "target": "../../x.htm", "reason": "leads out of the site"})"));
}

TEST_F(LinksCli, ASiteWithoutBrokenLinksPrintsNothingAndExitsZero) {
  // A page may link to itself, and the http link gives no finding.
  WriteFile(dir / "good/index.htm", "<a href=\"index.htm\"><a href=\"http://example.com/\">");
  CliRun run = RunCli({"links", "good"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  run = RunCli({"links", "--json", "good"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  // With --json an empty result is still a valid array, so a reader can parse the output in either
  // case.
  EXPECT_EQ(run.out, "[]\n");
}

// The status is 1, as for broken links; what sets the two apart is the empty stdout and the
// message on stderr, which gives the full path though SITE was relative.
TEST_F(LinksCli, ASiteThatIsNotThereIsAProblem) {
  CliRun run = RunCli({"links", "gone"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, dir / "gone" + ": no such page or folder\n");
}

TEST_F(LinksCli, TheCheckChangesNothing) {
  const auto before = testing::NamesIn(dir / "site");
  const std::string page = testing::ReadFile(dir / "site/index.htm");
  RunCli({"links", "--anchors", "site"}, dir.path());
  EXPECT_EQ(testing::NamesIn(dir / "site"), before);
  EXPECT_EQ(testing::ReadFile(dir / "site/index.htm"), page);
  // The check must not add a step for undo either, so an undo right after it has nothing to take
  // back.
  CliRun undo = RunCli({"undo", "site"}, dir.path());
  EXPECT_NE(undo.err.find("nothing to undo"), std::string::npos) << undo.err;
}

}  // namespace
}  // namespace ts2
