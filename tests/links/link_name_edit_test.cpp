/*
 * Checks how a link's text is edited when the file it names is renamed, and which links write a
 * path at all. Each row gives RenameLinkName a link as the page writes it, the old and the new
 * file name, and the text expected back. In the rows that succeed, the two names differ only in
 * letter case.
 */
#include "links/link_name_edit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ts2 {
namespace {

struct EditCase {
  const char* name;
  const char* written;
  const char* old_name;
  const char* new_name;
  // No value means that the link is not edited: its last name is not the old one, or the new name
  // has another length.
  std::optional<std::string> want;
};

// In %50age%2eHTM, %50 is P and becomes %70 for p, while %2e is an unchanged dot and keeps its
// small e. A reference is replaced only where its character changes: &#80; turns into a plain p,
// but &amp; stays.
const EditCase kEditCases[] = {
    {"Plain", "Page.HTM", "Page.HTM", "page.htm", "page.htm"},
    {"FoldersKeepTheirSpelling", "../News/Page.HTM", "Page.HTM", "page.htm", "../News/page.htm"},
    {"FromTheTop", "/News/Page.HTM", "Page.HTM", "PAGE.HTM", "/News/PAGE.HTM"},
    {"QueryAndFragmentKept", "Page.HTM?Q=A#Top", "Page.HTM", "page.htm", "page.htm?Q=A#Top"},
    {"EncodedLetterKeepsItsHexCase", "%50age%2eHTM", "Page.HTM", "page.htm", "%70age%2ehtm"},
    {"EncodedLowerHex", "%4ay.htm", "Jy.htm", "jy.htm", "%6ay.htm"},
    {"EncodedSpaceStays", "My%20Page.htm", "My Page.htm", "my page.htm", "my%20page.htm"},
    {"ReferenceToALetterBecomesIt", "&#80;age.htm", "Page.htm", "page.htm", "page.htm"},
    {"ReferenceThatStaysIsKept", "a&amp;B.htm", "a&B.htm", "a&b.htm", "a&amp;b.htm"},
    {"BackslashKept", "News\\Page.HTM", "Page.HTM", "page.htm", "News\\page.htm"},
    {"LineBreakInsideDropped", "Pa\nge.HTM", "Page.HTM", "page.htm", "pa\nge.htm"},
    {"ANameThatDiffers", "Other.HTM", "Page.HTM", "page.htm", std::nullopt},
    {"ALongerName", "Page.HTMX", "Page.HTM", "page.htm", std::nullopt},
    {"NoNameAtAll", "#Top", "Page.HTM", "page.htm", std::nullopt},
    {"NewNameOfAnotherLength", "Page.HTM", "Page.HTM", "p.htm", std::nullopt},
};

class RenameLinkNameTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(RenameLinkNameTest, ChangesOnlyTheNamesBytesInTheirForm) {
  const EditCase& c = GetParam();
  EXPECT_EQ(RenameLinkName(c.written, c.old_name, c.new_name), c.want);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenameLinkNameTest, ::testing::ValuesIn(kEditCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// References are decoded before the link is judged: &#35;top reads as #top, so it has no path.
TEST(WritesAPath, OnlyALinkWithANameBeforeItsQueryOrFragment) {
  EXPECT_TRUE(WritesAPath("a.htm"));
  EXPECT_TRUE(WritesAPath(" a.htm#x"));
  EXPECT_FALSE(WritesAPath("#top"));
  EXPECT_FALSE(WritesAPath("?q=1"));
  EXPECT_FALSE(WritesAPath(""));
  EXPECT_FALSE(WritesAPath("&#35;top"));
}

}  // namespace
}  // namespace ts2
