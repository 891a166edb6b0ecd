/*
 * Checks how image tags in a page text get an ALT attribute, and three functions that take the
 * text of a tag apart. A table of pages goes through InsertAltText and is compared as whole
 * strings, so a byte changed outside the inserted attribute fails a row as surely as a wrong
 * attribute does. TagBody, HasAltAttr and SrcLeafName are called directly, which helps narrow a
 * failing page down to tag extent, ALT detection or leaf name.
 */
#include "text/alt_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace ts2 {
namespace {

// One page and the exact text expected back. The views point at string literals, which live as
// long as the program, so rows can be constexpr and copied freely. With enclose true the inserted
// text stands in square brackets.
struct AltCase {
  const char* name;
  std::string_view page;
  std::string_view default_alt;
  bool enclose;
  std::string_view want;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AltCase; without it a failing row would be printed as raw bytes.
void PrintTo(const AltCase& c, std::ostream* os) { *os << c.name; }


// A tag ends at the first greater-than sign even inside quotes, so GreaterInQuoteEndsTag gets its
// attribute in the middle of the title value. The default text Leaf in angle brackets asks for the
// file name, while the plain word leaf is written as given. For images\pic.gif the leaf is
// pic.gif, but images/pic.gif stays whole, as forward slashes do not split. Tags inside script,
// style, title, textarea and CDATA are left alone, yet one in an HTML comment does get its ALT.
constexpr AltCase kAltCases[] = {
    {"DefaultEnclosed", R"(<IMG SRC="pic.gif">)", "Image", true,
     R"(<IMG SRC="pic.gif" ALT="[Image]">)"},
    {"PictureNotEnclosed", R"(<img src="pic.gif">)", "Picture", false,
     R"(<img src="pic.gif" ALT="Picture">)"},
    {"LeafBehindBackslash", R"(<img src="images\pic.gif">)", "<Leaf>", false,
     R"(<img src="images\pic.gif" ALT="pic.gif">)"},
    {"LeafKeepsForwardSlashes", R"(<img src="images/pic.gif">)", "<Leaf>", true,
     R"(<img src="images/pic.gif" ALT="[images/pic.gif]">)"},
    {"LeafWithoutSrc", "<img width=10>", "<Leaf>", false,
     R"(<img width=10 ALT="Error in SRC parameter">)"},
    {"LeafWithoutSrcEnclosed", "<img width=10>", "<Leaf>", true,
     R"(<img width=10 ALT="[Error in SRC parameter]">)"},
    {"EmptyAltKept", R"(<img src="a.gif" alt="">)", "Image", true, R"(<img src="a.gif" alt="">)"},
    {"EmptyAltKeptWithLeaf", R"(<img src="a.gif" alt="">)", "<Leaf>", false,
     R"(<img src="a.gif" alt="">)"},
    {"UnquotedAltKept", R"(<IMG ALT=Logo SRC="a.gif">)", "Picture", false,
     R"(<IMG ALT=Logo SRC="a.gif">)"},
    {"AltInMixedCaseKept", R"(<img src="a.gif" aLt="x">)", "Image", true,
     R"(<img src="a.gif" aLt="x">)"},
    {"SpacedAltNotRecognised", R"(<img src="a.gif" alt = "x">)", "Image", false,
     R"(<img src="a.gif" alt = "x" ALT="Image">)"},
    {"AltAtEndOfLongerNameCounts", R"(<img src="a.gif" data-alt="x">)", "Image", false,
     R"(<img src="a.gif" data-alt="x">)"},
    {"AltInsideValueCounts", R"(<img src="salt=1.gif">)", "Image", false,
     R"(<img src="salt=1.gif">)"},
    {"SlashBeforeEndKept", R"(<img src="a.gif" />)", "Image", false,
     R"(<img src="a.gif" / ALT="Image">)"},
    {"LongerNameBeginningWithImg", R"(<imgx src="a.gif">)", "Image", false,
     R"(<imgx src="a.gif" ALT="Image">)"},
    {"MixedCaseName", R"(<ImG src="a.gif">)", "Image", false, R"(<ImG src="a.gif" ALT="Image">)"},
    {"TagInComment", R"(<!-- <img src="a.gif"> -->)", "Image", false,
     R"(<!-- <img src="a.gif" ALT="Image"> -->)"},
    {"UnclosedTagAtPageEnd", R"(x<img src="a.gif")", "Image", false,
     R"(x<img src="a.gif" ALT="Image")"},
    {"BareNameAtPageEnd", "x<img", "Image", true, R"(x<img ALT="[Image]")"},
    {"ShortNameAtPageEndIsNoTag", "x<im", "Image", false, "x<im"},
    {"LessAtPageEnd", "x<", "Image", false, "x<"},
    {"DoubledLess", "<<img src=a>", "Image", false, R"(<<img src=a ALT="Image">)"},
    {"LessInsideTagIsNotScanned", R"(<img src="a.gif" <img>)", "Image", false,
     R"(<img src="a.gif" <img ALT="Image">)"},
    {"GreaterInQuoteEndsTag", R"(<img title=">" src="a.gif">)", "Image", false,
     R"(<img title=" ALT="Image">" src="a.gif">)"},
    {"TwoTagsOneWithAlt", R"(<img src="a.gif"><IMG SRC="b.gif" ALT="b">)", "Image", true,
     R"(<img src="a.gif" ALT="[Image]"><IMG SRC="b.gif" ALT="b">)"},
    {"TagSpanningLines", "<img\r\nsrc=\"a.gif\">\r\n<p>", "Image", false,
     "<img\r\nsrc=\"a.gif\" ALT=\"Image\">\r\n<p>"},
    {"LeafFromMixedCaseSrc", R"(<img SrC="x\y\z.gif">)", "<Leaf>", false,
     R"(<img SrC="x\y\z.gif" ALT="z.gif">)"},
    {"LeafFromLastSrcRun", R"(<img src="a.gif" title="x src=b.gif">)", "<Leaf>", false,
     R"(<img src="a.gif" title="x src=b.gif" ALT="b.gif">)"},
    {"LeafOfSingleQuotedValue", "<img src='../images/sqlitepie.jpg' width=280 height=250>",
     "<Leaf>", false,
     R"(<img src='../images/sqlitepie.jpg' width=280 height=250 ALT="../images/sqlitepie.jpg">)"},
    {"LeafOfSingleQuotedValueBehindBackslash", R"(<img src='images\pic.gif'>)", "<Leaf>", true,
     R"(<img src='images\pic.gif' ALT="[pic.gif]">)"},
    {"LeafOfUnquotedValue", R"(<img title="t" src=a.gif>)", "<Leaf>", false,
     R"(<img title="t" src=a.gif ALT="a.gif">)"},
    {"LeafOfUnquotedValueAlone", "<img src=a.gif>", "<Leaf>", false,
     R"(<img src=a.gif ALT="a.gif">)"},
    {"LeafOfUnquotedValueEndsAtWhiteSpace", "<img src=x\\y.gif\r\nwidth=1 />", "<Leaf>", false,
     "<img src=x\\y.gif\r\nwidth=1 / ALT=\"y.gif\">"},
    {"LeafOfValueBehindWhiteSpace", R"(<img src= "images\pic.gif">)", "<Leaf>", false,
     R"(<img src= "images\pic.gif" ALT="pic.gif">)"},
    {"LeafOfValueEndingInBackslash", R"(<img src="dir\">)", "<Leaf>", false,
     R"(<img src="dir\" ALT="dir\">)"},
    {"LeafOfSingleQuotedValueEndingInBackslash", R"(<img src='dir\'>)", "<Leaf>", false,
     R"(<img src='dir\' ALT="dir\">)"},
    {"LeafOfUnclosedValueRunsToTagEnd", R"(x<img src="a.gif)", "<Leaf>", false,
     R"(x<img src="a.gif ALT="a.gif")"},
    {"LeafWithDoubleQuoteKeptAsReference", R"(<img src='say"hi".gif'>)", "<Leaf>", false,
     R"(<img src='say"hi".gif' ALT="say&quot;hi&quot;.gif">)"},
    {"LeafOfEmptyValue", R"(<img title="t" src="">)", "<Leaf>", false,
     R"(<img title="t" src="" ALT="Error in SRC parameter">)"},
    {"LeafOfMissingValue", "<img src= >", "<Leaf>", true,
     R"(<img src=  ALT="[Error in SRC parameter]">)"},
    {"ImgWrittenByAScriptKept",
     R"(<script>h += "<img src='" + s + "'>";</SCRIPT ><img src="a.gif">)", "Image", false,
     R"(<script>h += "<img src='" + s + "'>";</SCRIPT ><img src="a.gif" ALT="Image">)"},
    {"ImgInStyleTitleAndTextareaKept",
     "<style>/* <img> */</style><title><img></title><textarea><img></textarea><img>", "Image",
     false, R"(<style>/* <img> */</style><title><img></title><textarea><img></textarea><img ALT="Image">)"},
    {"ImgInCdataKept", "<![CDATA[<img src=a>]]><img src=b>", "Image", false,
     R"(<![CDATA[<img src=a>]]><img src=b ALT="Image">)"},
    {"ScriptWithoutEndKeepsTheRest", "<script type=x>a<b; <img src=a>", "Image", false,
     "<script type=x>a<b; <img src=a>"},
    {"LongerNameIsNoScript", "<scripts><img src=a>", "Image", false,
     R"(<scripts><img src=a ALT="Image">)"},
    {"OtherDefaultTextWrittenAsGiven", R"(<img src="a.gif">)", "leaf", false,
     R"(<img src="a.gif" ALT="leaf">)"},
    {"PageWithoutImgKept", "<p>no pictures</p><im g>", "Image", true, "<p>no pictures</p><im g>"},
    {"EmptyPage", "", "Image", true, ""},
};

class InsertAltTextTest : public ::testing::TestWithParam<AltCase> {};

TEST_P(InsertAltTextTest, GivesThePageByteForByte) {
  const AltCase& c = GetParam();
  EXPECT_EQ(InsertAltText(c.page, c.default_alt, c.enclose), c.want);
}

// The row name becomes part of the test name, so names in the table must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Alt, InsertAltTextTest, ::testing::ValuesIn(kAltCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The second argument counts from 1: position 1 of "img a>b>" gives "img a". A start on the
// closing sign, or one past the last character (4 for "abc"), gives an empty text.
TEST(TagBody, RunsToTheNextGreaterOrTheEndOfTheText) {
  EXPECT_EQ(TagBody("img a>b>", 1), "img a");
  EXPECT_EQ(TagBody("abc", 2), "bc");
  EXPECT_EQ(TagBody("a>", 2), "");
  EXPECT_EQ(TagBody("abc", 4), "");
}

// What counts is the four characters alt= in a row, in either case, not a parsed attribute. So
// "xalt=1" is a hit, while "alt =x" with its space is not.
TEST(HasAltAttr, FindsALetterCaseFreeAltEqualsAnywhere) {
  struct Case {
    std::string_view tag;
    int want;
  };
  constexpr Case kCases[] = {
      {"img alt=x", 1},  {"img ALT=x", 1}, {"img aLt=", 1},   {"alt=", 1},
      {"img xalt=1", 1}, {"img alt =x", 0}, {"img lt=x", 0},  {"img alt", 0},
      {"", 0},           {"al=t", 0},       {"img a l t=", 0},
  };
  for (const Case& c : kCases) EXPECT_EQ(HasAltAttr(c.tag), c.want) << c.tag;
}

// Two choices of "last" matter here: the last src= supplies the value, and the last backslash in
// that value starts the name. d:\x\y.gif gives y.gif in double quotes, single quotes or none.
TEST(SrcLeafName, TakesTheValueOfTheLastSrcBehindItsLastBackslashInAnyQuoting) {
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  // A value ending in its backslash has nothing behind it, so the whole value is expected: a lone
  // backslash gives a backslash. A missing src, an empty value and an empty text share one error
  // text, which InsertAltText writes into the page as the ALT value.
  constexpr Case kCases[] = {
      {R"(img src="a\b.gif")", "b.gif"},
      {R"(img src="p.gif" )", "p.gif"},
      {R"(img src="d:\x\y.gif")", "y.gif"},
      {R"(img SRC='d:\x\y.gif')", "y.gif"},
      {R"(img src=d:\x\y.gif)", "y.gif"},
      {R"(img src=\)", "\\"},
      {"img width=1", "Error in SRC parameter"},
      {"img src=", "Error in SRC parameter"},
      {"", "Error in SRC parameter"},
  };
  for (const Case& c : kCases) EXPECT_EQ(SrcLeafName(c.text), c.want) << c.text;
}

// The second tag begins at offset 80017 of the page but at 80029 of the result, because the first
// insertion adds 12 characters. It is also cut off at the page end, so its attribute goes behind
// the last character.
TEST(InsertAltText, HandlesPagesOfAnyLength) {
  const std::string filler(40000, '.');
  const std::string page = filler + R"(<img src="a.gif">)" + filler + "<img";
  const std::string want =
      filler + R"(<img src="a.gif" ALT="Image">)" + filler + R"(<img ALT="Image")";
  EXPECT_EQ(InsertAltText(page, "Image", false), want);
}

}  // namespace
}  // namespace ts2
