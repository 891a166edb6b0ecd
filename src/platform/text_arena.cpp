/*
 * Copies texts end to end into heap blocks and hands out views of the copies. The vector may move
 * its pointers as it grows, but the blocks stay where they are, which keeps earlier views valid.
 */
#include "platform/text_arena.h"

#include <cstring>
#include <utility>

namespace ts2 {
namespace {
constexpr std::size_t kBlockSize = 256 * 1024;
// A text above this gets a block of its own: the room it would leave unused is too large.
constexpr std::size_t kLongestShared = kBlockSize / 4;
}  // namespace

TextArena::TextArena(TextArena&& other) noexcept
    : blocks_(std::move(other.blocks_)),
      free_(std::exchange(other.free_, nullptr)),
      room_(std::exchange(other.room_, 0)) {}

TextArena& TextArena::operator=(TextArena&& other) noexcept {
  if (this != &other) {
    blocks_ = std::move(other.blocks_);
    // The source's cursor is cleared along with its blocks, else its next Keep would write into a
    // block it no longer owns.
    free_ = std::exchange(other.free_, nullptr);
    room_ = std::exchange(other.room_, 0);
  }
  return *this;
}

std::string_view TextArena::Keep(std::string_view text) {
  if (text.empty()) return {};
  char* at = nullptr;
  // A long text leaves free_ and room_ alone, so the shared block goes on being filled after it.
  if (text.size() > kLongestShared) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
    at = blocks_.back().get();
  } else {
    if (text.size() > room_) {
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
      free_ = blocks_.back().get();
      room_ = kBlockSize;
    }
    at = free_;
    free_ += text.size();
    room_ -= text.size();
  }
  std::memcpy(at, text.data(), text.size());
  return {at, text.size()};
}

}  // namespace ts2
