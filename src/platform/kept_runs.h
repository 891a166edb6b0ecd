#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/journal_format.h"

// The runs of a page's bytes from before the command that its journal holds, in the order of
// their place in the page, each with where its bytes lie in the journal. A command that
// rewrites every page keeps one of these for each of them, and a page's links or stamps are
// a few dozen short runs: packed, a run takes three bytes or so instead of 24.
namespace ts2 {

class KeptRuns {
 public:
  // Adds runs, in the order of their place in the page, none of them on bytes held already.
  void Add(std::span<const KeptRun> runs);

  bool Empty() const { return packed_.empty(); }
  // The place of the first run held, if any.
  std::optional<std::int64_t> FirstAt() const;

  // Gives the runs held one by one, in the order of their place in the page.
  class Reader {
   public:
    explicit Reader(const KeptRuns& runs) : packed_(runs.packed_) {}
    // Sets run to the next run held; false after the last.
    bool Next(KeptRun& run);

   private:
    const std::string& packed_;
    std::size_t at_ = 0;
    std::int64_t end_ = 0;          // in the page, of the run given last
    std::int64_t journal_end_ = 0;  // in the journal, of the run given last
  };

 private:
  // Each run as its distance from the end of the one before it, its length, and the distance
  // of its bytes in the journal from those of the one before (zigzag: runs added by a later
  // change lie later in the journal but may lie earlier in the page).
  void Append(const KeptRun& run);

  std::string packed_;
  std::int64_t end_ = 0;  // of the last run held, in the page and in the journal
  std::int64_t journal_end_ = 0;
};

}  // namespace ts2
