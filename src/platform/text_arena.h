#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

// Many short texts, each kept until the arena goes, in a few large blocks: a text costs its
// bytes instead of an allocation of its own and a string around it.
namespace ts2 {

class TextArena {
 public:
  TextArena() = default;
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;
  // The blocks go with the arena, so every view it gave stays valid.
  TextArena(TextArena&& other) noexcept;
  TextArena& operator=(TextArena&& other) noexcept;
  ~TextArena() = default;

  // Returns a view of a copy of text that stays valid, where it lies, as long as the arena
  // (or the arena it is moved into) lives.
  std::string_view Keep(std::string_view text);

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;  // the free end of the block being filled
  std::size_t room_ = 0;  // its bytes
};

}  // namespace ts2
