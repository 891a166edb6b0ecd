#include "text/new_lines.h"

namespace ts2 {
void ConvertNewLines(Tool&, JobHost&, const std::string&) {}

}  // namespace ts2
