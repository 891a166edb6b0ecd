#include "preview/line_classes.h"

#include <bit>
#include <cstring>

namespace ts2 {
namespace {

std::uint64_t Mix(std::uint64_t value) {
  value ^= value >> 33;
  value *= 0xff51afd7ed558ccdULL;
  value ^= value >> 33;
  return value;
}

// A hash of a line's bytes, eight at a time: lines are short, and every line of the compared
// middle of both versions passes through here once.
std::uint64_t HashLine(std::string_view line) {
  std::uint64_t hash = 0x9e3779b97f4a7c15ULL ^ line.size();
  const char* at = line.data();
  std::size_t left = line.size();
  while (left >= 8) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    hash = (hash ^ Mix(word)) * 0x9e3779b97f4a7c15ULL;
    at += 8;
    left -= 8;
  }
  if (left > 0) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, left);
    hash = (hash ^ Mix(word)) * 0x9e3779b97f4a7c15ULL;
  }
  return Mix(hash);
}

// Open addressing over the class numbers; a slot holds a class + 1, 0 when empty.
class ClassTable {
 public:
  explicit ClassTable(std::size_t lines)
      : slots_(std::bit_ceil(lines * 2 + 2), 0), mask_(slots_.size() - 1) {}

  std::int64_t Find(std::string_view line, LineClasses& classes) {
    const std::uint64_t hash = HashLine(line);
    for (std::size_t at = static_cast<std::size_t>(hash) & mask_;; at = (at + 1) & mask_) {
      const std::int64_t slot = slots_[at];
      if (slot == 0) {
        slots_[at] = classes.count + 1;
        hashes_.push_back(hash);
        texts_.push_back(line);
        return classes.count++;
      }
      const auto known = static_cast<std::size_t>(slot - 1);
      if (hashes_[known] == hash && texts_[known] == line) return slot - 1;
    }
  }

 private:
  std::vector<std::int64_t> slots_;
  std::size_t mask_;
  std::vector<std::uint64_t> hashes_;   // by class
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
