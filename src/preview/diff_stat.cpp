#include "preview/diff_stat.h"

#include <algorithm>
#include <cstdio>

#include "platform/utf8.h"

namespace ts2 {
namespace {

constexpr std::int64_t kLineWidth = 80;
constexpr std::int64_t kMinBarWidth = 10;
// Around the name: a space before it, " |", a count of five columns and a space after it.
constexpr std::int64_t kAroundName = 9;

// The columns a name takes on a UTF-8 terminal: one per character, and one per byte that is
// not part of a well-formed UTF-8 character (a Latin-1 name, say). Wide and zero-width
// characters are taken as one column too.
std::int64_t Columns(std::string_view name) {
  std::int64_t columns = 0;
  for (std::size_t at = 0; at < name.size(); ++columns) {
    const std::size_t length = Utf8CharLength(name, at);
    at += length == 0 ? 1 : length;
  }
  return columns;
}

std::string Plural(std::int64_t count, std::string_view word) {
  std::string text = std::to_string(count) + " " + std::string(word);
  if (count != 1) text += "s";
  return text;
}

}  // namespace

void DiffStat::Add(std::string_view path, const DiffCounts& counts) {
  if (counts.insertions == 0 && counts.deletions == 0) return;
  entries_.push_back({std::string(path), counts.insertions, counts.deletions});
}

void DiffStat::Write(DiffSink& sink) const {
  std::vector<const Entry*> sorted;
  sorted.reserve(entries_.size());
  for (const Entry& entry : entries_) sorted.push_back(&entry);
  std::sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) { return a->path < b->path; });

  std::int64_t name_width = 0;
  std::int64_t most = 0;
  std::int64_t insertions = 0;
  std::int64_t deletions = 0;
  for (const Entry* entry : sorted) {
    name_width = std::max(name_width, Columns(entry->path));
    most = std::max(most, entry->insertions + entry->deletions);
    insertions += entry->insertions;
    deletions += entry->deletions;
  }
  const std::int64_t bar_width = std::max(kMinBarWidth, kLineWidth - (name_width + kAroundName));
  for (const Entry* entry : sorted) {
    const std::int64_t total = entry->insertions + entry->deletions;
    std::int64_t plus = entry->insertions;
    std::int64_t minus = entry->deletions;
    if (most > bar_width) {
      // The minus part is what the whole bar scales to less the plus part, so that the two
      // parts' rounding never makes a bar longer than its total.
      plus = entry->insertions * bar_width / most;
      minus = total * bar_width / most - plus;
    }
    std::string line = " " + entry->path;
    line.append(static_cast<std::size_t>(name_width - Columns(entry->path)), ' ');
    char count[32];
    std::snprintf(count, sizeof count, " |%5lld ", static_cast<long long>(total));
    line += count;
    line.append(static_cast<std::size_t>(plus), '+');
    line.append(static_cast<std::size_t>(minus), '-');
    line += '\n';
    sink.Write(line);
  }
  std::string summary = " " + Plural(static_cast<std::int64_t>(sorted.size()), "file") + " changed";
  if (insertions > 0) summary += ", " + Plural(insertions, "insertion") + "(+)";
  if (deletions > 0) summary += ", " + Plural(deletions, "deletion") + "(-)";
  summary += '\n';
  sink.Write(summary);
}

}  // namespace ts2
