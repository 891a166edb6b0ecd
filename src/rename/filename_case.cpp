#include "rename/filename_case.h"

namespace ts2 {
void UpperFilename(Tool&, JobHost&, const std::string&) {}
void LowerFilename(Tool&, JobHost&, const std::string&) {}
void ProperFilename(Tool&, JobHost&, const std::string&) {}

}  // namespace ts2
