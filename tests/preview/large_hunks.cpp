/*
 * Runs the large page diff on two texts in memory, through a reader that checks that no request
 * exceeds the piece size, and hands back the hunks alone for comparison.
 */
#include "preview/large_hunks.h"

#include <gtest/gtest.h>

#include <optional>

#include "preview/large_page_diff.h"

namespace ts2::testing {

std::string LargePageHunks(std::string_view old_text, std::string_view new_text,
                           std::int64_t piece) {
  std::string out;
  StringSink sink(out);
  std::optional<DiffCounts> counts;
  const std::string error = WriteLargePageDiff(
      "p", static_cast<std::int64_t>(old_text.size()),
      [&](std::int64_t offset, std::int64_t length, std::string& read) {
        EXPECT_LE(length, piece);
        read.assign(old_text.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
        return std::string();
      },
      new_text, sink, counts, piece);
  EXPECT_EQ(error, "");
  if (!counts) return out.empty() ? "equal" : "equal, yet written: " + out;
  // The second line break ends the "+++" line, so the hunks start one byte past it.
  const std::size_t headers = out.find('\n', out.find('\n') + 1) + 1;
  return out.substr(headers);
}

}  // namespace ts2::testing
