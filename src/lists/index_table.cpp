#include "lists/index_table.h"

#include <utility>

namespace ts2 {

void ResetIndex(IndexTable& table) { table = IndexTable{}; }

void SetIndexEntry(IndexTable& table, std::int64_t slot, std::int64_t prev, std::int64_t next,
                   std::string label, std::string link) {
  if (slot < 0) return;
  auto at = static_cast<std::size_t>(slot);
  if (at >= table.Slots.size()) table.Slots.resize(at + 1);
  IndexEntry& entry = table.Slots[at];
  entry.Prev = prev;
  entry.Next = next;
  entry.Label = std::move(label);
  entry.Link = std::move(link);
}

std::int64_t FindIndexPlace(const IndexTable& table, std::string_view label) {
  // std::string compares bytes as unsigned char: "character code" order.
  auto place = table.Order.upper_bound(label);
  return place == table.Order.end() ? table.Count : place->second;
}

void AddIndexEntry(IndexTable& table, std::string_view link, std::string_view label) {
  const std::int64_t n = table.Count;
  auto place = table.Order.upper_bound(label);
  if (n == 0) {
    SetIndexEntry(table, 0, -1, -1, std::string(label), std::string(link));
    table.Head = 0;
    table.Tail = 0;
  } else if (place == table.Order.end()) {
    SetIndexEntry(table, n, table.Tail, -1, std::string(label), std::string(link));
    table.Slots[static_cast<std::size_t>(table.Tail)].Next = n;
    table.Tail = n;
  } else {
    const std::int64_t p = place->second;
    const std::int64_t q = table.Slots[static_cast<std::size_t>(p)].Prev;
    table.Slots[static_cast<std::size_t>(p)].Prev = n;
    SetIndexEntry(table, n, q, p, std::string(label), std::string(link));
    if (q != -1) {
      table.Slots[static_cast<std::size_t>(q)].Next = n;
    } else {
      table.Head = n;
    }
  }
  // Placed just before the first greater label, so after every equal one.
  table.Order.emplace_hint(place, table.Slots[static_cast<std::size_t>(n)].Label, n);
  table.Count = n + 1;
}

}  // namespace ts2
