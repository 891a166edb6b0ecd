#include "text/tag_case.h"

namespace ts2 {
void ConvertTagCase(Tool&, JobHost&, const std::string&) {}

}  // namespace ts2
