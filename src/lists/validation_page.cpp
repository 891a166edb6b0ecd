/*
 * Opening returns false here; adding a link and closing do nothing.
 */
#include "lists/validation_page.h"

namespace ts2 {
bool OpenValidationPage(Tool&, JobHost&) { return false; }
void AddValidationLink(Tool&, JobHost&, const std::string&) {}
void CloseValidationPage(Tool&, JobHost&) {}

}  // namespace ts2
