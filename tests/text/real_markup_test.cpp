// The markup jobs over a small site of markup as people write it (tests/fixtures/real-markup):
// quotes of every kind, scripts and styles with "<" and "&&", preformatted text, CDATA,
// comments, a lone "<" in running text, anchors by name and by id, an XML declaration, and a
// plain-text page that quotes tags. Each job's pages are compared with golden files under
// tests/expected/real-markup/; apart from that, the bytes that no job may change are checked
// on their own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "process/process.h"
#include "support/test_support.h"

namespace ts2 {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RecordingHost;
using testing::TempDir;

constexpr const char* kPages[] = {"index.html", "doc/Intro.html", "notes.txt"};

struct MarkupJob {
  const char* name;  // also the folder of its golden files
  void (*setup)(Tool&, ProcessRequest&);
};
void PrintTo(const MarkupJob& c, std::ostream* os) { *os << c.name; }

const MarkupJob kTagCaseJobs[] = {
    {"UpperNames",
     [](Tool& tool, ProcessRequest& request) {
       tool.prefs.TagCase = "Upper";
       tool.prefs.LvElem = 0;
       request.HTMLTags = true;
     }},
    {"UpperWhole",
     [](Tool& tool, ProcessRequest& request) {
       tool.prefs.TagCase = "Upper";
       tool.prefs.LvElem = 1;
       request.HTMLTags = true;
     }},
    {"LowerNames",
     [](Tool& tool, ProcessRequest& request) {
       tool.prefs.TagCase = "Lower";
       tool.prefs.LvElem = 0;
       request.HTMLTags = true;
     }},
    {"LowerWhole",
     [](Tool& tool, ProcessRequest& request) {
       tool.prefs.TagCase = "Lower";
       tool.prefs.LvElem = 1;
       request.HTMLTags = true;
     }},
};

const MarkupJob kAltTextJobs[] = {
    {"AltLeafEnclosed",
     [](Tool& tool, ProcessRequest& request) {
       tool.prefs.DefALT = "<Leaf>";
       tool.prefs.AltEnc = 1;
       request.ALTText = true;
     }},
    {"AltImage",
     [](Tool& tool, ProcessRequest& request) {
       tool.prefs.DefALT = "Image";
       tool.prefs.AltEnc = 0;
       request.ALTText = true;
     }},
};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The stretches of page from behind each open marker (and the ">" that ends it) up to the
// close marker, markers found in any letter case: where no job may change a byte.
std::vector<std::pair<std::size_t, std::size_t>> Stretches(std::string_view page,
                                                           std::string_view open,
                                                           std::string_view close) {
  const std::string lower = Lower(page);
  std::vector<std::pair<std::size_t, std::size_t>> found;
  for (std::size_t at = lower.find(open); at != std::string::npos; at = lower.find(open, at + 1)) {
    std::size_t from = at + open.size();
    if (open.back() != '>' && open != "<![cdata[") from = lower.find('>', from) + 1;
    const std::size_t to = lower.find(close, from);
    if (to == std::string::npos) break;
    found.emplace_back(from, to);
  }
  return found;
}

std::size_t Count(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Attribute values as the fixture writes them, and texts around the tags, that every job keeps.
constexpr std::string_view kKeptTexts[] = {
    R"(<?xml version="1.0" encoding="utf-8"?>)",
    R"(<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Strict//EN" )",
    R"(="http://www.w3.org/1999/xhtml")",
    R"(="Content-Type")",
    R"(="text/html; charset=utf-8")",
    "='stylesheet'",
    "='style/Main.css'",
    "='text/css'",
    R"(="text/javascript")",
    "=Page",
    "=\"NextSponsor(0)\"",
    "<!-- Menu bar: keep ",
    " with Index.html -->",
    "=Menu",
    "=index.html",
    "='about.html'",
    "='About Us'",
    R"(="doc/Intro.html#Start")",
    R"(="Read Me")",
    "='Queries'",
    R"(="Joins")",
    R"(="JoinTypes")",
    ">A query where a < b and c > d, or x<10, holds a lone < sign & an &amp; entity.<",
    "='images/sqlitepie.jpg'",
    "=280",
    "=images\\Logo.GIF",
    R"(="Images\Site\Banner.png")",
    R"(="images/arrow.gif")",
    R"(="Next")",
    R"(="Icons/Up.gif")",
    "='Up'",
    R"(="Search.cgi")",
    "=GET",
    "=Query",
    "=Submit",
    "='Search Now'",
    R"(="mailto:Timo@Example.ORG">Timo@Example.ORG<)",
    R"(="../index.html")",
    R"(="#FFFFFF")",
};

// The content of these elements and sections is text to a browser, never tags.
constexpr std::pair<std::string_view, std::string_view> kTextStretches[] = {
    {"<script", "</script"}, {"<style", "</style"},  {"<title>", "</title"},
    {"<textarea", "</textarea"}, {"<pre>", "</pre"}, {"<![cdata[", "]]>"},
};

class RealMarkup : public ::testing::TestWithParam<MarkupJob> {
 protected:
  void SetUp() override {
    site_ = dir_ / "site";
    testing::CopyFixture("real-markup", site_);
    ProcessRequest request;
    request.FldrData = site_ + "/index.html";
    GetParam().setup(tool_, request);
    Process(tool_, host_, request);
  }

  static std::string Original(std::string_view page) {
    return ReadFile(std::string(TS2_FIXTURES) + "/real-markup/" + std::string(page));
  }
  std::string Result(std::string_view page) const { return ReadFile(site_ + "/" + std::string(page)); }

  TempDir dir_;
  std::string site_;
  Tool tool_;
  RecordingHost host_;

  // Compares each page with its golden file; a page without one is to be left as it was.
  void ExpectGoldenPages() const {
    EXPECT_TRUE(host_.problems.empty());
    for (std::string_view page : kPages) {
      const fs::path golden =
          fs::path(TS2_EXPECTED) / "real-markup" / GetParam().name / std::string(page);
      const std::string want = fs::exists(golden) ? ReadFile(golden.string()) : Original(page);
      const std::string got = Result(page);
      if (got == want) continue;
      const fs::path kept =
          fs::path(TS2_BUILD_DIR) / "real-markup-actual" / GetParam().name / std::string(page);
      fs::create_directories(kept.parent_path());
      testing::WriteFile(kept.string(), got);
      ADD_FAILURE() << page << " differs from " << golden.string() << "; written to "
                    << kept.string();
    }
    EXPECT_EQ(Result("notes.txt"), Original("notes.txt"));
  }

  // The stretches are found again in the result, so the ALT text job may move them.
  void ExpectTextStretchesKept() const {
    for (std::string_view page : kPages) {
      const std::string original = Original(page);
      const std::string result = Result(page);
      for (const auto& [open, close] : kTextStretches) {
        std::vector<std::string> want;
        for (const auto& [from, to] : Stretches(original, open, close)) {
          want.push_back(original.substr(from, to - from));
        }
        std::vector<std::string> got;
        for (const auto& [from, to] : Stretches(result, open, close)) {
          got.push_back(result.substr(from, to - from));
        }
        EXPECT_EQ(got, want) << page << ": " << open;
      }
    }
  }

  void ExpectKeptTexts() const {
    for (std::string_view page : kPages) {
      const std::string original = Original(page);
      const std::string result = Result(page);
      for (std::string_view kept : kKeptTexts) {
        EXPECT_EQ(Count(result, kept), Count(original, kept)) << page << ": " << kept;
      }
    }
  }
};

class TagCaseOnRealMarkup : public RealMarkup {};
class AltTextOnRealMarkup : public RealMarkup {};

TEST_P(TagCaseOnRealMarkup, PagesMatchTheirGoldenFilesAndPlainTextIsKept) { ExpectGoldenPages(); }

TEST_P(TagCaseOnRealMarkup, AttributeValuesAndTextAroundTagsAreKept) { ExpectKeptTexts(); }

TEST_P(TagCaseOnRealMarkup, ScriptStyleTitleTextareaPreAndCdataTextIsKept) {
  ExpectTextStretchesKept();
}

TEST_P(TagCaseOnRealMarkup, OnlyTheCaseOfLettersChanges) {
  for (std::string_view page : kPages) {
    const std::string original = Original(page);
    const std::string result = Result(page);
    ASSERT_EQ(result.size(), original.size()) << page;
    for (std::size_t i = 0; i < result.size(); ++i) {
      if (result[i] != original[i]) {
        EXPECT_EQ(Lower(result.substr(i, 1)), Lower(original.substr(i, 1))) << page << " at " << i;
      }
    }
  }
}

TEST_P(AltTextOnRealMarkup, PagesMatchTheirGoldenFilesAndPlainTextIsKept) { ExpectGoldenPages(); }

TEST_P(AltTextOnRealMarkup, AttributeValuesAndTextAroundTagsAreKept) { ExpectKeptTexts(); }

TEST_P(AltTextOnRealMarkup, ScriptStyleTitleTextareaPreAndCdataTextIsKept) {
  ExpectTextStretchesKept();
}

TEST_P(AltTextOnRealMarkup, OnlyAltAttributesAreInserted) {
  for (std::string_view page : kPages) {
    std::string result = Result(page);
    // The job writes its attribute as ALT=" in upper case; the fixture writes none so.
    for (std::size_t at = result.find(" ALT=\""); at != std::string::npos;
         at = result.find(" ALT=\"", at)) {
      result.erase(at, result.find('"', at + 6) + 1 - at);
    }
    EXPECT_EQ(result, Original(page)) << page;
  }
}

auto JobName = [](const auto& row) { return std::string(row.param.name); };
INSTANTIATE_TEST_SUITE_P(Jobs, TagCaseOnRealMarkup, ::testing::ValuesIn(kTagCaseJobs), JobName);
INSTANTIATE_TEST_SUITE_P(Jobs, AltTextOnRealMarkup, ::testing::ValuesIn(kAltTextJobs), JobName);

// Every file below folder by its path from there, with its bytes (links followed).
std::map<std::string, std::string> FilesBelow(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path().string());
    }
  }
  return files;
}

// The jobs that are not about markup, over the same pages and under more names: a hard link
// and a symbolic link of the index page. They change nothing of pages that hold nothing of
// theirs, and the list pages are all they add.
TEST(OtherJobsOnRealMarkup, ChangeOnlyWhatTheyExistToChange) {
  TempDir dir;
  const std::string site = dir / "site";
  testing::CopyFixture("real-markup", site);
  ASSERT_EQ(link((site + "/index.html").c_str(), (site + "/doc/same.html").c_str()), 0);
  ASSERT_EQ(symlink("index.html", (site + "/link.html").c_str()), 0);
  const auto before = FilesBelow(site);

  Tool tool;
  RecordingHost host;
  ProcessRequest request;
  request.FldrData = site + "/index.html";
  request.RepDta = "Zyxwvutsr";
  request.RpWDta = "nothing";
  request.NewLines = true;  // the pages already break lines with CR LF, the default
  request.DSSChk = true;
  request.ValChk = true;
  request.IdxChk = true;
  Process(tool, host, request);
  EXPECT_TRUE(host.problems.empty());
  auto after = FilesBelow(site);
  for (const char* list_page : {"vld.html", "fls.html", "idx.html"}) {
    EXPECT_EQ(after.erase(list_page), 1u) << list_page;
  }
  EXPECT_EQ(after, before);

  // A word of the running text changes under every name of the page, and only once.
  request = ProcessRequest{};
  request.FldrData = site + "/index.html";
  request.RepDta = "query";
  request.RpWDta = "question";
  Process(tool, host, request);
  std::string want = ReadFile(std::string(TS2_FIXTURES) + "/real-markup/index.html");
  for (std::size_t at = want.find("query"); at != std::string::npos;
       at = want.find("query", at + 7)) {
    want.replace(at, 5, "question");
  }
  EXPECT_EQ(ReadFile(site + "/index.html"), want);
  EXPECT_EQ(ReadFile(site + "/doc/same.html"), want);
  EXPECT_EQ(ReadFile(site + "/link.html"), want);
  EXPECT_EQ(fs::hard_link_count(site + "/index.html"), 2u);
  EXPECT_TRUE(fs::is_symlink(site + "/link.html"));
  EXPECT_TRUE(host.problems.empty());
}

}  // namespace
}  // namespace ts2
