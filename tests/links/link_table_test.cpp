// The links of many pages packed at a few bytes a link.
#include "links/link_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ts2 {
namespace {

using Link = LinkTable::Link;

bool Same(const std::vector<Link>& a, const std::vector<Link>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].offset != b[i].offset || a[i].length != b[i].length || a[i].target != b[i].target) {
      return false;
    }
  }
  return true;
}

TEST(LinkTable, GivesBackEachPagesLinksAsAppended) {
  // Numbers at the edges of one, two and more bytes, links at one offset, the largest target,
  // offsets past 4 GB, a link before the one before, a page of no links, and pages enough to
  // fill several blocks.
  std::vector<std::vector<Link>> pages = {
      {{0, 0, 0}, {0, 1, 127}, {127, 128, 128}, {16383, 16384, 16384}},
      {{5, 9, UINT32_MAX}, {5, 3, 2}, {(std::size_t{1} << 40) + 3, UINT32_MAX, 7}, {4, 1, 1}},
      {},
  };
  for (std::uint32_t page = 0; page < 20000; ++page) {
    std::vector<Link>& links = pages.emplace_back();
    for (std::uint32_t i = 0; i < page % 7; ++i) links.push_back({page + i * 300, i + 5, page});
  }
  pages.push_back(std::vector<Link>(40000, Link{1, 2, 3}));  // larger than a block
  pages.back().front().offset = 0;
  LinkTable table;
  std::vector<LinkTable::Run> runs;
  for (const std::vector<Link>& links : pages) runs.push_back(table.Append(links));
  std::vector<Link> unpacked = {{1, 1, 1}};
  for (std::size_t i = 0; i < pages.size(); ++i) {
    table.Unpack(runs[i], unpacked);
    ASSERT_TRUE(Same(unpacked, pages[i])) << "page " << i;
  }
}

}  // namespace
}  // namespace ts2
