#include "preview/shift_boundaries.h"

namespace ts2 {
namespace {

void ShiftOneVersion(char* changed, const char* other_changed, const std::int64_t* classes,
                     std::int64_t i_end) {
  std::int64_t i = 0;
  std::int64_t j = 0;
  while (true) {
    // To the next run, keeping j on the matching line of the other version.
    while (i < i_end && changed[i] == 0) {
      while (other_changed[j++] != 0) {
      }
      ++i;
    }
    if (i == i_end) break;
    std::int64_t start = i;
    while (changed[++i] != 0) {
    }
    while (other_changed[j] != 0) ++j;

    std::int64_t run_length = 0;
    std::int64_t corresponding = 0;
    do {
      run_length = i - start;
      // Back while the line before the run equals its last line; runs met are merged.
      while (start != 0 && classes[start - 1] == classes[i - 1]) {
        changed[--start] = 1;
        changed[--i] = 0;
        while (changed[start - 1] != 0) --start;
        while (other_changed[--j] != 0) {
        }
      }
      // The run's end where a changed run of the other version is beside it, i_end if none.
      corresponding = other_changed[j - 1] != 0 ? i : i_end;
      // Forward while the run's first line equals the line after it.
      while (i != i_end && classes[start] == classes[i]) {
        changed[start++] = 0;
        changed[i++] = 1;
        while (changed[i] != 0) ++i;
        while (other_changed[++j] != 0) corresponding = i;
      }
    } while (run_length != i - start);

    // Back to the other version's changed run, when there was one.
    while (corresponding < i) {
      changed[--start] = 1;
      changed[--i] = 0;
      while (other_changed[--j] != 0) {
      }
    }
  }
}

}  // namespace

ChangeFlags::ChangeFlags(std::int64_t old_count, std::int64_t new_count)
    : old_count_(old_count),
      new_count_(new_count),
      flags_(static_cast<std::size_t>(old_count + new_count + 4), 0) {}

void ShiftBoundaries(ChangeFlags& flags, const std::vector<std::int64_t>& old_classes,
                     const std::vector<std::int64_t>& new_classes) {
  ShiftOneVersion(flags.Old(), flags.New(), old_classes.data(), flags.OldCount());
  ShiftOneVersion(flags.New(), flags.Old(), new_classes.data(), flags.NewCount());
}

}  // namespace ts2
