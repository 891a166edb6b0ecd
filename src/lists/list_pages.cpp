#include "lists/list_pages.h"

namespace ts2 {
std::string LoadListTemplate(Tool&, JobHost&) { return {}; }
bool OpenFileListPage(Tool&, JobHost&, const std::string&, const std::string&) { return false; }
bool OpenIndexPage(Tool&, JobHost&, const std::string&, const std::string&) { return false; }
void CloseListPage(Tool&, JobHost&, const std::string&) {}
void AddFileListEntry(Tool&, JobHost&, const std::string&) {}

}  // namespace ts2
