/*
 * Hashes bytes in 32-byte blocks over four lanes and folds the lanes into one value at the end.
 * Add completes a pending block first, hashes the whole blocks, and keeps the rest, under 32
 * bytes, for the next call.
 */
#include "platform/content_hash.h"

#include <algorithm>
#include <cstring>

namespace ts2 {
namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;

// The multiplication carries differences towards the high bits; the shift brings them back down to
// the low ones.
std::uint64_t MixWord(std::uint64_t state, std::uint64_t word) {
  state ^= word;
  state *= kMultiplier;
  return state ^ (state >> 29);
}

// memcpy, because bytes need not be aligned for a 64-bit load.
std::uint64_t LoadWord(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace

std::uint64_t ContentHash(std::string_view bytes) {
  ContentHasher hasher;
  hasher.Add(bytes);
  return hasher.Value();
}

void ContentHasher::AddBlocks(const char* at, std::size_t blocks) {
  std::uint64_t a = lanes_[0];
  std::uint64_t b = lanes_[1];
  std::uint64_t c = lanes_[2];
  std::uint64_t d = lanes_[3];
  for (std::size_t i = 0; i < blocks; ++i, at += 32) {
    a = MixWord(a, LoadWord(at));
    b = MixWord(b, LoadWord(at + 8));
    c = MixWord(c, LoadWord(at + 16));
    d = MixWord(d, LoadWord(at + 24));
  }
  lanes_[0] = a;
  lanes_[1] = b;
  lanes_[2] = c;
  lanes_[3] = d;
}

void ContentHasher::Add(std::string_view bytes) {
  length_ += static_cast<std::int64_t>(bytes.size());
  // After 20 pending bytes, an Add of 50 takes 12 to fill the block, hashes one more block of 32,
  // and leaves 6 pending.
  if (!pending_.empty()) {
    std::size_t take = std::min(bytes.size(), 32 - pending_.size());
    pending_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (pending_.size() < 32) return;
    AddBlocks(pending_.data(), 1);
    pending_.clear();
  }
  std::size_t blocks = bytes.size() / 32;
  AddBlocks(bytes.data(), blocks);
  pending_.assign(bytes.substr(blocks * 32));
}

// Works on a copy padded with zeros, so more bytes may be added afterwards. The length keeps a
// short ending apart from the same ending followed by real zero bytes.
std::uint64_t ContentHasher::Value() const {
  char last[32] = {};
  std::memcpy(last, pending_.data(), pending_.size());
  std::uint64_t state = static_cast<std::uint64_t>(length_);
  for (int lane = 0; lane < 4; ++lane) {
    state = MixWord(state, MixWord(lanes_[lane], LoadWord(last + 8 * lane)));
  }
  return MixWord(state, static_cast<std::uint64_t>(length_));
}

}  // namespace ts2
