#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/file_system.h"

namespace ts2 {

// Files known by the identity of their folder and their name in it, each given a number when
// first met: a rename's walk numbers every file of a large site and every file its links name,
// and keeps each name once, in one text, instead of in a map's node of its own.
class FileKeys {
 public:
  FileKeys();
  FileKeys(const FileKeys&) = delete;
  FileKeys& operator=(const FileKeys&) = delete;

  // Returns the number of the file name in folder: the one it was given before, else the
  // next one (size() before the call).
  std::uint32_t Number(const FileId& folder, std::string_view name);

  // Returns the name of the file numbered key.
  std::string_view Name(std::uint32_t key) const;

  std::size_t size() const { return name_ends_.size(); }

  // Lets go of what Number needs to find a file already numbered; Number may not be called
  // again, Name still answers.
  void StopNumbering();

 private:
  struct Hash {
    const FileKeys* keys;
    std::size_t operator()(std::uint32_t key) const noexcept;
  };
  struct Equal {
    const FileKeys* keys;
    bool operator()(std::uint32_t a, std::uint32_t b) const noexcept;
  };

  std::vector<FileId> folders_;
  std::vector<std::size_t> name_ends_;  // in names_
  std::string names_;
  std::unordered_set<std::uint32_t, Hash, Equal> index_;
};

}  // namespace ts2
