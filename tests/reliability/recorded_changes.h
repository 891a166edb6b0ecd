#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

// The changes to files that the fault shim records (TS2_RECORD_LOG, TS2_RECORD_ROOTS), read
// back for the power-cut test.
namespace ts2::reliability {

// A file on disk by its device and inode numbers.
struct FileKey {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  auto operator<=>(const FileKey&) const = default;
};

enum class ChangeKind {
  kWrite,      // bytes at number (the offset) of file
  kTruncate,   // file cut or grown to number bytes
  kCreate,     // file made new under path
  kMkdir,      // path
  kRmdir,      // path
  kUnlink,     // path
  kRename,     // path to to
  kLink,       // path gets a second name to
  kFsync,      // file (or the folder path) with its data and its metadata
  kFdatasync,  // file's data
  kSyncfs,     // the whole file system of file
  kSync,       // every file system
};

// One change, in the order the calls returned. Paths are relative to the recorded folder.
struct Change {
  ChangeKind kind = ChangeKind::kWrite;
  FileKey file;
  std::int64_t number = 0;
  std::string path;
  std::string to;
  std::string bytes;
};

// Returns true when the change is one of the syncs.
bool IsSync(ChangeKind kind);

// Returns a short description of a change, for messages.
std::string Describe(const Change& change);

// Reads the changes recorded in log below root (the one folder given in TS2_RECORD_ROOTS).
// Returns an empty text, or what could not be read.
std::string ReadRecordedChanges(const std::string& log, const std::string& root,
                                std::vector<Change>& changes);

}  // namespace ts2::reliability
