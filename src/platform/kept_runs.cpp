/*
 * Packs a page's runs into one string of numbers and reads them back in page order. A number is
 * stored relative to the run before, so runs can only be appended at the end or read from the
 * start. Add therefore appends runs that follow those held, and otherwise rebuilds the string by a
 * merge.
 */
#include "platform/kept_runs.h"

#include "platform/packed_number.h"

namespace ts2 {
namespace {

// Folds the sign into the lowest bit, so short distances either way become small numbers: 0, -1,
// 1, -2 give 0, 1, 2, 3.
std::uint64_t Zigzag(std::int64_t value) {
  return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

std::int64_t Unzigzag(std::uint64_t value) {
  return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

}  // namespace

void KeptRuns::Append(const KeptRun& run) {
  // The distance is stored unsigned, so a run must not start before end_. After a run at 10 of
  // length 4, one at 20 stores 6.
  PutPackedNumber(packed_, static_cast<std::uint64_t>(run.at - end_));
  PutPackedNumber(packed_, static_cast<std::uint64_t>(run.length));
  PutPackedNumber(packed_, Zigzag(run.journal_offset - journal_end_));
  end_ = run.at + run.length;
  journal_end_ = run.journal_offset + run.length;
}

void KeptRuns::Add(std::span<const KeptRun> runs) {
  if (runs.empty()) return;
  if (packed_.empty() || runs.front().at >= end_) {
    for (const KeptRun& run : runs) Append(run);
    return;
  }
  // A later change's runs lie among those of the changes before: both are merged in order.
  KeptRuns merged;
  // The reader refers to this object's string, so it must outlive the merge.
  KeptRuns held;
  held.packed_ = std::move(packed_);
  Reader reader(held);
  KeptRun next_held;
  bool more = reader.Next(next_held);
  for (const KeptRun& run : runs) {
    while (more && next_held.at < run.at) {
      merged.Append(next_held);
      more = reader.Next(next_held);
    }
    merged.Append(run);
  }
  for (; more; more = reader.Next(next_held)) merged.Append(next_held);
  *this = std::move(merged);
}

std::optional<std::int64_t> KeptRuns::FirstAt() const {
  KeptRun run;
  if (!Reader(*this).Next(run)) return std::nullopt;
  return run.at;
}

bool KeptRuns::Reader::Next(KeptRun& run) {
  if (at_ >= packed_.size()) return false;
  run.at = end_ + static_cast<std::int64_t>(TakePackedNumber(packed_, at_));
  run.length = static_cast<std::int64_t>(TakePackedNumber(packed_, at_));
  run.journal_offset = journal_end_ + Unzigzag(TakePackedNumber(packed_, at_));
  end_ = run.at + run.length;
  journal_end_ = run.journal_offset + run.length;
  return true;
}

}  // namespace ts2
