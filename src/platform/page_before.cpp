#include "platform/page_before.h"

#include <algorithm>

#include "platform/descriptor.h"
#include "platform/two_part_text.h"

namespace ts2 {

PageBefore StartPageBefore(const std::string& path, std::int64_t length, std::int64_t mode,
                           std::int64_t mtime_sec, std::int64_t mtime_nsec) {
  PageBefore before;
  before.path = path;
  before.length = length;
  before.mode = mode;
  before.mtime_sec = mtime_sec;
  before.mtime_nsec = mtime_nsec;
  before.kept.assign(static_cast<std::size_t>((length + kJournalBlock - 1) / kJournalBlock),
                     false);
  return before;
}

std::vector<KeptRun> ChangedRuns(const PageBefore& before, std::string_view now1,
                                 std::string_view now2, std::string_view new1,
                                 std::string_view new2, std::string& error) {
  std::vector<KeptRun> runs;
  const auto block = static_cast<std::size_t>(kJournalBlock);
  const auto length = static_cast<std::size_t>(before.length);
  const std::size_t now_size = now1.size() + now2.size();
  const std::size_t new_size = new1.size() + new2.size();
  // The blocks before the first byte that differs are the same in both, and need no look.
  for (std::size_t b = SharedStart(now1, now2, new1, new2) / block; b < before.kept.size(); ++b) {
    if (before.kept[b]) continue;
    const std::size_t from = b * block;
    const std::size_t to = std::min(from + block, length);
    if (now_size < to) {
      error = "the page is shorter than the journal knows it";
      return {};
    }
    const auto [now_a, now_b] = PartsOf(now1, now2, from, to - from);
    if (new_size >= to) {
      const auto [new_a, new_b] = PartsOf(new1, new2, from, to - from);
      if (SameParts(now_a, now_b, new_a, new_b)) continue;
    }
    const auto at = static_cast<std::int64_t>(from);
    if (!runs.empty() && runs.back().at + runs.back().length == at) {
      runs.back().length += static_cast<std::int64_t>(to - from);
    } else {
      runs.push_back({at, static_cast<std::int64_t>(to - from), 0});
    }
  }
  return runs;
}

void Keep(PageBefore& before, const KeptRun& run) {
  before.runs.push_back(run);
  const std::int64_t first = run.at / kJournalBlock;
  const std::int64_t end = (run.at + run.length + kJournalBlock - 1) / kJournalBlock;
  for (std::int64_t b = first; b < end && b < static_cast<std::int64_t>(before.kept.size()); ++b) {
    before.kept[static_cast<std::size_t>(b)] = true;
  }
}

std::string TakeBackToBefore(int journal_fd, const PageBefore& before, std::string& bytes) {
  bytes.resize(static_cast<std::size_t>(before.length));
  for (const KeptRun& run : before.runs) {
    if (std::string error = ReadAllInto(journal_fd, bytes.data() + run.at, run.journal_offset,
                                        run.length, "the journal");
        !error.empty()) {
      return error;
    }
  }
  return {};
}

}  // namespace ts2
