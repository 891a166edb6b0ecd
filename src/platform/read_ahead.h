#pragma once

#include <cstddef>
#include <cstdint>

namespace ts2 {

// Whether the page reads of a walk come from memory or wait for the disk, judged afresh over
// each run of reads: a warm cache sees a slow read now and then (a page fault, the disk busy
// with our own writes, a busy machine), a cold one sees many. While they wait, the walk asks
// for the next pages ahead of the one at hand (PrefetchFiles), so that the disk works on
// several at once; from memory that would only cost calls.
class ReadAhead {
 public:
  // Notes one whole read of bytes that took ns.
  void NoteRead(std::int64_t ns, std::size_t bytes);
  // Returns true while many of the latest reads have had to wait for the disk.
  bool ReadsWaitForTheDisk() const { return wait_; }

 private:
  bool wait_ = false;
  int reads_ = 0;
  int slow_reads_ = 0;
};

}  // namespace ts2
