#include "lists/index_table.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace ts2 {
namespace {

// The longest run of IndexTable.Order: an insertion moves at most this many slots.
constexpr std::size_t kLongestRun = 512;

std::string_view LabelOf(const IndexTable& table, std::int64_t slot) {
  return table.Slots[static_cast<std::size_t>(slot)].Label;
}

// Where a label goes in IndexTable.Order: after every label less than or equal to it. run is
// the count of runs when it goes after them all.
struct OrderPlace {
  std::size_t run = 0;
  std::size_t at = 0;
};

OrderPlace PlaceInOrder(const IndexTable& table, std::string_view label) {
  // std::string_view compares bytes as unsigned char: "character code" order.
  const auto& order = table.Order;
  const auto run = std::partition_point(order.begin(), order.end(), [&](const auto& slots) {
    return LabelOf(table, slots.back()) <= label;
  });
  if (run == order.end()) return {order.size(), 0};
  const auto at = std::upper_bound(run->begin(), run->end(), label,
                                   [&](std::string_view wanted, std::int64_t slot) {
                                     return wanted < LabelOf(table, slot);
                                   });
  return {static_cast<std::size_t>(run - order.begin()),
          static_cast<std::size_t>(at - run->begin())};
}

// A run has room for one more slot than the longest, the one that makes it split.
std::vector<std::int64_t> NewRun() {
  std::vector<std::int64_t> run;
  run.reserve(kLongestRun + 1);
  return run;
}

// Puts slot into table.Order at place.
void PutInOrder(IndexTable& table, const OrderPlace& place, std::int64_t slot) {
  auto& order = table.Order;
  if (place.run == order.size()) {
    if (order.empty() || order.back().size() >= kLongestRun) order.push_back(NewRun());
    order.back().push_back(slot);
    return;
  }
  std::vector<std::int64_t>& run = order[place.run];
  run.insert(run.begin() + static_cast<std::ptrdiff_t>(place.at), slot);
  if (run.size() <= kLongestRun) return;
  std::vector<std::int64_t> upper = NewRun();
  const auto half = run.begin() + static_cast<std::ptrdiff_t>(run.size() / 2);
  upper.assign(half, run.end());
  run.erase(half, run.end());
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(place.run) + 1, std::move(upper));
}

}  // namespace

void ResetIndex(IndexTable& table) { table = IndexTable{}; }

void SetIndexEntry(IndexTable& table, std::int64_t slot, std::int64_t prev, std::int64_t next,
                   std::string_view label, std::string_view link) {
  if (slot < 0) return;
  auto at = static_cast<std::size_t>(slot);
  if (at >= table.Slots.size()) table.Slots.resize(at + 1);
  IndexEntry& entry = table.Slots[at];
  entry.Prev = prev;
  entry.Next = next;
  entry.Label = table.Texts.Keep(label);
  entry.Link = table.Texts.Keep(link);
}

std::int64_t FindIndexPlace(const IndexTable& table, std::string_view label) {
  const OrderPlace place = PlaceInOrder(table, label);
  return place.run == table.Order.size() ? table.Count : table.Order[place.run][place.at];
}

void AddIndexEntry(IndexTable& table, std::string_view link, std::string_view label) {
  const std::int64_t n = table.Count;
  const OrderPlace place = PlaceInOrder(table, label);
  if (n == 0) {
    SetIndexEntry(table, 0, -1, -1, label, link);
    table.Head = 0;
    table.Tail = 0;
  } else if (place.run == table.Order.size()) {
    SetIndexEntry(table, n, table.Tail, -1, label, link);
    table.Slots[static_cast<std::size_t>(table.Tail)].Next = n;
    table.Tail = n;
  } else {
    const std::int64_t p = table.Order[place.run][place.at];
    const std::int64_t q = table.Slots[static_cast<std::size_t>(p)].Prev;
    table.Slots[static_cast<std::size_t>(p)].Prev = n;
    SetIndexEntry(table, n, q, p, label, link);
    if (q != -1) {
      table.Slots[static_cast<std::size_t>(q)].Next = n;
    } else {
      table.Head = n;
    }
  }
  // Placed just before the first greater label, so after every equal one.
  PutInOrder(table, place, n);
  table.Count = n + 1;
}

}  // namespace ts2
