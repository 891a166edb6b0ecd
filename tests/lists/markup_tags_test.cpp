/*
 * Checks the low-level scanning of markup: reading a tag's attributes, matching a tag's name, and
 * finding where a tag or comment ends. The attribute cases sit in one table, which a single
 * parameterized test runs through ReadTagAttributes; the name, lookup and skipping rules have
 * plain tests of their own. Positions are byte offsets into the text, and npos, here kNone, stands
 * for a construct that the text ends inside.
 */
#include "lists/markup_tags.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ts2 {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;  // name, value
constexpr std::size_t kNone = std::string_view::npos;

struct AttributesCase {
  const char* name;
  std::string_view tag;  // read from just after "<a"
  Pairs want;
  std::size_t end;  // where the text after the tag begins; kNone when the page ends first
};
// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of the
// struct's raw bytes.
void PrintTo(const AttributesCase& c, std::ostream* os) { *os << c.name; }


// An unquoted value runs to white space or '>', so in SlashesSeparate the last slash belongs to
// the value "1/", while in SelfClosing the closing quote has already ended the value and the slash
// is skipped.
const AttributesCase kAttributesCases[] = {
    {"NoAttributes", "<a>x", {}, 3},
    {"DoubleSingleAndNoQuotes", "<a x=\"1\" y='2' z=3>", {{"x", "1"}, {"y", "2"}, {"z", "3"}}, 19},
    {"WhiteSpaceAroundTheEquals", "<a x = \"1\"\r\n\ty\t=\t2 >", {{"x", "1"}, {"y", "2"}}, 20},
    {"AttributeWithoutValue", "<a hidden x=1>", {{"hidden", ""}, {"x", "1"}}, 14},
    {"EmptyQuotedValue", "<a x=\"\">", {{"x", ""}}, 8},
    {"GreaterThanInsideQuotes", "<a t='a>b' n=c>", {{"t", "a>b"}, {"n", "c"}}, 15},
    {"OtherQuoteInsideAValue", "<a t=\"it's\" u='say \"hi\"'>", {{"t", "it's"}, {"u", "say \"hi\""}},
     25},
    {"UnquotedValueEndsAtGreaterThan", "<a n=top>Top", {{"n", "top"}}, 9},
    {"UnquotedValueKeepsQuotesInside", "<a n=a'b>", {{"n", "a'b"}}, 9},
    {"SlashesSeparate", "<a/x=1/>", {{"x", "1/"}}, 8},
    {"SelfClosing", "<a x=\"1\"/>", {{"x", "1"}}, 10},
    {"QuoteInANameIsPartOfIt", "<a 'x=1>", {{"'x", "1"}}, 8},
    {"NameCaseIsKept", "<a NaMe=n>", {{"NaMe", "n"}}, 10},
    {"UnclosedQuoteRunsToTheEnd", "<a x=\"1>text", {}, kNone},
    {"UnclosedTag", "<a x=1", {}, kNone},
    {"EqualsAtTheEnd", "<a x=", {}, kNone},
};

class ReadTagAttributesTable : public ::testing::TestWithParam<AttributesCase> {};

TEST_P(ReadTagAttributesTable, GivesTheAttributesAndTheTagEnd) {
  const AttributesCase& c = GetParam();
  std::vector<TagAttribute> attributes;
  const std::size_t end = ReadTagAttributes(c.tag, 2, &attributes);
  EXPECT_EQ(end, c.end);
  // With no tag end the attributes are not compared, so the empty lists in the unclosed cases
  // promise nothing about what the vector then holds.
  if (end == kNone) return;
  Pairs got;
  for (const TagAttribute& a : attributes) got.emplace_back(a.name, a.value);
  EXPECT_EQ(got, c.want);
  // A null list is allowed, for callers that need only the end, and must not change it.
  EXPECT_EQ(ReadTagAttributes(c.tag, 2, nullptr), end);
}

INSTANTIATE_TEST_SUITE_P(Lists, ReadTagAttributesTable, ::testing::ValuesIn(kAttributesCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(MarkupTags, TagNamedAtTakesAnyLetterCaseAndAWholeName) {
  EXPECT_TRUE(TagNamedAt("<a>", 0, "A"));
  EXPECT_TRUE(TagNamedAt("x<A\nname=y>", 1, "A"));
  EXPECT_TRUE(TagNamedAt("<a/>", 0, "A"));
  // The end of the text ends a name just as white space, '/' or '>' does.
  EXPECT_TRUE(TagNamedAt("<a", 0, "A"));
  EXPECT_TRUE(TagNamedAt("<Meta name=x>", 0, "META"));
  EXPECT_FALSE(TagNamedAt("<abbr>", 0, "A"));
  EXPECT_FALSE(TagNamedAt("<area>", 0, "A"));
  EXPECT_FALSE(TagNamedAt("< a>", 0, "A"));
  EXPECT_FALSE(TagNamedAt("</a>", 0, "A"));
  EXPECT_TRUE(TagNamedAt("</a>", 0, "A", true));
  EXPECT_TRUE(TagNamedAt("</A >", 0, "A", true));
  EXPECT_FALSE(TagNamedAt("</abbr>", 0, "A", true));
  EXPECT_FALSE(TagNamedAt("<a>", 0, "A", true));
}

TEST(MarkupTags, AttributeValueIsTheFirstOfItsNameInAnyCase) {
  std::vector<TagAttribute> attributes;
  ASSERT_NE(ReadTagAttributes("<a Id=one id=two name>", 2, &attributes), kNone);
  EXPECT_EQ(AttributeValue(attributes, "ID"), std::optional<std::string_view>("one"));
  // An attribute without a value is present and empty, which differs from the nullopt of one that
  // is absent.
  EXPECT_EQ(AttributeValue(attributes, "NAME"), std::optional<std::string_view>(""));
  EXPECT_EQ(AttributeValue(attributes, "HREF"), std::nullopt);
}

TEST(MarkupTags, SkipMarkupEndsCommentsAndTagsAsABrowserDoes) {
  // Only "-->" ends a comment: the '>' at offset 7 is passed over, and the result is the offset of
  // 'x', 14.
  EXPECT_EQ(SkipMarkup("<!-- a > b -->x", 0), 14u);
  EXPECT_EQ(SkipMarkup("<!DOCTYPE html>x", 0), 15u);
  EXPECT_EQ(SkipMarkup("<?xml version=\"1.0\"?>x", 0), 21u);
  EXPECT_EQ(SkipMarkup("<img alt=\"a>b\">x", 0), 15u);
  EXPECT_EQ(SkipMarkup("</b >x", 0), 5u);
  EXPECT_EQ(SkipMarkup("<!-- never closed", 0), kNone);
  EXPECT_TRUE(MarkupAt("<b", 0));
  EXPECT_TRUE(MarkupAt("</", 0));
  EXPECT_TRUE(MarkupAt("<!", 0));
  EXPECT_FALSE(MarkupAt("< b", 0));
  EXPECT_FALSE(MarkupAt("<3", 0));
  EXPECT_FALSE(MarkupAt("<", 0));
}

}  // namespace
}  // namespace ts2
