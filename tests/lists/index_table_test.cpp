#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lists/index_table.h"

namespace ts2 {
namespace {

using Entry = std::pair<std::string, std::string>;  // label, link

// Walks the chain from Head and checks every link of it on the way: Prev mirrors Next,
// the walk ends at Tail, and it visits each slot exactly once.
std::vector<Entry> ChainOf(const IndexTable& table) {
  std::vector<Entry> out;
  std::vector<bool> seen(table.Slots.size(), false);
  std::int64_t prev = -1;
  for (std::int64_t slot = table.Head; slot != -1;) {
    EXPECT_GE(slot, 0);
    EXPECT_LT(slot, table.Count);
    if (slot < 0 || slot >= table.Count) break;
    const IndexEntry& entry = table.Slots[static_cast<std::size_t>(slot)];
    EXPECT_FALSE(seen[static_cast<std::size_t>(slot)]) << "slot " << slot << " visited twice";
    seen[static_cast<std::size_t>(slot)] = true;
    EXPECT_EQ(entry.Prev, prev) << "slot " << slot;
    out.emplace_back(entry.Label, entry.Link);
    prev = slot;
    slot = entry.Next;
  }
  EXPECT_EQ(prev, table.Tail);
  EXPECT_EQ(static_cast<std::int64_t>(out.size()), table.Count);
  return out;
}

std::vector<std::string> LabelsOf(const IndexTable& table) {
  std::vector<std::string> labels;
  for (const Entry& entry : ChainOf(table)) labels.push_back(entry.first);
  return labels;
}

TEST(IndexTable, ResetGivesAnEmptyTable) {
  IndexTable table;
  AddIndexEntry(table, "a.htm", "a");
  AddIndexEntry(table, "b.htm", "b");
  ResetIndex(table);
  EXPECT_EQ(table.Head, -1);
  EXPECT_EQ(table.Tail, -1);
  EXPECT_EQ(table.Count, 0);
  EXPECT_TRUE(ChainOf(table).empty());
  EXPECT_EQ(FindIndexPlace(table, "anything"), 0);
}

TEST(IndexTable, FirstEntryGoesIntoSlotZeroAsHeadAndTail) {
  IndexTable table;
  ResetIndex(table);
  AddIndexEntry(table, "page.htm", "Label");
  EXPECT_EQ(table.Count, 1);
  EXPECT_EQ(table.Head, 0);
  EXPECT_EQ(table.Tail, 0);
  ASSERT_GE(table.Slots.size(), 1u);
  EXPECT_EQ(table.Slots[0].Prev, -1);
  EXPECT_EQ(table.Slots[0].Next, -1);
  EXPECT_EQ(table.Slots[0].Label, "Label");
  EXPECT_EQ(table.Slots[0].Link, "page.htm");
}

TEST(IndexTable, AddTakesTheLinkFirstAndTheLabelSecond) {
  IndexTable table;
  AddIndexEntry(table, "sub/page.htm#top", "Top");
  EXPECT_EQ(ChainOf(table), (std::vector<Entry>{{"Top", "sub/page.htm#top"}}));
}

TEST(IndexTable, SlotsKeepTheOrderAddedWhileTheChainKeepsLabelOrder) {
  IndexTable table;
  AddIndexEntry(table, "1", "m");
  AddIndexEntry(table, "2", "c");
  AddIndexEntry(table, "3", "x");
  AddIndexEntry(table, "4", "a");
  ASSERT_EQ(table.Count, 4);
  EXPECT_EQ(table.Slots[0].Label, "m");
  EXPECT_EQ(table.Slots[1].Label, "c");
  EXPECT_EQ(table.Slots[2].Label, "x");
  EXPECT_EQ(table.Slots[3].Label, "a");
  EXPECT_EQ(table.Head, 3);
  EXPECT_EQ(table.Tail, 2);
  EXPECT_EQ(LabelsOf(table), (std::vector<std::string>{"a", "c", "m", "x"}));
}

// The four labels come out in one order whatever order they are added in.
TEST(IndexTable, CaseAndSpaceOrderHoldsForEveryOrderOfAdding) {
  std::vector<std::string> labels = {" x", "Banana", "apple", "banana"};
  const std::vector<std::string> want = labels;
  std::sort(labels.begin(), labels.end());
  do {
    IndexTable table;
    for (const std::string& label : labels) AddIndexEntry(table, "p.htm", label);
    EXPECT_EQ(LabelsOf(table), want) << "added as " << labels[0] << "|" << labels[1] << "|"
                                     << labels[2] << "|" << labels[3];
  } while (std::next_permutation(labels.begin(), labels.end()));
}

// The slots and the order beside the chain view the labels where the table keeps them. Growing
// the table past many slots, runs of the order and blocks of its texts, and moving it, must
// leave every one of them where the order finds it.
TEST(IndexTable, OrderHoldsAsTheTableGrowsAndIsMoved) {
  std::mt19937 random(7);
  std::vector<std::string> labels;
  for (int i = 0; i < 5000; ++i) {
    // Short labels (kept in the slot) and long ones (kept apart), shuffled.
    labels.push_back(i % 2 == 0 ? std::to_string(random() % 1000)
                                : std::string(40, 'k') + std::to_string(random() % 1000));
  }
  IndexTable table;
  for (std::size_t i = 0; i < labels.size() / 2; ++i) AddIndexEntry(table, "p.htm", labels[i]);
  IndexTable moved = std::move(table);
  for (std::size_t i = labels.size() / 2; i < labels.size(); ++i) {
    AddIndexEntry(moved, "p.htm", labels[i]);
  }
  std::vector<std::string> want = labels;
  std::stable_sort(want.begin(), want.end());
  EXPECT_EQ(LabelsOf(moved), want);
  EXPECT_EQ(FindIndexPlace(moved, ""), moved.Head);
}

struct PlaceCase {
  const char* name;
  std::vector<std::string> existing;
  std::string label;
  std::int64_t want;  // the slot before which label belongs
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }


class FindIndexPlaceTable : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(FindIndexPlaceTable, AnswersTheFirstGreaterLabelOrCount) {
  const PlaceCase& c = GetParam();
  IndexTable table;
  for (const std::string& label : c.existing) AddIndexEntry(table, "p.htm", label);
  EXPECT_EQ(FindIndexPlace(table, c.label), c.want);
}

const PlaceCase kPlaceCases[] = {
    {"EmptyTableAnswersCount", {}, "a", 0},
    {"GreatestLabelBelongsAtTheEnd", {"a", "b"}, "c", 2},
    {"SmallestLabelGoesBeforeTheHead", {"b", "c"}, "a", 0},
    {"EqualLabelGoesAfterAllEqualOnes", {"a", "b", "b", "c"}, "b", 3},
    {"EqualToTheLastLabelBelongsAtTheEnd", {"a", "b"}, "b", 2},
    {"UpperCaseComesBeforeLowerCase", {"apple"}, "Zebra", 0},
    {"PrefixComesBeforeTheLongerLabel", {"apples"}, "apple", 0},
    {"LongerLabelComesAfterItsPrefix", {"apple"}, "apples", 1},
    {"SpaceComesBeforeDigits", {"1"}, " ", 0},
    {"EmptyLabelComesFirst", {"a"}, "", 0},
    // Character codes count as unsigned: 0xE9 comes after "z", not before "A".
    {"HighByteComesAfterAscii", {"z"}, "\xE9t\xE9", 1},
    {"AsciiComesBeforeHighByte", {"\xE9t\xE9"}, "z", 0},
    {"AnswerIsTheSlotNotThePlaceInOrder", {"c", "a", "b"}, "bb", 0},
};

INSTANTIATE_TEST_SUITE_P(Lists, FindIndexPlaceTable, ::testing::ValuesIn(kPlaceCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(IndexTable, EqualLabelsKeepTheOrderInWhichTheyWereAdded) {
  IndexTable table;
  AddIndexEntry(table, "first.htm", "same");
  AddIndexEntry(table, "z.htm", "zzz");
  AddIndexEntry(table, "second.htm", "same");
  AddIndexEntry(table, "a.htm", "a");
  AddIndexEntry(table, "third.htm", "same");
  AddIndexEntry(table, "third.htm", "same");
  EXPECT_EQ(ChainOf(table), (std::vector<Entry>{{"a", "a.htm"},
                                                {"same", "first.htm"},
                                                {"same", "second.htm"},
                                                {"same", "third.htm"},
                                                {"same", "third.htm"},
                                                {"zzz", "z.htm"}}));
}

TEST(IndexTable, SetIndexEntryStoresTheFourFieldsOfOneSlot) {
  IndexTable table;
  SetIndexEntry(table, 2, 7, -1, "label", "link");
  ASSERT_GE(table.Slots.size(), 3u);
  EXPECT_EQ(table.Slots[2].Prev, 7);
  EXPECT_EQ(table.Slots[2].Next, -1);
  EXPECT_EQ(table.Slots[2].Label, "label");
  EXPECT_EQ(table.Slots[2].Link, "link");
}

// A large index, with many equal labels among labels in random order, comes out exactly as a
// stable sort by unsigned bytes of the entries in the order they were added.
TEST(IndexTable, HundredThousandEntriesKeepByteOrderAndOrderOfAdding) {
  constexpr int kEntries = 100000;
  std::mt19937 random(20240309);
  std::uniform_int_distribution<int> pick(0, 2999);
  std::vector<Entry> added;
  added.reserve(kEntries);
  IndexTable table;
  ResetIndex(table);
  for (int k = 0; k < kEntries; ++k) {
    int n = pick(random);
    // Letters of both cases, a high byte and a space, so that every kind of byte order counts.
    std::string label;
    label += static_cast<char>("Aa \xE9"[n % 4]);
    label += std::to_string(n / 4);
    std::string link = "page" + std::to_string(k) + ".htm";
    AddIndexEntry(table, link, label);
    added.emplace_back(label, link);
  }
  std::vector<Entry> want = added;
  std::stable_sort(want.begin(), want.end(), [](const Entry& a, const Entry& b) {
    return std::lexicographical_compare(
        a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
  });
  std::vector<Entry> got = ChainOf(table);
  ASSERT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want);
  for (int k = 0; k < kEntries; k += 9973) {
    EXPECT_EQ(table.Slots[static_cast<std::size_t>(k)].Link, added[static_cast<std::size_t>(k)].second);
  }
}

}  // namespace
}  // namespace ts2
