#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The hash that tells a page's written, original and torn states apart, in the journal and in
// the list pages it keeps account of.
namespace ts2 {

// A fast 64-bit hash of bytes, for telling written, original and torn pages apart.
std::uint64_t ContentHash(std::string_view bytes);

// A hash computed over bytes given piece by piece; equal to ContentHash of the whole.
class ContentHasher {
 public:
  void Add(std::string_view bytes);
  std::uint64_t Value() const;
  std::int64_t Length() const { return length_; }

 private:
  // Four lanes over 32-byte blocks, each word of a block to its own lane: the lanes do not
  // wait for each other, so the hash runs at several bytes a cycle.
  void AddBlocks(const char* at, std::size_t blocks);

  std::string pending_;  // the start of a block not yet complete
  std::uint64_t lanes_[4] = {0, 1, 2, 3};
  std::int64_t length_ = 0;
};

}  // namespace ts2
