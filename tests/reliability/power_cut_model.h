#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "reliability/recorded_changes.h"
#include "reliability/tree.h"

// What a power cut may leave on disk of the changes a program made, for the power-cut test.
//
// The model is that of ext4 with data=ordered, taken on the weak side wherever the file
// system's documentation leaves room, so that no state the disk can be found in is missed:
//
// - The changes of names (create, mkdir, rmdir, unlink, rename, link) reach the disk in the
//   order they were made, each whole: after a cut the disk holds some first run of them.
// - A file's bytes and its length reach the disk apart from the names and from other files,
//   in pieces of one 4 KB block: each block of a file holds the bytes it had at some moment
//   between the file's last sync before the cut and the cut, each block a moment of its own;
//   its length is one it had in that span. A rename or a link may reach the disk before the
//   bytes of the file it names.
// - Bytes that a length exposes were written before that length was given (data=ordered
//   writes new blocks before the size that shows them): a file never shows garbage or zeros
//   that it never held.
// - fdatasync of a file makes its bytes and its length durable; fsync does that too, and makes
//   durable every change of names up to the last one that concerned the file (its creation, a
//   rename or link of it); fsync of a folder, every change of names up to the last one in that
//   folder; syncfs and sync make everything durable (the recorded folder lies on one file
//   system).
namespace ts2::reliability {

inline constexpr std::int64_t kBlockSize = 4096;

// A tree below a folder: its folders, and its names, where the names of one file (hard
// links) share it.
struct World {
  std::set<std::string> folders;             // relative paths
  std::map<std::string, std::size_t> names;  // relative path to an index into files
  std::vector<std::string> files;            // the bytes of each file
};

// Reads the tree below root, hard links as one file; keys gets each file's numbers on disk.
World ReadWorld(const std::string& root, std::map<std::string, FileKey>* keys);

// Makes root hold world and nothing else.
void WriteWorld(const std::string& root, const World& world);

// The tree as Snapshot shows one: every path to its bytes, or "<dir>" for a folder.
Tree TreeOf(const World& world);

class PowerCutModel {
 public:
  // From the tree before the changes, with its files' numbers on disk, and the changes. When
  // the changes cannot be replayed on it, Error() says why.
  PowerCutModel(World before, const std::map<std::string, FileKey>& keys,
                std::vector<Change> changes);

  const std::string& Error() const { return error_; }
  std::size_t Size() const { return changes_.size(); }
  const Change& ChangeAt(std::size_t i) const { return changes_[i]; }

  // The tree once the first done changes are made, as the program saw it.
  World Made(std::size_t done) const;

  // A tree that a power cut right after the first done changes may leave on disk: what their
  // syncs made durable, and of the rest a choice at random of what the model allows.
  World Cut(std::size_t done, std::mt19937& random) const;

  // How many changes of names there are among the first done, and how many of those their
  // syncs made durable.
  std::size_t NameChangesIn(std::size_t done) const;
  std::size_t NameChangesDurable(std::size_t done) const;

  // Where the name path of the tree before ends up once every change is made (a rename of it
  // or of a folder above it moves it); empty when it was removed.
  std::string Follow(const std::string& path) const;

 private:
  struct BlockVersion {
    std::size_t time = 0;  // the number of changes made when the block got these bytes
    std::string bytes;     // kBlockSize bytes
  };
  struct LengthVersion {
    std::size_t time = 0;
    std::int64_t length = 0;
  };
  struct FileHistory {
    std::size_t born = 0;
    std::vector<LengthVersion> lengths;
    std::map<std::int64_t, std::vector<BlockVersion>> blocks;
    std::vector<std::size_t> synced;  // the times at which its bytes and length were durable
  };
  struct NameChange {
    std::size_t time = 0;
    ChangeKind kind = ChangeKind::kCreate;
    std::string path;
    std::string to;
    std::size_t file = 0;  // kCreate
  };
  // How a cut chooses the bytes of each file.
  enum class Choice { kLatest, kRandom };

  void Replay(const std::map<std::string, FileKey>& keys);
  void ApplyName(const NameChange& change, std::map<std::string, std::size_t>& names,
                 std::set<std::string>& folders) const;
  void SetBlock(FileHistory& file, std::int64_t block, std::size_t time, std::string bytes);
  std::string BlockAt(const FileHistory& file, std::int64_t block, std::size_t time) const;
  std::int64_t LengthAt(const FileHistory& file, std::size_t time) const;
  // The time of the last sync at or before done that made the file's bytes durable.
  std::size_t DurableFrom(const FileHistory& file, std::size_t done) const;
  std::string Bytes(const FileHistory& file, std::size_t done, Choice choice,
                    std::mt19937& random) const;
  World Build(std::size_t names_kept, std::size_t done, Choice choice,
              std::mt19937& random) const;

  std::string error_;
  World before_;
  std::vector<Change> changes_;
  std::vector<FileHistory> files_;
  std::vector<NameChange> names_;
  // For each number of changes made: the changes of names made so far, and those made
  // durable by the syncs among them.
  std::vector<std::size_t> names_made_;
  std::vector<std::size_t> names_durable_;
  std::vector<std::size_t> whole_syncs_;  // the times of syncfs and sync
};

}  // namespace ts2::reliability
