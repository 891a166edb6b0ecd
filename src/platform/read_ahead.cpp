#include "platform/read_ahead.h"

namespace ts2 {
namespace {

constexpr int kReadsJudged = 32;
constexpr int kSlowToStart = 8;  // of kReadsJudged, to start reading ahead
constexpr int kSlowToStop = 1;   // or fewer, to stop

}  // namespace

void ReadAhead::NoteRead(std::int64_t ns, std::size_t bytes) {
  // From memory a page comes in a few microseconds, at several bytes a nanosecond; even a
  // fast disk takes tens of microseconds.
  if (ns > 40'000 + static_cast<std::int64_t>(bytes / 4)) ++slow_reads_;
  if (++reads_ < kReadsJudged) return;
  if (slow_reads_ >= kSlowToStart) wait_ = true;
  if (slow_reads_ <= kSlowToStop) wait_ = false;
  reads_ = slow_reads_ = 0;
}

}  // namespace ts2
