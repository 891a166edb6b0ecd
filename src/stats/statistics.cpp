#include "stats/statistics.h"

namespace ts2 {
void AddFileStats(Tool&, JobHost&, const std::string&) {}
std::array<StatisticsRow, 10> FillStatistics(const StatTotals&) { return {}; }

}  // namespace ts2
