/*
 * Walks two texts, each given in two parts: a part used up is swapped with the one behind it, and
 * each round handles the n bytes that both current parts still hold. Parts of 5 and 1 bytes
 * against 2 and 4 take rounds of 2, 3 and 1 bytes. The cutting functions return views of the
 * caller's bytes, copying nothing.
 */
#include "platform/two_part_text.h"

#include <algorithm>
#include <cstring>

namespace ts2 {

bool SameParts(std::string_view a1, std::string_view a2, std::string_view b1, std::string_view b2) {
  // Relies on the equal lengths: once b is used up n stays 0, and a byte left in a would keep the
  // loop going.
  while (!a1.empty() || !a2.empty()) {
    if (a1.empty()) std::swap(a1, a2);
    if (b1.empty()) std::swap(b1, b2);
    const std::size_t n = std::min(a1.size(), b1.size());
    if (a1.compare(0, n, b1.substr(0, n)) != 0) return false;
    a1.remove_prefix(n);
    b1.remove_prefix(n);
  }
  return true;
}

std::size_t SharedStart(std::string_view a1, std::string_view a2, std::string_view b1,
                        std::string_view b2) {
  std::size_t shared = 0;
  while (true) {
    if (a1.empty()) std::swap(a1, a2);
    if (b1.empty()) std::swap(b1, b2);
    const std::size_t n = std::min(a1.size(), b1.size());
    // After the swaps, an empty first part means that its whole text is used up.
    if (n == 0) return shared;
    std::size_t same = 0;
    while (same + 64 <= n && std::memcmp(a1.data() + same, b1.data() + same, 64) == 0) same += 64;
    while (same < n && a1[same] == b1[same]) ++same;
    shared += same;
    if (same < n) return shared;
    a1.remove_prefix(n);
    b1.remove_prefix(n);
  }
}

void ForEachDifference(std::string_view a1, std::string_view a2, std::string_view b1,
                       std::string_view b2,
                       const std::function<bool(std::size_t, std::size_t)>& each) {
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t base = 0;  // of a1 and b1 as they now stand
  // Outlives a round, so a stretch that crosses a part's end is reported once: "ab" and "cd"
  // against "aXYd" opens at 1 in the first round and gives (1, 3) in the second.
  std::size_t open = kNone;  // where the stretch of differences being looked through began
  while (true) {
    if (a1.empty()) std::swap(a1, a2);
    if (b1.empty()) std::swap(b1, b2);
    const std::size_t n = std::min(a1.size(), b1.size());
    if (n == 0) break;
    std::size_t i = 0;
    while (i < n) {
      if (open == kNone) {
        while (i + 64 <= n && std::memcmp(a1.data() + i, b1.data() + i, 64) == 0) i += 64;
        while (i < n && a1[i] == b1[i]) ++i;
        if (i < n) open = base + i;
      } else {
        while (i < n && a1[i] != b1[i]) ++i;
        if (i < n) {
          if (!each(open, base + i)) return;
          open = kNone;
        }
      }
    }
    a1.remove_prefix(n);
    b1.remove_prefix(n);
    base += n;
  }
  // Differences that run to the end meet no equal byte to close them; base is now the whole
  // length.
  if (open != kNone) each(open, base);
}

std::pair<std::string_view, std::string_view> PartsFrom(std::string_view a1, std::string_view a2,
                                                        std::size_t from) {
  if (from <= a1.size()) return {a1.substr(from), a2};
  // A position past the end gives two empty parts instead of making substr throw.
  return {a2.substr(std::min(a2.size(), from - a1.size())), {}};
}

std::pair<std::string_view, std::string_view> PartsOf(std::string_view a1, std::string_view a2,
                                                      std::size_t from, std::size_t length) {
  auto [first, second] = PartsFrom(a1, a2, from);
  first = first.substr(0, length);
  second = second.substr(0, length - first.size());
  return {first, second};
}

}  // namespace ts2
