#include "platform/page_before.h"

#include <algorithm>

#include "platform/descriptor.h"
#include "platform/two_part_text.h"

namespace ts2 {
namespace {

// A run's place and length take 16 bytes of the journal's fields: two changes with fewer bytes
// between them are kept as one run.
constexpr std::int64_t kRunGap = 16;
// A block with more runs is kept whole: a page changed on every line would otherwise hold
// millions of short runs, each with its fields in the journal and its place in memory. A page
// whose every link names a renamed file has ten or so in a block.
constexpr std::size_t kMostRunsInABlock = 16;
// Runs whose bytes follow one another in the journal are read back in one read of at most this.
constexpr std::int64_t kMostReadAtOnce = std::int64_t{1} << 20;

// Stretches of a page's bytes, each [from, to), in the order of their place, joined when
// fewer than kRunGap bytes lie between them and none of those is kept already.
class Stretches {
 public:
  explicit Stretches(const std::vector<KeptRun>& kept) : kept_(kept) {}

  // Adds [from, to), which lies after every stretch added, less the bytes kept already.
  void AddUnkept(std::int64_t from, std::int64_t to) {
    // Kept runs are apart and in order, so their ends are in order too.
    auto k = std::upper_bound(kept_.begin(), kept_.end(), from,
                              [](std::int64_t at, const KeptRun& run) {
                                return at < run.at + run.length;
                              });
    for (; from < to; ++k) {
      if (k == kept_.end() || k->at >= to) {
        Add(from, to);
        break;
      }
      if (k->at > from) Add(from, k->at);
      from = std::max(from, k->at + k->length);
    }
  }

  // Adds each of other's stretches in turn.
  void AddAll(const Stretches& other) {
    for (const KeptRun& run : other.runs_) Add(run.at, run.at + run.length);
  }

  std::size_t Count() const { return runs_.size(); }
  std::vector<KeptRun>& Runs() { return runs_; }
  void Clear() { runs_.clear(); }

 private:
  void Add(std::int64_t from, std::int64_t to) {
    if (!runs_.empty()) {
      KeptRun& last = runs_.back();
      const std::int64_t end = last.at + last.length;
      if (from - end < kRunGap && !KeptWithin(end, from)) {
        last.length = to - last.at;
        return;
      }
    }
    runs_.push_back({from, to - from, 0});
  }

  // True when a run kept already starts in [from, to).
  bool KeptWithin(std::int64_t from, std::int64_t to) const {
    const auto first = std::lower_bound(
        kept_.begin(), kept_.end(), from,
        [](const KeptRun& run, std::int64_t at) { return run.at < at; });
    return first != kept_.end() && first->at < to;
  }

  const std::vector<KeptRun>& kept_;
  std::vector<KeptRun> runs_;
};

std::vector<KeptRun> AllRuns(const KeptRuns& runs) {
  std::vector<KeptRun> all;
  KeptRuns::Reader reader(runs);
  for (KeptRun run; reader.Next(run);) all.push_back(run);
  return all;
}

}  // namespace

PageBefore StartPageBefore(const std::string& path, std::int64_t length, std::int64_t mode,
                           std::int64_t mtime_sec, std::int64_t mtime_nsec) {
  PageBefore before;
  before.path = path;
  before.length = length;
  before.mode = mode;
  before.mtime_sec = mtime_sec;
  before.mtime_nsec = mtime_nsec;
  return before;
}

std::vector<KeptRun> ChangedRuns(const PageBefore& before, std::string_view now1,
                                 std::string_view now2, std::string_view new1,
                                 std::string_view new2, std::string& error) {
  const std::vector<KeptRun> kept = AllRuns(before.kept);
  Stretches runs(kept);
  Stretches in_block(kept);
  const auto length = static_cast<std::size_t>(before.length);
  const std::size_t now_size = now1.size() + now2.size();
  // The bytes both texts hold are compared; from there on every byte before the command had
  // is altered (or, beyond now's end, not there to keep).
  const std::size_t compared = std::min({now_size, new1.size() + new2.size(), length});
  const auto block = static_cast<std::size_t>(kJournalBlock);
  // The blocks before the first byte that differs are the same in both, and need no look.
  for (std::size_t from = SharedStart(now1, now2, new1, new2) / block * block; from < length;
       from += block) {
    const std::size_t to = std::min(from + block, length);
    in_block.Clear();
    if (from < compared) {
      const std::size_t end = std::min(to, compared);
      const auto [now_a, now_b] = PartsOf(now1, now2, from, end - from);
      const auto [new_a, new_b] = PartsOf(new1, new2, from, end - from);
      ForEachDifference(now_a, now_b, new_a, new_b, [&](std::size_t a, std::size_t b) {
        in_block.AddUnkept(static_cast<std::int64_t>(from + a), static_cast<std::int64_t>(from + b));
        return in_block.Count() <= kMostRunsInABlock;
      });
    }
    if (to > compared) {
      in_block.AddUnkept(static_cast<std::int64_t>(std::max(from, compared)),
                         static_cast<std::int64_t>(to));
    }
    if (in_block.Count() > kMostRunsInABlock) {
      in_block.Clear();
      in_block.AddUnkept(static_cast<std::int64_t>(from), static_cast<std::int64_t>(to));
    }
    runs.AddAll(in_block);
  }
  if (!runs.Runs().empty()) {
    const KeptRun& last = runs.Runs().back();
    if (last.at + last.length > static_cast<std::int64_t>(now_size)) {
      error = "the page is shorter than the journal knows it";
      return {};
    }
  }
  return std::move(runs.Runs());
}

std::string ReadRunsInto(int journal_fd, const std::vector<KeptRun>& runs, std::string& bytes) {
  std::string read;
  for (std::size_t first = 0; first < runs.size();) {
    std::size_t end = first + 1;
    std::int64_t span = runs[first].length;
    while (end < runs.size() &&
           runs[end].journal_offset == runs[end - 1].journal_offset + runs[end - 1].length &&
           span + runs[end].length <= kMostReadAtOnce) {
      span += runs[end].length;
      ++end;
    }
    // A run read alone goes straight to its place: a page kept whole is one run of its size,
    // which a buffer of its own would hold a second time.
    const bool alone = end == first + 1;
    if (!alone) read.resize(static_cast<std::size_t>(span));
    char* const into = alone ? bytes.data() + runs[first].at : read.data();
    if (std::string error =
            ReadAllInto(journal_fd, into, runs[first].journal_offset, span, "the journal");
        !error.empty()) {
      return error;
    }
    if (alone) {
      first = end;
      continue;
    }
    std::size_t taken = 0;
    for (std::size_t i = first; i < end; ++i) {
      const auto run_length = static_cast<std::size_t>(runs[i].length);
      read.copy(bytes.data() + runs[i].at, run_length, taken);
      taken += run_length;
    }
    first = end;
  }
  return {};
}

std::string TakeBackToBefore(int journal_fd, const PageBefore& before, std::string& bytes) {
  bytes.resize(static_cast<std::size_t>(before.length));
  return ReadRunsInto(journal_fd, AllRuns(before.kept), bytes);
}

}  // namespace ts2
