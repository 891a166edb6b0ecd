/*
 * Keeps the links of many pages as packed numbers in a row of string blocks. Append packs a page
 * into a scratch string first, so that its size is known before a block is chosen. The table holds
 * no list of runs: the caller must keep each returned Run, since Unpack finds a page's links by it
 * alone.
 */
#include "links/link_table.h"

#include <algorithm>

#include "platform/packed_number.h"

namespace ts2 {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

}  // namespace

LinkTable::Run LinkTable::Append(std::span<const Link> links) {
  packed_.clear();
  std::size_t previous = 0;
  for (const Link& link : links) {
    // Unsigned arithmetic wraps both ways: a link before the one before comes back as it was,
    // only in more bytes.
    PutPackedNumber(packed_, link.offset - previous);
    PutPackedNumber(packed_, link.length);
    PutPackedNumber(packed_, link.target);
    previous = link.offset;
  }
  // A page that does not fit in the last block's reserved room starts a new one, larger than
  // kBlockSize if the page needs it.
  if (blocks_.empty() || blocks_.back().size() + packed_.size() > blocks_.back().capacity()) {
    blocks_.emplace_back().reserve(std::max(kBlockSize, packed_.size()));
  }
  std::string& block = blocks_.back();
  const Run run{static_cast<std::uint32_t>(blocks_.size() - 1),
                static_cast<std::uint32_t>(block.size()), packed_.size()};
  block += packed_;
  return run;
}

void LinkTable::Unpack(const Run& run, std::vector<Link>& links) const {
  links.clear();
  const std::string& block = blocks_[run.block];
  std::size_t previous = 0;
  for (std::size_t at = run.at; at < run.at + run.size;) {
    Link link;
    link.offset = previous + TakePackedNumber(block, at);
    link.length = TakePackedNumber(block, at);
    link.target = static_cast<std::uint32_t>(TakePackedNumber(block, at));
    previous = link.offset;
    links.push_back(link);
  }
}

}  // namespace ts2
