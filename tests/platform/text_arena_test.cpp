#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text_arena.h"

namespace ts2 {
namespace {

// Texts short and long, enough to fill many blocks, each a different byte pattern so that one
// written over another shows.
std::vector<std::string> Texts() {
  std::vector<std::string> texts;
  for (int i = 0; i < 20000; ++i) texts.push_back(std::to_string(i) + std::string(i % 97, 'a'));
  texts.push_back(std::string(200000, 'L'));    // above a shared block's share
  texts.push_back(std::string(3000000, 'M'));   // larger than a block
  texts.push_back("");
  for (int i = 0; i < 5000; ++i) texts.push_back("after" + std::to_string(i));
  return texts;
}

TEST(TextArena, EveryViewHoldsItsTextAsTheArenaGrowsAndIsMoved) {
  const std::vector<std::string> texts = Texts();
  TextArena arena;
  std::vector<std::string_view> views;
  for (std::size_t i = 0; i < texts.size() / 2; ++i) views.push_back(arena.Keep(texts[i]));
  TextArena moved = std::move(arena);
  for (std::size_t i = texts.size() / 2; i < texts.size(); ++i) {
    views.push_back(moved.Keep(texts[i]));
  }
  ASSERT_EQ(views.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(views[i], texts[i]) << "text " << i;
}

TEST(TextArena, KeepsACopyNotTheCallersBytes) {
  TextArena arena;
  std::string text = "label";
  const std::string_view kept = arena.Keep(text);
  text.assign("xxxxx");
  EXPECT_EQ(kept, "label");
  EXPECT_NE(kept.data(), text.data());
}

}  // namespace
}  // namespace ts2
