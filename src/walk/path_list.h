#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ts2 {

// The paths a walk met, in the order it met them, each folder's part of a path kept once: a
// large site's list costs its file names, not its full paths.
class PathList {
 public:
  // Appends path.
  void Add(std::string_view path);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // Returns the i-th path as it was added.
  std::string operator[](std::size_t i) const;

  // Returns the i-th path's text after its last separator (all of it when it has none).
  std::string_view Name(std::size_t i) const;

 private:
  struct Entry {
    std::size_t name_at = 0;  // in names_
    std::uint32_t name_length = 0;
    std::uint32_t folder = 0;  // in folders_
  };

  // Each folder's part of the paths, up to and with the last separator; a deque, whose strings
  // stay where they are, so that the index can hold views of them.
  std::deque<std::string> folders_;
  std::unordered_map<std::string_view, std::uint32_t> folder_index_;
  std::string names_;
  std::vector<Entry> entries_;
};

}  // namespace ts2
