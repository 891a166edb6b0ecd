#include "links/link_table.h"

#include <algorithm>

namespace ts2 {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

void Put(std::string& out, std::uint64_t number) {
  while (number >= 0x80) {
    out += static_cast<char>(0x80 | (number & 0x7F));
    number >>= 7;
  }
  out += static_cast<char>(number);
}

std::uint64_t Take(const std::string& in, std::size_t& at) {
  std::uint64_t number = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(in[at++]);
    number |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return number;
  }
}

}  // namespace

LinkTable::Run LinkTable::Append(std::span<const Link> links) {
  packed_.clear();
  std::size_t previous = 0;
  for (const Link& link : links) {
    // Unsigned arithmetic wraps both ways: a link before the one before comes back as it was,
    // only in more bytes.
    Put(packed_, link.offset - previous);
    Put(packed_, link.length);
    Put(packed_, link.target);
    previous = link.offset;
  }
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
    link.offset = previous + Take(block, at);
    link.length = Take(block, at);
    link.target = static_cast<std::uint32_t>(Take(block, at));
    previous = link.offset;
    links.push_back(link);
  }
}

}  // namespace ts2
