#include "stamps/stamps.h"

namespace ts2 {
void UpdatePageStamps(Tool&, JobHost&, const std::string&, int) {}
void NoteNewestDate(Tool&, JobHost&, const std::string&) {}

}  // namespace ts2
