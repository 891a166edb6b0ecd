#include "text/tag_case.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/case.h"

namespace ts2 {
namespace {

struct TagCase {
  const char* name;
  std::string_view page;
  int target;
  bool name_only;
  std::string_view want;
};

constexpr TagCase kTagCases[] = {
    {"LinkNamesOnly", R"(<a href="Page.htm">Link</a>)", kUpperCase, true,
     R"(<A href="Page.htm">Link</A>)"},
    {"LinkWholeTag", R"(<a href="Page.htm">Link</a>)", kUpperCase, false,
     R"(<A HREF="Page.htm">Link</A>)"},
    {"UnquotedValuesNamesOnly", "<img src=pic.gif width=10>", kUpperCase, true,
     "<IMG src=pic.gif width=10>"},
    {"UnquotedValuesWholeTag", "<img src=pic.gif width=10>", kUpperCase, false,
     "<IMG SRC=PIC.GIF WIDTH=10>"},
    {"DigitEndsNameNamesOnly", "<h1 class=x>", kUpperCase, true, "<H1 class=x>"},
    {"DigitEndsNameWholeTag", "<h1 class=x>", kUpperCase, false, "<H1 CLASS=X>"},
    {"SelfClosingNamesOnly", "<br/>", kUpperCase, true, "<BR/>"},
    {"SelfClosingWholeTag", "<br/>", kUpperCase, false, "<BR/>"},
    {"TagInCommentNamesOnly", "<!-- see <b>this</b> -->", kUpperCase, true,
     "<!-- see <B>this</B> -->"},
    {"TagInCommentWholeTag", "<!-- see <b>this</b> -->", kUpperCase, false,
     "<!-- see <B>this</B> -->"},
    {"DeclarationNamesOnly", "<!DOCTYPE html>", kUpperCase, true, "<!DOCTYPE html>"},
    {"DeclarationWholeTag", "<!DOCTYPE html>", kUpperCase, false, "<!DOCTYPE html>"},
    {"GreaterInQuoteNamesOnly", R"(<a title="x>y" href=z>)", kUpperCase, true,
     R"(<A title="x>y" href=z>)"},
    {"GreaterInQuoteEndsTagWholeTag", R"(<a title="x>y" href=z>)", kUpperCase, false,
     R"(<A TITLE="x>y" href=z>)"},
    {"LessInRunningTextNamesOnly", "a < b and c > d", kUpperCase, true, "a < b and c > d"},
    {"LessInRunningTextWholeTag", "a < b and c > d", kUpperCase, false, "a < B AND C > d"},
    {"LowerWholeTag", "<TABLE BORDER=1>", kLowerCase, false, "<table border=1>"},
    {"LowerNamesOnly", "<TABLE BORDER=1>", kLowerCase, true, "<table BORDER=1>"},
    {"UnfinishedTagNameAtPageEnd", "x<b", kUpperCase, false, "x<b"},
    {"LastLetterOfPageNeverConverted", "a<br", kUpperCase, false, "a<Br"},
    {"TagAtPageEnd", "x<br>", kUpperCase, false, "x<BR>"},
    {"SingleCharacter", "a", kUpperCase, false, "a"},
    {"EmptyPage", "", kUpperCase, false, ""},
    {"AlreadyUpper", R"(<A HREF="x">t</A>)", kUpperCase, false, R"(<A HREF="x">t</A>)"},
    {"TextOutsideTagsAndEntitiesKept", "caf&eacute; <b>x</b> &amp;", kUpperCase, false,
     "caf&eacute; <B>x</B> &amp;"},
    {"QuoteOutsideTagIsClearedByTagStart", R"(say "hi <b x>")", kUpperCase, false,
     R"(say "hi <B X>")"},
    {"SingleQuotesDoNotProtect", "<a title='x y'>", kUpperCase, false, "<A TITLE='X Y'>"},
    {"QuotedValueKeptAfterName", R"(<a class="Main" id=b>)", kUpperCase, false,
     R"(<A CLASS="Main" ID=B>)"},
    {"TagSpanningLines", "<a\r\nhref=x>", kUpperCase, false, "<A\r\nHREF=X>"},
    {"TagSpanningLinesNamesOnly", "<a\r\nhref=x>", kUpperCase, true, "<A\r\nhref=x>"},
    {"AccentedLettersInTagKept", "<p\xE9 x>", kUpperCase, false, "<P\xE9 X>"},
    {"LessBeforeBangAtEndIsNoTag", "a<!", kUpperCase, false, "a<!"},
    {"NoTargetChangesNothing", "<a href=x>", kNotLetter, false, "<a href=x>"},
    {"UnknownTargetChangesNothing", "<a href=x>", 7, false, "<a href=x>"},
};

class ConvertTagsTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(ConvertTagsTest, GivesThePageByteForByte) {
  const TagCase& c = GetParam();
  EXPECT_EQ(ConvertTags(c.page, c.target, c.name_only), c.want);
}

INSTANTIATE_TEST_SUITE_P(Tags, ConvertTagsTest, ::testing::ValuesIn(kTagCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TagTargetCase, KnowsOnlyTheTwoChoiceTexts) {
  EXPECT_EQ(TagTargetCase("Upper"), kUpperCase);
  EXPECT_EQ(TagTargetCase("Lower"), kLowerCase);
  EXPECT_EQ(TagTargetCase("upper"), kNotLetter);
  EXPECT_EQ(TagTargetCase(""), kNotLetter);
  EXPECT_EQ(TagTargetCase("Proper"), kNotLetter);
}

TEST(ConvertTags, HandlesPagesOfAnyLength) {
  std::string page(70000, 'x');
  page += "<b>y</b>.";
  std::string want(70000, 'x');
  want += "<B>y</B>.";
  EXPECT_EQ(ConvertTags(page, kUpperCase, false), want);
}

}  // namespace
}  // namespace ts2
