#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>

#include "platform/file_system.h"

// One page may stand in a site under several names: hard links of one file, and symbolic links
// that lead to it. These tell such names apart, so that a page is changed once, under one name.
namespace ts2 {

// What a name is itself, a symbolic link not followed.
struct NameInfo {
  bool exists = false;
  bool symbolic_link = false;
  bool regular_file = false;
  FileId id;               // of the name itself (of the link, for a symbolic link)
  std::uint64_t links = 0;  // the number of hard links of what it names
};

// Returns what path names itself; exists is false when it cannot be queried. seen, when
// given, gets the status the look found.
NameInfo NameOf(const std::string& path, struct stat* seen = nullptr);

// Returns true if and only if the symbolic link at path leads, through any number of links,
// to a regular file with a page's name below the folder root, with no hidden name on the way
// from root to it: a page that a walk of root visits under its own name.
bool LeadsToAPageBelow(const std::string& path, const std::string& root);

// Returns, for every regular file below root that has more than one hard link, how many of
// its names lie below root (hidden ones included; symbolic links are not followed).
std::map<FileId, std::int64_t> CountNamesBelow(const std::string& root);

}  // namespace ts2
