#pragma once

#include <cstdint>
#include <vector>

namespace ts2 {

// The change flags of both versions' compared lines in one block, with a clear flag before
// and after each version's lines: the shifting reads one flag past either end.
class ChangeFlags {
 public:
  ChangeFlags(std::int64_t old_count, std::int64_t new_count);

  char* Old() { return flags_.data() + 1; }
  char* New() { return flags_.data() + old_count_ + 3; }
  const char* Old() const { return flags_.data() + 1; }
  const char* New() const { return flags_.data() + old_count_ + 3; }
  std::int64_t OldCount() const { return old_count_; }
  std::int64_t NewCount() const { return new_count_; }

 private:
  std::int64_t old_count_;
  std::int64_t new_count_;
  std::vector<char> flags_;
};

// Slides each run of changed lines over equal lines as far as it goes, first back and then
// forward, so that runs merge where they can, a lone run ends as late as it can, and a run
// that has a changed run of the other version beside it ends beside it, all as GNU diff does.
// old_classes and new_classes are the line classes of the flagged lines.
void ShiftBoundaries(ChangeFlags& flags, const std::vector<std::int64_t>& old_classes,
                     const std::vector<std::int64_t>& new_classes);

}  // namespace ts2
