#include "text/find_replace.h"

namespace ts2 {
void FindReplacePage(Tool&, JobHost&, const std::string&) {}

}  // namespace ts2
