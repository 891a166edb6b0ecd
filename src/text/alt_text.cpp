#include "text/alt_text.h"

namespace ts2 {
void CheckAltText(Tool&, JobHost&, const std::string&) {}

}  // namespace ts2
