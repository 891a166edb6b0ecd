#include "lists/index.h"

namespace ts2 {
void ResetIndex(IndexTable& table) { table = IndexTable{}; }
void CollectPageIndex(Tool&, JobHost&, const std::string&) {}
void WriteIndexEntries(Tool&, JobHost&) {}

}  // namespace ts2
