#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace ts2 {

// One name in a folder and what it names once symbolic links are followed: kMissing for a
// link that leads nowhere (or round in a loop), kOther for anything but a file or a folder.
struct FolderEntry {
  std::string name;
  PathKind kind = PathKind::kMissing;
};

// Every entry of a folder. error is empty when the folder could be read.
struct FolderEntries {
  std::vector<FolderEntry> entries;
  std::string error;
};

// Returns every entry of folder but "." and "..", hidden names and links to folders included
// (unlike the walker's listings: a link may name any of them), in no particular order.
FolderEntries ListFolderEntries(const std::string& folder);

}  // namespace ts2
