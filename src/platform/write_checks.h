#pragma once

#include <sys/stat.h>

#include <string>

namespace ts2 {

// Returns why the existing file at path (lstat result st) may not be replaced, or an empty
// text. Write permission is judged by the mode bits too, so it holds when running as root.
std::string WriteRefusal(const std::string& path, const struct stat& st);

// Returns why no file may be created in folder, or an empty text.
std::string FolderWriteRefusal(const std::string& folder);

}  // namespace ts2
