// The stamp examples through the command line: `process SITE --stamps` on a small site.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "support/test_support.h"

namespace ts2 {
namespace {

using testing::CliRun;
using testing::ModificationTimeNs;
using testing::ReadFile;
using testing::RunCli;
using testing::LocalNoon;
using testing::SetModificationTime;
using testing::TempDir;
using testing::WriteFile;

// text, then filler and CR LF, so that the file has exactly length bytes.
std::string PageOfLength(std::string_view text, std::size_t length) {
  std::string page(text);
  page.append(length - page.size() - 2, '.');
  page += "\r\n";
  return page;
}

std::string Stamp(std::string_view name, std::string_view argument, std::string_view region) {
  return "<!-- " + std::string(name) + ":" + std::string(argument) + " -->" +
         std::string(region) + "<!-- /" + std::string(name) + " -->\r\n";
}

struct StampCase {
  std::string_view name;
  std::string_view argument;
  std::string_view want;
};

// Stamps of the top page, with the files they name set up by the fixture below.
constexpr StampCase kTopStamps[] = {
    {"FileSize", "ThisFile", "12 Kbytes"},
    {"FileSize", "sizes/zero.bin", "0 bytes"},
    {"FileSize", "sizes/b4095.bin", "4095 bytes"},
    {"FileSize", "sizes\\b4096.bin", "4 Kbytes"},
    {"FileSize", "\"sizes/b1048575.bin\"", "1023 Kbytes"},
    {"FileSize", "docs", "Not Found"},
    {"FileSize", "Docs/a.htm", "Not Found"},
    {"FileUpdate", "docs/a.htm", "05th January, 2001"},
    {"FileUpdate", "docs\\b.txt", "09th June, 2000"},
    {"FileUpdate", "docs", "5th January, 2001"},
    {"FileUpdate", "\"docs/old\"", "3rd February, 1999"},
    {"FileUpdate", "missing.htm", "Not Found"},
    {"FileUpdate", "days/d01.bin", "01st January, 2010"},
    {"FileUpdate", "days/d02.bin", "02nd February, 2010"},
    {"FileUpdate", "days/d03.bin", "03rd March, 2010"},
    {"FileUpdate", "days/d04.bin", "04th April, 2010"},
    {"FileUpdate", "days/d11.bin", "11th May, 2010"},
    {"FileUpdate", "days/d12.bin", "12th June, 2010"},
    {"FileUpdate", "days/d13.bin", "13th July, 2010"},
    {"FileUpdate", "days/d21.bin", "21st August, 2010"},
    {"FileUpdate", "days/d22.bin", "22nd September, 2010"},
    {"FileUpdate", "days/d23.bin", "23rd October, 2010"},
    {"FileUpdate", "days/d24.bin", "24th November, 2010"},
    {"FileUpdate", "days/d30.bin", "30th December, 2010"},
    {"FileUpdate", "days/d31.bin", "31st December, 2011"},
};

class StampsThroughCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // Month names of file dates come from the locale; these are the English ones.
    setenv("LC_ALL", "C", 1);
    std::string top;
    std::string want;
    for (const StampCase& c : kTopStamps) {
      top += Stamp(c.name, c.argument, "?");
      want += Stamp(c.name, c.argument, c.want);
    }
    top_page = PageOfLength(top, 12345);
    top_want = want + top_page.substr(top.size());
    WriteFile(site / "index.htm", top_page);

    WriteFile(site / "sizes/zero.bin", "");
    WriteFile(site / "sizes/b4095.bin", std::string(4095, 'x'));
    WriteFile(site / "sizes/b4096.bin", std::string(4096, 'x'));
    WriteFile(site / "sizes/b1048575.bin", std::string(1048575, 'x'));
    Dated("docs/a.htm", 2001, 1, 5);
    Dated("docs/b.txt", 2000, 6, 9);
    Dated("docs/pic.gif", 2015, 3, 3);  // not a page: no part of the folder's date
    Dated("docs/old/c.htm", 1999, 2, 3);
    const int days[][2] = {{1, 1},  {2, 2},  {3, 3},   {4, 4},   {5, 11},  {6, 12},
                           {7, 13}, {8, 21}, {9, 22}, {10, 23}, {11, 24}, {12, 30}};
    for (const auto& [month, day] : days) {
      Dated("days/d" + std::string(day < 10 ? "0" : "") + std::to_string(day) + ".bin", 2010,
            month, day);
    }
    Dated("days/d31.bin", 2011, 12, 31);

    news_page = Stamp("FileUpdate", "../docs/old/c.htm", "") + Stamp("FileSize", "ThisFile", "");
    WriteFile(site / "news/p4095.htm", PageOfLength(news_page, 4095));
    WriteFile(site / "news/p4096.htm", PageOfLength(news_page, 4096));
  }

  void Dated(const std::string& relative, int year, int month, int day) {
    WriteFile(site / relative, relative);
    SetModificationTime(site / relative, LocalNoon(year, month, day));
  }

  TempDir site;
  // Runs start beside the site: their journals go below the folder a run starts in.
  TempDir cwd;
  std::string top_page;
  std::string top_want;
  std::string news_page;
};

TEST_F(StampsThroughCli, EveryStampShowsItsSizeOrDate) {
  CliRun run = RunCli({"-q", "process", site / "index.htm", "--stamps"}, cwd.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile(site / "index.htm"), top_want);

  // A page's size of itself is its length on disk when the size walk reaches it.
  const std::string news_want = Stamp("FileUpdate", "../docs/old/c.htm", "03rd February, 1999");
  const std::string p4095 = PageOfLength(news_page, 4095);
  const std::string p4096 = PageOfLength(news_page, 4096);
  EXPECT_EQ(ReadFile(site / "news/p4095.htm"),
            news_want + Stamp("FileSize", "ThisFile", "4095 bytes") + p4095.substr(news_page.size()));
  EXPECT_EQ(ReadFile(site / "news/p4096.htm"),
            news_want + Stamp("FileSize", "ThisFile", "4 Kbytes") + p4096.substr(news_page.size()));

  // The targets themselves hold no stamps and keep their bytes and times.
  EXPECT_EQ(ReadFile(site / "docs/a.htm"), "docs/a.htm");
  EXPECT_EQ(ModificationTimeNs(site / "docs/a.htm"), LocalNoon(2001, 1, 5) * 1000000000);
}

// A page of LF lines keeps them, to its last, through the size walk and both date walks.
TEST_F(StampsThroughCli, UnixPageKeepsItsLfEnding) {
  const std::string page = "<p>\n<!-- FileUpdate:docs/a.htm -->?<!-- /FileUpdate -->\n"
                           "<!-- FileSize:ThisFile -->?<!-- /FileSize -->\n\n";
  WriteFile(site / "unix.htm", page);
  CliRun run = RunCli({"process", site / "index.htm", "--stamps"}, cwd.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(site / "unix.htm"),
            "<p>\n<!-- FileUpdate:docs/a.htm -->05th January, 2001<!-- /FileUpdate -->\n"
            "<!-- FileSize:ThisFile -->" + std::to_string(page.size()) +
                " bytes<!-- /FileSize -->\n");
}

}  // namespace
}  // namespace ts2
