#pragma once

#include <map>
#include <string>
#include <vector>

// Whole trees as the reliability tests compare them: every entry, hidden ones included.
namespace ts2::reliability {

// Every file, folder and link below root, by path relative to root: a file's bytes, "<dir>"
// for a folder, "-> target" for a symbolic link. Links are not followed.
using Tree = std::map<std::string, std::string>;
Tree Snapshot(const std::string& root);

// Returns the paths below root (relative) whose last component is a temporary name of ours,
// ".ts2-" and anything after it.
std::vector<std::string> Temporaries(const std::string& root);

// Returns a readable list of the differences between two snapshots, empty when equal.
std::string Differences(const Tree& before, const Tree& after);

// Removes root and everything below it, going by open folders, so that no path grows long.
void RemoveTree(const std::string& root);

// Writes bytes to path, creating its folders (names may be any bytes but '/' and NUL).
void PutFile(const std::string& path, const std::string& bytes);

// Returns the bytes of path, or "<missing>" when it cannot be read.
std::string Bytes(const std::string& path);

}  // namespace ts2::reliability
