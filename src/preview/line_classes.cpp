#include "preview/line_classes.h"

#include <bit>
#include <cstring>

namespace ts2 {
namespace {

std::uint64_t Mix(std::uint64_t value) {
  value ^= value >> 32;
  value *= 0xd6e8feb86659fd93ULL;
  value ^= value >> 32;
  return value;
}

}  // namespace

// Eight bytes at a time: every line of the compared middle of both versions passes through
// here once, and most are short.
std::uint64_t HashLine(std::string_view line) {
  std::uint64_t hash = line.size() * 0x9e3779b97f4a7c15ULL;
  const char* at = line.data();
  std::size_t left = line.size();
  for (; left >= 8; at += 8, left -= 8) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    hash = std::rotl((hash ^ word) * 0x9e3779b97f4a7c15ULL, 29);
  }
  if (left > 0) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, left);
    hash = std::rotl((hash ^ word) * 0x9e3779b97f4a7c15ULL, 29);
  }
  return Mix(hash);
}

namespace {

// Open addressing with the hash beside the class, so that a probe reads one slot; a line's
// bytes are compared only when the whole hash matches.
class ClassTable {
 public:
  explicit ClassTable(std::size_t lines) : slots_(std::bit_ceil(lines * 2 + 2)), mask_(slots_.size() - 1) {}

  std::int64_t Find(std::string_view line, LineClasses& classes) {
    const std::uint64_t hash = HashLine(line);
    for (std::size_t at = static_cast<std::size_t>(hash) & mask_;; at = (at + 1) & mask_) {
      Slot& slot = slots_[at];
      if (slot.class_plus_one == 0) {
        slot.hash = hash;
        slot.class_plus_one = classes.count + 1;
        texts_.push_back(line);
        return classes.count++;
      }
      if (slot.hash == hash && texts_[static_cast<std::size_t>(slot.class_plus_one - 1)] == line) {
        return slot.class_plus_one - 1;
      }
    }
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::int64_t class_plus_one = 0;  // 0 when empty
  };
  std::vector<Slot> slots_;
  std::size_t mask_;
  std::vector<std::string_view> texts_;  // by class
};

}  // namespace

LineClasses ClassifyLines(const std::vector<std::string_view>& old_lines,
                          const std::vector<std::string_view>& new_lines) {
  LineClasses classes;
  ClassTable table(old_lines.size() + new_lines.size());
  classes.old_classes.reserve(old_lines.size());
  classes.new_classes.reserve(new_lines.size());
  for (std::string_view line : old_lines) classes.old_classes.push_back(table.Find(line, classes));
  for (std::string_view line : new_lines) classes.new_classes.push_back(table.Find(line, classes));
  return classes;
}

}  // namespace ts2
