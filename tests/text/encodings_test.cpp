/*
 * Checks which byte strings count as well-formed UTF-8, and how a text is rewritten between UTF-8
 * and Latin-1. The first table goes through IsValidUtf8 alone. The second goes through
 * OtherEncodingOf, whose result is fed back in, so a conversion must also be reversible.
 */
#include "text/encodings.h"

#include <gtest/gtest.h>

#include <string>

namespace ts2 {
namespace {

struct Utf8Case {
  const char* name;
  std::string text;
  bool valid;
};
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

// Some rejected rows have proper lead and continuation bits but a forbidden value: \xc0\xaf would
// decode to 0x2F, a slash that fits one byte, \xed\xa0\x80 to U+D800, and \xf4\x90\x80\x80 to
// U+110000, one past the last code point.
const Utf8Case kUtf8Cases[] = {
    {"Ascii", "plain <b>text</b>", true},
    {"TwoBytes", "caf\xc3\xa9", true},
    {"ThreeBytes", "\xe2\x82\xac", true},
    {"FourBytes", "\xf0\x9f\x98\x80", true},
    {"Latin1Byte", "caf\xe9", false},
    {"Latin1ByteBeforeAscii", "\xe9t\xe9", false},
    {"CutAtTheEnd", "caf\xc3", false},
    {"LoneContinuation", "\x80", false},
    {"OverlongSlash", "\xc0\xaf", false},
    {"OverlongThreeBytes", "\xe0\x80\xaf", false},
    {"Surrogate", "\xed\xa0\x80", false},
    {"BeyondTheLastCharacter", "\xf4\x90\x80\x80", false},
};

class Utf8Validity : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validity, TellsWellFormedUtf8) {
  EXPECT_EQ(IsValidUtf8(GetParam().text), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Encodings, Utf8Validity, ::testing::ValuesIn(kUtf8Cases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// other and is_utf8 are compared only when has_other is true; is_utf8 describes the converted
// text, not the one given.
struct OtherCase {
  const char* name;
  std::string text;
  bool has_other;
  std::string other;
  bool is_utf8;
};
void PrintTo(const OtherCase& c, std::ostream* os) { *os << c.name; }

// \xc3\xa9 encodes U+00E9, which fits one byte and becomes \xe9. The euro sign is U+20AC, above
// 0xFF, so it has no Latin-1 form; ASCII has no other form because both encodings write it alike.
const OtherCase kOtherCases[] = {
    {"AsciiHasNone", "cafe", false, "", false},
    {"Utf8BecomesLatin1", "caf\xc3\xa9 cr\xc3\xa8me", true, "caf\xe9 cr\xe8me", false},
    {"Utf8OfTheUpperHalfBecomesLatin1", "\xc2\xa0\xc3\xbf", true, "\xa0\xff", false},
    {"Utf8BeyondLatin1HasNone", "\xe2\x82\xac 5", false, "", false},
    {"Latin1BecomesUtf8", "caf\xe9", true, "caf\xc3\xa9", true},
    {"Latin1UpperHalfBecomesUtf8", "\xa0\xff", true, "\xc2\xa0\xc3\xbf", true},
};

class OtherEncodingForm : public ::testing::TestWithParam<OtherCase> {};

TEST_P(OtherEncodingForm, WritesTheSameCharactersInTheOtherEncoding) {
  const OtherCase& c = GetParam();
  const std::optional<OtherEncoding> other = OtherEncodingOf(c.text);
  ASSERT_EQ(other.has_value(), c.has_other);
  if (!other) return;
  EXPECT_EQ(other->text, c.other);
  EXPECT_EQ(other->is_utf8, c.is_utf8);
  // Back again gives the text typed.
  const std::optional<OtherEncoding> back = OtherEncodingOf(other->text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->text, c.text);
}

INSTANTIATE_TEST_SUITE_P(Encodings, OtherEncodingForm, ::testing::ValuesIn(kOtherCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

}  // namespace
}  // namespace ts2
