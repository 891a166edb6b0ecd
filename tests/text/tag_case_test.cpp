/*
 * Feeds small HTML pages to ConvertTags and compares the result with the whole expected page, so a
 * changed byte outside the tags fails just as a missed letter inside them does. The pages sit in
 * one table, and the parameterised test takes its rows one at a time; a row carries its own input,
 * switches and result, and nothing passes from one row to the next. Two plain tests add how a
 * choice text becomes the target case and how a tag far into a long page is handled.
 */
#include "text/tag_case.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/case.h"

namespace ts2 {
namespace {

// One page with its switches and the page expected back. The views point into string literals, so
// copies of a row stay valid for the whole run.
struct TagCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores, or GoogleTest refuses the suite.
  const char* name;
  std::string_view page;
  // A plain int, so that a row can also pass a number that is none of the named cases, as the last
  // row does with 7.
  int target;
  // True converts the tag name and leaves attribute names alone; false converts both. Attribute
  // values keep their letters either way.
  bool name_only;
  std::string_view want;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of TagCase.
// Without it a failure would show the raw bytes of the row.
void PrintTo(const TagCase& c, std::ostream* os) { *os << c.name; }


// The rows fix where a tag begins and ends. A > ends it even between quotes: after title="x>y" the
// href that follows counts as text and keeps its small letters, while a < between quotes starts
// nothing. Script, style, title and textarea keep their content up to their own end tag, or to the
// end of the page if there is none. A letter that is the very last character of the page is left
// alone: a<br gives a<Br, and x<b stays x<b.
constexpr TagCase kTagCases[] = {
    {"LinkNamesOnly", R"(<a href="Page.htm">Link</a>)", kUpperCase, true,
     R"(<A href="Page.htm">Link</A>)"},
    {"LinkWholeTag", R"(<a href="Page.htm">Link</a>)", kUpperCase, false,
     R"(<A HREF="Page.htm">Link</A>)"},
    {"UnquotedValuesNamesOnly", "<img src=pic.gif width=10>", kUpperCase, true,
     "<IMG src=pic.gif width=10>"},
    {"UnquotedValuesKeptWholeTag", "<img src=pic.gif width=10>", kUpperCase, false,
     "<IMG SRC=pic.gif WIDTH=10>"},
    {"DigitEndsNameNamesOnly", "<h1 class=x>", kUpperCase, true, "<H1 class=x>"},
    {"DigitEndsNameWholeTag", "<h1 class=x>", kUpperCase, false, "<H1 CLASS=x>"},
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
    {"LessInRunningTextWholeTag", "a < b and c > d", kUpperCase, false, "a < b and c > d"},
    {"LessBeforeDigitIsText", "<pre>where b<10 OR c=1;</pre>", kUpperCase, false,
     "<PRE>where b<10 OR c=1;</PRE>"},
    {"LessBeforeOtherSignsIsText", "<p>x <= y <- z <3 <= <# </p>", kUpperCase, false,
     "<P>x <= y <- z <3 <= <# </P>"},
    {"ProcessingInstructionKept", R"(<?xml version="1.0"?>)" "\n<html>", kUpperCase, false,
     R"(<?xml version="1.0"?>)" "\n<HTML>"},
    {"LowerWholeTag", "<TABLE BORDER=1>", kLowerCase, false, "<table border=1>"},
    {"LowerNamesOnly", "<TABLE BORDER=1>", kLowerCase, true, "<table BORDER=1>"},
    {"DoubleQuotedValueKept", R"(<a class="Main" id=b>)", kUpperCase, false,
     R"(<A CLASS="Main" ID=b>)"},
    {"SingleQuotedValueKept", "<a href='about.html' title='x y'>", kUpperCase, false,
     "<A HREF='about.html' TITLE='x y'>"},
    {"SingleQuotedAnchorKept", "<a name='fig21'></a>", kUpperCase, false,
     "<A NAME='fig21'></A>"},
    {"WhiteSpaceAroundEquals", "<a href = \"Page.htm\" name =\tx>", kUpperCase, false,
     "<A HREF = \"Page.htm\" NAME =\tx>"},
    {"ValueWithoutQuotesEndsAtWhiteSpace", "<td align=left valign=top>", kUpperCase, false,
     "<TD ALIGN=left VALIGN=top>"},
    {"ApostropheInsideUnquotedValue", "<a title=it's href=b>c", kUpperCase, false,
     "<A TITLE=it's HREF=b>c"},
    {"QuoteInsideUnquotedValue", R"(<a title=say"hi href=b>c)", kUpperCase, false,
     R"(<A TITLE=say"hi HREF=b>c)"},
    {"EmptyValueBeforeEnd", "<a href=>x</a>", kUpperCase, false, "<A HREF=>x</A>"},
    {"AttributeWithoutValue", "<input type=checkbox checked name=c>", kUpperCase, false,
     "<INPUT TYPE=checkbox CHECKED NAME=c>"},
    {"LessInDoubleQuotedValueStartsNothing", R"(<a title="<b>" href=x>)", kUpperCase, false,
     R"(<A TITLE="<b>" href=x>)"},
    {"LessInSingleQuotedValueStartsNothing", "<a title='a<b c' href=x>", kUpperCase, false,
     "<A TITLE='a<b c' HREF=x>"},
    {"LessInUnquotedValueStartsNothing", "<a href=x<y.htm class=c>", kUpperCase, false,
     "<A HREF=x<y.htm CLASS=c>"},
    {"LessBetweenAttributesStartsATag", R"(<a href="x" <b>t)", kUpperCase, true,
     R"(<A href="x" <B>t)"},
    {"ScriptContentKept",
     "<script>for(var i=0; i<sponsors.length; i++) if (a && b<c) go();</script>.", kUpperCase,
     false, "<SCRIPT>for(var i=0; i<sponsors.length; i++) if (a && b<c) go();</SCRIPT>."},
    {"ScriptAttributesConverted", R"(<script type="text/javascript">a<b</script>.)",
     kUpperCase, false, R"(<SCRIPT TYPE="text/javascript">a<b</SCRIPT>.)"},
    {"ScriptNamesInAnyCase", "<sCrIpT>x<y</ScRiPt ><b>.", kUpperCase, true,
     "<SCRIPT>x<y</SCRIPT ><B>."},
    {"ScriptEndTagNeedsItsWholeName", "<script>'</scripts>'; a<b</script>.", kUpperCase, true,
     "<SCRIPT>'</scripts>'; a<b</SCRIPT>."},
    {"ScriptWithoutEndKeepsTheRest", "<script>a<b; <i>x</i>", kUpperCase, false,
     "<SCRIPT>a<b; <i>x</i>"},
    {"SelfClosedScriptStillHasContent", R"(<script src="a.js"/><b>x</b></script>.)",
     kUpperCase, false, R"(<SCRIPT SRC="a.js"/><b>x</b></SCRIPT>.)"},
    {"LongerNameIsNoScript", "<scripts>a<b>.", kUpperCase, true, "<SCRIPTS>a<B>."},
    {"ScriptInLowerCase", "<SCRIPT LANGUAGE=JavaScript>A<B</SCRIPT>.", kLowerCase, false,
     "<script language=JavaScript>A<B</script>."},
    {"StyleContentKept", "<style>p>a { color: Red }</style><p>.", kUpperCase, false,
     "<STYLE>p>a { color: Red }</STYLE><P>."},
    {"TitleContentKept", "<title>a<b>c</title><p>.", kUpperCase, false,
     "<TITLE>a<b>c</TITLE><P>."},
    {"TextareaContentKept", "<textarea name=t><p>x</textarea><p>.", kUpperCase, false,
     "<TEXTAREA NAME=t><p>x</TEXTAREA><P>."},
    {"CommentedOutScriptKeepsItsContent", "<!-- <script>a<b</script> --><i>.", kUpperCase,
     true, "<!-- <SCRIPT>a<b</SCRIPT> --><I>."},
    {"CdataKept", "<![CDATA[ a<b && <i>x</i> ]]><i>.", kUpperCase, false,
     "<![CDATA[ a<b && <i>x</i> ]]><I>."},
    {"CdataWithoutEndKeepsTheRest", "<![CDATA[ <b>x</b>", kUpperCase, false,
     "<![CDATA[ <b>x</b>"},
    {"UnfinishedTagNameAtPageEnd", "x<b", kUpperCase, false, "x<b"},
    {"LastLetterOfPageNeverConverted", "a<br", kUpperCase, false, "a<Br"},
    {"TagAtPageEnd", "x<br>", kUpperCase, false, "x<BR>"},
    {"SingleCharacter", "a", kUpperCase, false, "a"},
    {"EmptyPage", "", kUpperCase, false, ""},
    {"AlreadyUpper", R"(<A HREF="x">t</A>)", kUpperCase, false, R"(<A HREF="x">t</A>)"},
    {"TextOutsideTagsAndEntitiesKept", "caf&eacute; <b>x</b> &amp;", kUpperCase, false,
     "caf&eacute; <B>x</B> &amp;"},
    {"QuoteOutsideTagIsText", R"(say "hi <b x>")", kUpperCase, false, R"(say "hi <B X>")"},
    {"TagSpanningLines", "<a\r\nhref=x>", kUpperCase, false, "<A\r\nHREF=x>"},
    {"TagSpanningLinesNamesOnly", "<a\r\nhref=x>", kUpperCase, true, "<A\r\nhref=x>"},
    {"AccentedLettersInTagKept", "<p\xE9 x>", kUpperCase, false, "<P\xE9 X>"},
    {"LessBeforeBangAtEndIsNoTag", "a<!", kUpperCase, false, "a<!"},
    {"NoTargetChangesNothing", "<a href=x>", kNotLetter, false, "<a href=x>"},
    {"UnknownTargetChangesNothing", "<a href=x>", 7, false, "<a href=x>"},
};

// Needs no members: the row comes from GetParam, and a new fixture object is made for each one.
class ConvertTagsTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(ConvertTagsTest, GivesThePageByteForByte) {
  const TagCase& c = GetParam();
  EXPECT_EQ(ConvertTags(c.page, c.target, c.name_only), c.want);
}

// The lambda replaces GoogleTest's running numbers with the row's name, so a single row can be
// picked with a filter such as Tags/ConvertTagsTest.GivesThePageByteForByte/SelfClosingWholeTag.
INSTANTIATE_TEST_SUITE_P(Tags, ConvertTagsTest, ::testing::ValuesIn(kTagCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The match is exact, letter case included. A text it doesn't know gives kNotLetter, and the row
// NoTargetChangesNothing shows that ConvertTags then returns the page as it was.
TEST(TagTargetCase, KnowsOnlyTheTwoChoiceTexts) {
  EXPECT_EQ(TagTargetCase("Upper"), kUpperCase);
  EXPECT_EQ(TagTargetCase("Lower"), kLowerCase);
  EXPECT_EQ(TagTargetCase("upper"), kNotLetter);
  EXPECT_EQ(TagTargetCase(""), kNotLetter);
  EXPECT_EQ(TagTargetCase("Proper"), kNotLetter);
}

// The tag starts at offset 70000, beyond the 65535 that a 16-bit position can hold; such a
// position would wrap round to 4464 and the tag would be missed or misplaced.
TEST(ConvertTags, HandlesPagesOfAnyLength) {
  std::string page(70000, 'x');
  page += "<b>y</b>.";
  std::string want(70000, 'x');
  want += "<B>y</B>.";
  EXPECT_EQ(ConvertTags(page, kUpperCase, false), want);
}

}  // namespace
}  // namespace ts2
