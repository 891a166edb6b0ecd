// Where a link's text leads, from the text and its page alone.
#include "links/link_target.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ts2 {
namespace {

// The generator below turns name into the test's name, so it must be unique in its table and hold
// nothing but letters, digits and underscores, which GoogleTest requires.
struct DecodeCase {
  const char* name;
  std::string_view text;
  // Compared byte for byte. A character up to U+00FF is wanted as its one Latin-1 byte and one
  // above as UTF-8, so &eacute; gives E9 while &#x20AC; gives E2 82 AC.
  std::string_view want;
};

// A number may lack its semicolon, as &#0097 does, but a name may not: &amp without one stays as
// written. The value 99999999999 does not fit 32 bits, so a decoder that let it wrap could end on
// an ordinary character instead of EF BF BD.
constexpr DecodeCase kReferenceCases[] = {
    {"NoReference", "a.htm?x=1", "a.htm?x=1"},
    {"Markup", "&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
    {"Latin1Names", "caf&eacute;&nbsp;&yuml;&AElig;", "caf\xE9\xA0\xFF\xC6"},
    {"NamesTellLetterCaseApart", "&Eacute;&AMP;", "\xC9&AMP;"},
    {"Decimal", "&#97;&#0097", "aa"},
    {"Hex", "&#x61;&#X41;", "aA"},
    {"AboveLatin1IsUtf8", "&#x20AC;&#128512;", "\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"NulSurrogateAndTooLargeAreTheReplacementCharacter", "&#0;&#xD800;&#x110000;&#99999999999;",
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"UnknownNamesAndLoneAmpersandsStay", "&bogus; & &amp &# &#x;", "&bogus; & &amp &# &#x;"},
};

class ReferenceCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ReferenceCases, DecodeAsABrowserDoesInAnAttribute) {
  EXPECT_EQ(DecodeCharacterReferences(GetParam().text), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(References, ReferenceCases, ::testing::ValuesIn(kReferenceCases),
                         [](const auto& row) { return std::string(row.param.name); });

// In %zz%%41 the first percent has no hex digits after it and the second is followed by another
// percent, so both stay. The scan must then go on at the very next character, or the %41 that
// gives the A would be missed.
TEST(PercentDecode, TurnsTwoHexDigitsIntoTheirByteAndLeavesAnyOtherPercent) {
  EXPECT_EQ(PercentDecode("a%20b%2fc%2F%e9"), "a b/c/\xE9");
  EXPECT_EQ(PercentDecode("100%"), "100%");
  EXPECT_EQ(PercentDecode("%4"), "%4");
  EXPECT_EQ(PercentDecode("%zz%%41"), "%zz%A");
}

// A row gives the page and the link text, then each field wanted of the LinkTarget.
struct ResolveCase {
  const char* name;
  const char* page;  // below the site folder
  std::string_view text;
  TargetKind kind;
  // Decoded, with no leading slash. It is empty for the top folder itself, and also when the kind
  // is not kInSite, so the kind must be read first.
  const char* path;
  // True when the text ends in a slash or in a dot-dot step, so that x/ and x give the same path
  // but can be told apart.
  bool names_folder;
  const char* fragment;  // nullptr when there is none
};

// Dot segments count after percent decoding: from sub/page.htm the text .%2E/%2e/a.htm reads as ..
// then . and leads to a.htm. Each .. takes one folder off, so ../../a.htm works from
// sub/deep/page.htm but leaves the site from sub/page.htm. A colon makes a scheme if what stands
// before it starts with a letter and has no slash.
constexpr ResolveCase kResolveCases[] = {
    {"SameFolder", "sub/page.htm", "a.htm", TargetKind::kInSite, "sub/a.htm", false, nullptr},
    {"Subfolder", "page.htm", "x/y/a.htm", TargetKind::kInSite, "x/y/a.htm", false, nullptr},
    {"ParentFolder", "sub/deep/page.htm", "../../a.htm", TargetKind::kInSite, "a.htm", false,
     nullptr},
    {"AboveTheTopFolder", "sub/page.htm", "../../a.htm", TargetKind::kOutOfSite, "", false, nullptr},
    {"EncodedDots", "sub/page.htm", ".%2E/%2e/a.htm", TargetKind::kInSite, "a.htm", false, nullptr},
    {"FromTheTopFolder", "sub/page.htm", "/x/a.htm", TargetKind::kInSite, "x/a.htm", false, nullptr},
    {"TheTopFolderItself", "sub/page.htm", "/", TargetKind::kInSite, "", true, nullptr},
    {"EmptySegmentsAreDropped", "page.htm", "x//a.htm", TargetKind::kInSite, "x/a.htm", false,
     nullptr},
    {"TrailingSlashNamesAFolder", "page.htm", "x/", TargetKind::kInSite, "x", true, nullptr},
    {"TrailingDotDotNamesAFolder", "x/y/page.htm", "..", TargetKind::kInSite, "x", true, nullptr},
    {"PercentEncodedName", "page.htm", "my%20page.htm", TargetKind::kInSite, "my page.htm", false,
     nullptr},
    {"QueryAndFragmentCutOff", "page.htm", "a.htm?b=c/d#e?f", TargetKind::kInSite, "a.htm", false,
     "e?f"},
    {"FragmentAloneIsThePage", "sub/page.htm", "#top", TargetKind::kInSite, "sub/page.htm", false,
     "top"},
    {"QueryAloneIsThePage", "sub/page.htm", "?x=1", TargetKind::kInSite, "sub/page.htm", false,
     nullptr},
    {"EmptyIsThePage", "page.htm", "", TargetKind::kInSite, "page.htm", false, nullptr},
    {"BackslashesAreSlashes", "page.htm", "x\\a.htm", TargetKind::kInSite, "x/a.htm", false,
     nullptr},
    {"TabsAndBreaksDropped", "page.htm", "a\t.\nh\rtm", TargetKind::kInSite, "a.htm", false,
     nullptr},
    {"Scheme", "page.htm", "http://example.com/a.htm", TargetKind::kNotLocal, "", false, nullptr},
    {"SchemeInAnyCase", "page.htm", "MailTo:me@example.com", TargetKind::kNotLocal, "", false,
     nullptr},
    {"SchemeWithDigitsAndSigns", "page.htm", "svn+ssh.2:x", TargetKind::kNotLocal, "", false,
     nullptr},
    {"ColonAfterASlashIsNoScheme", "page.htm", "x/a:b.htm", TargetKind::kInSite, "x/a:b.htm", false,
     nullptr},
    {"ColonAfterADigitFirstIsNoScheme", "page.htm", "1x:a.htm", TargetKind::kInSite, "1x:a.htm",
     false, nullptr},
    {"AnotherHost", "page.htm", "//example.com/a.htm", TargetKind::kNotLocal, "", false, nullptr},
    {"AnotherHostWithBackslashes", "page.htm", "\\\\example.com\\a.htm", TargetKind::kNotLocal, "",
     false, nullptr},
};

class ResolveCases : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveCases, LeadsWhereABrowserGoes) {
  const ResolveCase& c = GetParam();
  const LinkTarget target = ResolveLink(c.text, PageBase(c.page));
  EXPECT_EQ(target.kind, c.kind);
  EXPECT_EQ(target.path, c.path);
  EXPECT_EQ(target.names_folder, c.names_folder);
  // The flag is compared apart from the text because an empty fragment and a missing one both give
  // an empty string.
  EXPECT_EQ(target.has_fragment, c.fragment != nullptr);
  EXPECT_EQ(target.fragment, c.fragment == nullptr ? "" : c.fragment);
  // No row decodes to a slash or a NUL inside a name, so the flag must stay false even for links
  // that leave the site.
  EXPECT_FALSE(target.no_such_name);
}

INSTANTIATE_TEST_SUITE_P(Resolve, ResolveCases, ::testing::ValuesIn(kResolveCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The text is cut at its slashes before the names are decoded, so %2F puts a slash inside a name,
// which no file can have. A raw backslash separates folders, but %5C is an ordinary character of a
// name.
TEST(ResolveLink, ANameThatDecodesToASlashOrNulNamesNoFile) {
  EXPECT_TRUE(ResolveLink("a%2Fb.htm", PageBase("page.htm")).no_such_name);
  EXPECT_TRUE(ResolveLink("a%00.htm", PageBase("page.htm")).no_such_name);
  EXPECT_FALSE(ResolveLink("a%5Cb.htm", PageBase("page.htm")).no_such_name);
}

// From sub/page.htm the base ../docs/ leads to the folder docs, and a.htm then to docs/a.htm. Text
// that is empty or a fragment alone means the base itself, here a folder and not the page. The
// query and fragment of the second base are dropped before anything is resolved against it.
TEST(BaseOf, RelativeLinksStartWhereTheBaseLeads) {
  const LinkBase page = PageBase("sub/page.htm");
  const LinkBase folder = BaseOf("../docs/", page);
  EXPECT_EQ(ResolveLink("a.htm", folder).path, "docs/a.htm");
  EXPECT_EQ(ResolveLink("#x", folder).path, "docs");
  EXPECT_TRUE(ResolveLink("#x", folder).names_folder);
  const LinkBase document = BaseOf("/docs/index.htm?q#f", page);
  EXPECT_EQ(ResolveLink("a.htm", document).path, "docs/a.htm");
  EXPECT_EQ(ResolveLink("", document).path, "docs/index.htm");
  EXPECT_EQ(ResolveLink("/a.htm", document).path, "a.htm");
}

// A link with a leading slash tells the two bases apart. On another host it stays on that host,
// while from a base above the top folder it starts again at the top folder and is in the site.
TEST(BaseOf, ABaseElsewhereTakesTheRelativeLinksWithIt) {
  const LinkBase page = PageBase("page.htm");
  const LinkBase remote = BaseOf("http://example.com/", page);
  EXPECT_EQ(ResolveLink("a.htm", remote).kind, TargetKind::kNotLocal);
  EXPECT_EQ(ResolveLink("/a.htm", remote).kind, TargetKind::kNotLocal);
  EXPECT_EQ(ResolveLink("#x", remote).kind, TargetKind::kNotLocal);
  const LinkBase outside = BaseOf("../", page);
  EXPECT_EQ(ResolveLink("a.htm", outside).kind, TargetKind::kOutOfSite);
  EXPECT_EQ(ResolveLink("#x", outside).kind, TargetKind::kOutOfSite);
  EXPECT_EQ(ResolveLink("/a.htm", outside).kind, TargetKind::kInSite);
}

}  // namespace
}  // namespace ts2
