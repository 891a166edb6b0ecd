/*
 * Gives each pair of folder and name a number, while the hash set holds just the numbers. Hash and
 * Equal reach the pair itself through a pointer back to the FileKeys. An entry must therefore be
 * in folders_, names_ and name_ends_ before its number goes into index_.
 */
#include "links/file_keys.h"

#include <functional>

namespace ts2 {

FileKeys::FileKeys() : index_(0, Hash{this}, Equal{this}) {}

std::size_t FileKeys::Hash::operator()(std::uint32_t key) const noexcept {
  const FileId& folder = keys->folders_[key];
  std::size_t hash = std::hash<std::string_view>{}(keys->Name(key));
  hash ^= std::hash<std::uint64_t>{}(folder.inode) + 0x9e3779b97f4a7c15 + (hash << 6) + (hash >> 2);
  hash ^= std::hash<std::uint64_t>{}(folder.device) + 0x9e3779b97f4a7c15 + (hash << 6) + (hash >> 2);
  return hash;
}

bool FileKeys::Equal::operator()(std::uint32_t a, std::uint32_t b) const noexcept {
  return keys->folders_[a] == keys->folders_[b] && keys->Name(a) == keys->Name(b);
}

std::uint32_t FileKeys::Number(const FileId& folder, std::string_view name) {
  // Numbered for the look-up, and taken back when the file had its number already.
  const auto key = static_cast<std::uint32_t>(size());
  folders_.push_back(folder);
  names_.append(name);
  name_ends_.push_back(names_.size());
  const auto [at, added] = index_.insert(key);
  if (!added) {
    folders_.pop_back();
    name_ends_.pop_back();
    names_.resize(names_.size() - name.size());
  }
  return *at;
}

std::string_view FileKeys::Name(std::uint32_t key) const {
  // Names lie end to end: after "a.htm" and "b.htm" the ends are 5 and 10, and key 1 is bytes 5 to
  // 9.
  const std::size_t start = key == 0 ? 0 : name_ends_[key - 1];
  return std::string_view(names_).substr(start, name_ends_[key] - start);
}

void FileKeys::StopNumbering() {
  // Swapping with empty containers gives the memory back, which clear() need not do.
  decltype(index_)(0, Hash{this}, Equal{this}).swap(index_);
  std::vector<FileId>().swap(folders_);
}

}  // namespace ts2
