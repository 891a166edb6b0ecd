/*
 * Checks edits made inside a string against the same edits made by copying into a new one.
 * EditedCopy is the reference: fixed cases and random ones go through both ways and must agree,
 * and the fixed cases also check EditedSize and EqualsEdited against it. Edits are given in
 * ascending order without overlap, and their positions refer to the text before any edit.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "stamps/edit_in_place.h"

namespace ts2 {
namespace {

// The edits made the plain way, into a new text.
std::string EditedCopy(const std::string& text, const std::vector<TextEdit>& edits) {
  std::string out;
  // This is how far the old text has been used up. For "abcdef" with {1, 2, "XY"}, "a" and "XY" go
  // out, copied becomes 3, and "def" follows. An edit starting before copied would make the
  // unsigned difference wrap.
  std::size_t copied = 0;
  for (const TextEdit& edit : edits) {
    out += text.substr(copied, edit.at - copied) + edit.text;
    copied = edit.at + edit.length;
  }
  return out + text.substr(copied);
}

struct EditCase {
  const char* name;
  std::string text;
  std::vector<TextEdit> edits;
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// What makes these hard in place is the running shift of the kept bytes. In ShiftCrossesZero it
// goes -3, +3, 0, +2, so some stretches move left and others right, and neither may overwrite
// bytes still to be moved.
const EditCase kEditCases[] = {
    {"NoEdit", "abcdef", {}},
    {"SameLength", "abcdef", {{1, 2, "XY"}}},
    {"GrowsAtTheStart", "abcdef", {{0, 1, "XYZ"}}},
    {"ShrinksAtTheEnd", "abcdef", {{4, 2, ""}}},
    {"InsertsAtTheEnd", "abcdef", {{6, 0, "XYZ"}}},
    {"GrowsThenShrinks", "0123456789abcdef", {{1, 1, "XXXXX"}, {6, 6, "Y"}}},
    {"ShrinksThenGrows", "0123456789abcdef", {{1, 6, "Y"}, {9, 1, "XXXXXXXX"}}},
    {"ShiftCrossesZero",
     "0123456789abcdefghij",
     {{0, 3, ""}, {5, 0, "ABCDEF"}, {10, 4, "z"}, {18, 0, "QQ"}}},
    {"AdjacentEdits", "abcdef", {{1, 1, "XX"}, {2, 2, ""}, {4, 0, "YYY"}}},
    {"EmptiesTheText", "abc", {{0, 3, ""}}},
};

class EditInPlaceTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditInPlaceTest, GivesWhatAnEditedCopyHolds) {
  const EditCase& c = GetParam();
  const std::string want = EditedCopy(c.text, c.edits);
  EXPECT_EQ(EditedSize(c.text, c.edits), want.size());
  EXPECT_TRUE(EqualsEdited(want, c.text, c.edits));
  std::string text = c.text;
  EditInPlace(text, c.edits);
  EXPECT_EQ(text, want);
}

INSTANTIATE_TEST_SUITE_P(Edits, EditInPlaceTest, ::testing::ValuesIn(kEditCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(EditInPlace, RandomEditsGiveWhatAnEditedCopyHolds) {
  // The fixed seed gives the same edits on each run, so a failing round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 60, 'x');
    for (char& c : text) c = static_cast<char>('a' + random() % 26);
    std::vector<TextEdit> edits;
    std::size_t at = 0;
    while (at <= text.size() && random() % 4 != 0) {
      at += random() % 6;
      // A step of up to 5 can pass the end. Stopping exactly at the end is allowed and makes an
      // insertion there.
      if (at > text.size()) break;
      const std::size_t length = std::min<std::size_t>(random() % 5, text.size() - at);
      edits.push_back({at, length, std::string(random() % 7, static_cast<char>('A' + round % 26))});
      // The next edit starts here or later, so edits may touch but never overlap.
      at += length;
    }
    std::string edited = text;
    EditInPlace(edited, edits);
    ASSERT_EQ(edited, EditedCopy(text, edits)) << "round " << round;
  }
}

// In the last check the first a is dropped and another is inserted before b, which gives "aab"
// again, so equality must be judged by the resulting bytes.
TEST(EqualsEdited, TellsATextThatDiffersOnlyInLengthOrInOneByte) {
  const std::vector<TextEdit> edits = {{1, 1, "XY"}};
  EXPECT_TRUE(EqualsEdited("aXYc", "abc", edits));
  EXPECT_FALSE(EqualsEdited("aXYd", "abc", edits));
  EXPECT_FALSE(EqualsEdited("aXYcc", "abc", edits));
  // Edits that give the text back, though none keeps its own bytes.
  EXPECT_TRUE(EqualsEdited("aab", "aab", {{0, 1, ""}, {2, 0, "a"}}));
}

}  // namespace
}  // namespace ts2
