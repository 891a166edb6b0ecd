/*
 * Compares two ways to the links of a page: a direct ScanPage, and NoteLinks, whose notes
 * TakeLinkNotes turns back into a PageScan. Both must give the same spans in the same order. The
 * notes, the links and the hash all start with old content, so a call that adds to it instead of
 * replacing it fails the test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "links/link_scan.h"
#include "links/link_scan_notes.h"
#include "platform/content_hash.h"

namespace ts2 {
namespace {

std::vector<std::string> Pages() {
  std::string long_page = "<HTML>\r\n";
  for (int i = 0; i < 3000; ++i) {
    // Each round adds two links, so the long page has 6000 of them, at offsets that need up to six
    // digits.
    long_page += "<A HREF=\"p" + std::to_string(i) + ".htm\">x</A> <img src='i.gif' alt=y>\r\n";
  }
  return {
      "",
      "no links at all\r\n",
      "<BASE HREF=\"http://example.com/a/\"><a href=one.htm>1</a><IMG SRC='two.GIF'>"
      "<OBJECT DATA=\"o.swf\"></OBJECT><FORM ACTION=\"cgi/form\"></FORM>"
      "<p style=\"background: url(back.png)\">t</p><script src=\"s.js\"></script>",
      "<a href=\"  spaced.htm  \">s</a><!-- <a href=\"commented.htm\"> --><a href=",
      long_page,
  };
}

// The notes give the walk the very links its own scan finds, and the page's hash.
TEST(LinkScanNotes, GiveTheLinksOfAScanWithoutLinesAndTheHashOfThePage) {
  for (const std::string& page : Pages()) {
    SCOPED_TRACE(page.substr(0, 60));
    PageScan scanned;
    ScanOptions options;
    options.lines = false;
    ScanPage(page, options, scanned);
    std::string notes = "left from the page before";
    NoteLinks(page, notes);
    PageScan taken;
    taken.links.push_back({});  // left from the page before
    std::uint64_t hash = 7;
    TakeLinkNotes(notes, taken, hash);
    ASSERT_EQ(taken.links.size(), scanned.links.size());
    for (std::size_t i = 0; i < taken.links.size(); ++i) {
      EXPECT_EQ(taken.links[i].offset, scanned.links[i].offset);
      EXPECT_EQ(taken.links[i].length, scanned.links[i].length);
      EXPECT_EQ(taken.links[i].kind, scanned.links[i].kind);
      EXPECT_EQ(taken.links[i].quote, scanned.links[i].quote);
    }
    // For a page without links the hash must stay untouched, at the 7 set above.
    EXPECT_EQ(hash, scanned.links.empty() ? 7 : ContentHash(page));
  }
}

}  // namespace
}  // namespace ts2
