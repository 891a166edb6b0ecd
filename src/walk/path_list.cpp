/*
 * Splits each added path after its last separator, keeps the folder part once in folders_ and
 * appends the file name to one shared string. Reading a path back joins the two through its Entry.
 */
#include "walk/path_list.h"

#include "platform/file_system.h"

namespace ts2 {

void PathList::Add(std::string_view path) {
  const std::size_t slash = path.rfind(kSeparator);
  const std::size_t name_at = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view folder = path.substr(0, name_at);
  // A walk meets a folder's files one after another: most paths share the last one's folder.
  std::uint32_t index = 0;
  if (!entries_.empty() && folders_[entries_.back().folder] == folder) {
    index = entries_.back().folder;
  } else if (auto found = folder_index_.find(folder); found != folder_index_.end()) {
    index = found->second;
  } else {
    index = static_cast<std::uint32_t>(folders_.size());
    // The key views the string now held by the deque, not the caller's path, which need not
    // outlive this call.
    folder_index_.emplace(folders_.emplace_back(folder), index);
  }
  const std::string_view name = path.substr(name_at);
  // names_.size() is read before the append, so it is where this name starts: after "a.htm" alone,
  // the next name gets 5.
  entries_.push_back({names_.size(), static_cast<std::uint32_t>(name.size()), index});
  names_.append(name);
}

std::string PathList::operator[](std::size_t i) const {
  const Entry& entry = entries_[i];
  std::string path;
  path.reserve(folders_[entry.folder].size() + entry.name_length);
  path += folders_[entry.folder];
  path += Name(i);
  return path;
}

std::string_view PathList::Name(std::size_t i) const {
  const Entry& entry = entries_[i];
  return std::string_view(names_).substr(entry.name_at, entry.name_length);
}

}  // namespace ts2
