// The scan of a page's tags: where each link's text stands, so that it can be read and, later,
// rewritten in place.
#include "links/link_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ts2 {
namespace {

// A link as the tests spell it: its text, kind, quote and line.
struct Found {
  // The bytes as the page writes them, without the quotes and the white space around them.
  std::string text;
  LinkKind kind;
  // 0 stands for a value without quotes. For a style URL it is the quote inside url( ), not the
  // one around the attribute.
  char quote;
  // The line of the first byte of the link's text, which may be later than the line its tag starts
  // on.
  std::int64_t line;
  bool operator==(const Found&) const = default;
};

// The quote 0 is printed as the digit, since a null byte would not show in the failure message.
void PrintTo(const Found& found, std::ostream* out) {
  *out << "{\"" << found.text << "\", kind " << static_cast<int>(found.kind) << ", quote "
       << (found.quote == 0 ? '0' : found.quote) << ", line " << found.line << "}";
}

// Scans with the default options and copies each span out as text, so that a row can spell its
// links without counting offsets.
std::vector<Found> LinksOf(std::string_view page) {
  PageScan scan;
  ScanPage(page, ScanOptions{}, scan);
  std::vector<Found> found;
  for (const LinkSpan& link : scan.links) {
    found.push_back({std::string(SpanText(page, link.offset, link.length)), link.kind, link.quote,
                     link.line});
  }
  return found;
}

struct ScanCase {
  const char* name;
  std::string_view page;
  std::vector<Found> want;
};

const std::vector<ScanCase>& AllScanCases() {
  static const std::vector<ScanCase> cases = {
      {"QuotesOfEveryKind",
       "<a href=\"d q\"><A HREF='s q'><a href=none>",
       {{"d q", LinkKind::kHref, '"', 1}, {"s q", LinkKind::kHref, '\'', 1},
        {"none", LinkKind::kHref, 0, 1}}},
      {"SpacesAroundTheEqualsSign", "<img\nsrc =\n 'x.gif' >",
       {{"x.gif", LinkKind::kSrc, '\'', 3}}},
      {"AnUnquotedValueEndsAtTheTagsEnd", "<a href=x.htm>text", {{"x.htm", LinkKind::kHref, 0, 1}}},
      {"ASlashEndsNoUnquotedValue", "<a href=sub/x.htm/>", {{"sub/x.htm/", LinkKind::kHref, 0, 1}}},
      {"SelfClosingSlashBeforeTheName", "<img/src=x.gif/>", {{"x.gif/", LinkKind::kSrc, 0, 1}}},
      {"ControlsAndSpacesAtTheEndsAreLeftOut", "<a href=\"\t x \r\n\">",
       {{"x", LinkKind::kHref, '"', 1}}},
      {"AnEmptyValueIsALinkOfNoText", "<a href=\"\"><a href=''>",
       {{"", LinkKind::kHref, '"', 1}, {"", LinkKind::kHref, '\'', 1}}},
      {"AnEqualsSignWithNoValueIsNone", "<a href=>", {}},
      {"AnAttributeWithoutValueIsNone", "<a href>", {}},
      {"DataActionAndBase", "<object data=o.swf><form action=f.cgi><base href=\"b/\">",
       {{"o.swf", LinkKind::kData, 0, 1}, {"f.cgi", LinkKind::kAction, 0, 1},
        {"b/", LinkKind::kBase, '"', 1}}},
      {"StyleUrlsInAnyQuotes",
       "<p style=\"a:url(x.gif);b:URL( 'y.gif' ) ;c:url(  z.gif  )\">",
       {{"x.gif", LinkKind::kStyleUrl, 0, 1}, {"y.gif", LinkKind::kStyleUrl, '\'', 1},
        {"z.gif", LinkKind::kStyleUrl, 0, 1}}},
      {"AFunctionEndingInUrlIsNoUrl", "<p style=\"a:myurl(x.gif)\">", {}},
      {"StyleOfAnyTag", "<td style='background:url(t.gif)'>", {{"t.gif", LinkKind::kStyleUrl, 0, 1}}},
      {"EndTagsHoldNoLinks", "</a href=x.htm><a href=y.htm>", {{"y.htm", LinkKind::kHref, 0, 1}}},
      {"BogusCommentsHoldNoLinks",
       "<!DOCTYPE html><?xml href=a?></ href=b><a href=c>",
       {{"c", LinkKind::kHref, 0, 1}}},
      {"ALessThanThatStartsNoTagIsText", "1 < 2 <3 <a href=x>", {{"x", LinkKind::kHref, 0, 1}}},
      {"CommentsEndAtTheFirstDashDashGreaterThan",
       "<!-- a -- b <a href=x> --><a href=y><!---><a href=z>",
       {{"y", LinkKind::kHref, 0, 1}, {"z", LinkKind::kHref, 0, 1}}},
      {"ACommentThatIsNeverClosedRunsToTheEnd", "<a href=x><!-- <a href=y>",
       {{"x", LinkKind::kHref, 0, 1}}},
      {"RawTextEndsOnlyAtItsOwnEndTag",
       "<script>'</scripts><a href=x>'</SCRIPT ><a href=y><textarea><a href=z></textarea>",
       {{"y", LinkKind::kHref, 0, 1}}},
      {"ScriptSrcCountsThoughItsTextIsSkipped", "<script src=s.js>'<img src=t>'</script>",
       {{"s.js", LinkKind::kSrc, 0, 1}}},
      {"PlainTextIsTextToTheEnd", "<plaintext><a href=x></plaintext><a href=y>", {}},
      {"AQuoteThatIsNeverClosedCutsTheTagOff", "<a href=x><a href=\"y><a href=z>",
       {{"x", LinkKind::kHref, 0, 1}}},
      {"LongTagNamesAreNoneOfOurs", "<imgextra src=x><scripture src=y>", {}},
      {"LineOfTheLinksFirstByte", "<a\r\nhref=\n\"x\">\n\r<a href=y>",
       {{"x", LinkKind::kHref, '"', 3}, {"y", LinkKind::kHref, 0, 4}}},
  };
  return cases;
}

class ScanCases : public ::testing::TestWithParam<ScanCase> {};

// Vectors are compared whole, so a link too many, a missing one or a changed order fails as well
// as a wrong field.
TEST_P(ScanCases, FindsEachLinkWhereThePageWritesIt) {
  EXPECT_EQ(LinksOf(GetParam().page), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Scan, ScanCases, ::testing::ValuesIn(AllScanCases()),
                         [](const auto& row) { return std::string(row.param.name); });

// The span leaves out the spaces inside the quotes, so replacing its 10 bytes keeps them, the
// quotes and the rest of the tag as they were.
TEST(ScanPage, SpansPointIntoThePageSoThatALinkCanBeRewrittenInPlace) {
  const std::string page = "<p>\n<A Href = ' ../Old.htm ' title=x>";
  PageScan scan;
  ScanPage(page, ScanOptions{}, scan);
  ASSERT_EQ(scan.links.size(), 1u);
  const LinkSpan& link = scan.links[0];
  EXPECT_EQ(link.offset, page.find("../Old.htm"));
  EXPECT_EQ(link.length, 10u);
  std::string rewritten = page;
  rewritten.replace(link.offset, link.length, "../new.htm");
  EXPECT_EQ(rewritten, "<p>\n<A Href = ' ../new.htm ' title=x>");
}

// An a tag with both id and name gives two anchors, four and five. Of two ids on one tag only the
// first counts, so nine is missing, and seven stands in a comment.
TEST(ScanPage, AnchorsAreIdsOfAnyTagAndNamesOfATagsOnly) {
  const std::string page =
      "<h2 id=one><A NAME='two'><p name=three><a id=four name=five><meta name=six>"
      "<!-- <p id=seven> --><a id=eight id=nine>";
  PageScan scan;
  ScanOptions options;
  options.anchors = true;
  ScanPage(page, options, scan);
  std::vector<std::string> names;
  for (const AnchorSpan& anchor : scan.anchors) {
    names.emplace_back(SpanText(page, anchor.offset, anchor.length));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"one", "two", "four", "five", "eight"}));
  // The second scan goes into the same PageScan without asking for anchors, so those of the first
  // must be gone.
  ScanPage(page, ScanOptions{}, scan);
  EXPECT_TRUE(scan.anchors.empty()) << "not asked for";
}

TEST(ScanPage, LinesAreLeftAtZeroWhenNotAskedFor) {
  PageScan scan;
  ScanOptions options;
  options.lines = false;
  ScanPage("\n\n<a href=x>", options, scan);
  ASSERT_EQ(scan.links.size(), 1u);
  EXPECT_EQ(scan.links[0].line, 0);
}

// Without the clearing there would be three links here. The offset 8 is the length of <a href= and
// shows that the link left is the one of the second page.
TEST(ScanPage, ReusesItsVectorsAndClearsThemFirst) {
  PageScan scan;
  ScanPage("<a href=x><a href=y>", ScanOptions{}, scan);
  ScanPage("<a href=z>", ScanOptions{}, scan);
  ASSERT_EQ(scan.links.size(), 1u);
  EXPECT_EQ(scan.links[0].offset, 8u);
}

TEST(LineCounter, CountsEachKindOfBreakOnce) {
  const std::string_view text = "a\r\nb\n\rc\rd\ne\n\nf";
  LineCounter lines(text);
  EXPECT_EQ(lines.LineAt(0), 1);                 // a
  EXPECT_EQ(lines.LineAt(text.find('b')), 2);
  EXPECT_EQ(lines.LineAt(text.find('c')), 3);
  EXPECT_EQ(lines.LineAt(text.find('d')), 4);
  EXPECT_EQ(lines.LineAt(text.find('e')), 5);
  EXPECT_EQ(lines.LineAt(text.find('f')), 7);
  // The offset just past the last byte may be asked for too, and gives the line of the end of the
  // text.
  EXPECT_EQ(lines.LineAt(text.size()), 7);
}

}  // namespace
}  // namespace ts2
