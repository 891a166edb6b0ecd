/*
 * Replays a recording of file changes into per-file histories of blocks and lengths plus one
 * ordered list of name changes, then rebuilds from them the trees a disk may hold. Time is a count
 * of changes made, with 0 standing for the tree before them, and histories, syncs and cuts are all
 * stamped on that scale. The constructor does the whole replay; Made and Cut then only pick a
 * number of name changes to keep and hand it to Build, which asks Bytes for the content of each
 * file still named. ReadWorld and WriteWorld carry such trees from and to a real folder.
 */
#include "reliability/power_cut_model.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace ts2::reliability {
namespace {

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// Gives "f" for "f/t" and the empty string for a top-level name such as "a"; Join takes the empty
// string as the root in the same way.
std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The check for the slash keeps "ab" from counting as below "a". A folder is not below itself, so
// callers that mean the folder too compare for equality as well.
bool IsBelow(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

void ReadBelow(const std::string& root, const std::string& folder, World& world,
               std::map<FileKey, std::size_t>& seen, std::map<std::string, FileKey>* keys) {
  DIR* dir = opendir(Join(root, folder).c_str());
  if (dir == nullptr) {
    ADD_FAILURE() << "cannot list " << Join(root, folder);
    return;
  }
  // The names are gathered and the folder closed before any recursion, so a deep tree does not
  // hold one open folder per level.
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  for (const std::string& name : names) {
    const std::string path = Join(folder, name);
    struct stat st {};
    // lstat does not follow symbolic links, so a link ends in the failure branch below instead of
    // being read as its target.
    if (lstat((root + "/" + path).c_str(), &st) != 0) {
      ADD_FAILURE() << "cannot look at " << path;
    } else if (S_ISDIR(st.st_mode)) {
      world.folders.insert(path);
      ReadBelow(root, path, world, seen, keys);
    } else if (S_ISREG(st.st_mode)) {
      const FileKey key{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
      // The next free index is offered for this device and inode pair. If the pair was met before,
      // emplace keeps the old index, so a second hard link shares the first one's entry and the
      // bytes are read once.
      auto [known, fresh] = seen.emplace(key, world.files.size());
      if (fresh) world.files.push_back(reliability::Bytes(root + "/" + path));
      world.names[path] = known->second;
      if (keys != nullptr) (*keys)[path] = key;
    } else {
      ADD_FAILURE() << path << " is neither a file nor a folder, which the model does not take";
    }
  }
}

}  // namespace

// Passing null for keys is allowed and skips collecting them. The root itself is not listed among
// the folders. Indexes into files follow the order in which the folder listing returns names, so
// compare two worlds by path and not by index.
World ReadWorld(const std::string& root, std::map<std::string, FileKey>* keys) {
  World world;
  std::map<FileKey, std::size_t> seen;
  ReadBelow(root, "", world, seen, keys);
  return world;
}

// A failed ASSERT returns from this function only, leaving root partly built while the caller goes
// on.
void WriteWorld(const std::string& root, const World& world) {
  RemoveTree(root);
  ASSERT_EQ(mkdir(root.c_str(), 0755), 0) << "cannot make " << root;
  // The set is sorted, so "f" comes before "f/x" and each parent exists by the time its child is
  // made.
  for (const std::string& folder : world.folders) {
    ASSERT_EQ(mkdir((root + "/" + folder).c_str(), 0755), 0) << "cannot make " << folder;
  }
  // Holds the first path written for each file index; later names of that index become hard links
  // to it, which keeps the sharing that ReadWorld found.
  std::map<std::size_t, std::string> written;
  for (const auto& [path, file] : world.names) {
    auto [first, fresh] = written.emplace(file, path);
    if (fresh) {
      PutFile(root + "/" + path, world.files[file]);
    } else {
      ASSERT_EQ(link((root + "/" + first->second).c_str(), (root + "/" + path).c_str()), 0)
          << "cannot link " << path;
    }
  }
}

// Hard links come out as separate paths with equal bytes, so a comparison of two such trees does
// not see whether names share a file.
Tree TreeOf(const World& world) {
  Tree tree;
  for (const std::string& folder : world.folders) tree[folder] = "<dir>";
  for (const auto& [path, file] : world.names) tree[path] = world.files[file];
  return tree;
}

PowerCutModel::PowerCutModel(World before, const std::map<std::string, FileKey>& keys,
                             std::vector<Change> changes)
    : before_(std::move(before)), changes_(std::move(changes)) {
  // Indexes into files_ match those of before_.files, and files created during the replay are
  // appended after them. The histories must be filled before Replay runs, since it reads old
  // blocks and lengths from them.
  files_.resize(before_.files.size());
  for (std::size_t i = 0; i < before_.files.size(); ++i) {
    FileHistory& file = files_[i];
    const std::string& bytes = before_.files[i];
    file.lengths.push_back({0, static_cast<std::int64_t>(bytes.size())});
    for (std::size_t at = 0; at < bytes.size(); at += kBlockSize) {
      std::string block = bytes.substr(at, kBlockSize);
      // Stored blocks are always full size, padded with zeros. For 5000 bytes, block 1 holds 904
      // bytes and 3192 zeros, so a later write past the old end can patch it in place.
      block.resize(kBlockSize, '\0');
      file.blocks[static_cast<std::int64_t>(at) / kBlockSize].push_back({0, std::move(block)});
    }
  }
  Replay(keys);
}

void PowerCutModel::SetBlock(FileHistory& file, std::int64_t block, std::size_t time,
                             std::string bytes) {
  std::vector<BlockVersion>& versions = file.blocks[block];
  // Keeps at most one version per time. Times are handed in rising order, and BlockAt relies on
  // that order when it searches from the back.
  if (!versions.empty() && versions.back().time == time) {
    versions.back().bytes = std::move(bytes);
  } else {
    versions.push_back({time, std::move(bytes)});
  }
}

std::string PowerCutModel::BlockAt(const FileHistory& file, std::int64_t block,
                                   std::size_t time) const {
  auto found = file.blocks.find(block);
  if (found != file.blocks.end()) {
    for (auto version = found->second.rbegin(); version != found->second.rend(); ++version) {
      if (version->time <= time) return version->bytes;
    }
  }
  // A block with no version at that time is a hole, or lies past the end, and reads as zeros.
  return std::string(static_cast<std::size_t>(kBlockSize), '\0');
}

std::int64_t PowerCutModel::LengthAt(const FileHistory& file, std::size_t time) const {
  std::int64_t length = 0;
  for (const LengthVersion& version : file.lengths) {
    if (version.time <= time) length = version.length;
  }
  return length;
}

void PowerCutModel::ApplyName(const NameChange& change, std::map<std::string, std::size_t>& names,
                              std::set<std::string>& folders) const {
  switch (change.kind) {
    case ChangeKind::kCreate:
      names[change.path] = change.file;
      break;
    case ChangeKind::kMkdir:
      folders.insert(change.path);
      break;
    case ChangeKind::kRmdir:
      folders.erase(change.path);
      break;
    case ChangeKind::kUnlink:
      names.erase(change.path);
      break;
    case ChangeKind::kLink:
      // Both names get the same index, so later writes show through either. A source that is not
      // in names leaves the map as it was.
      if (auto found = names.find(change.path); found != names.end()) {
        names[change.to] = found->second;
      }
      break;
    case ChangeKind::kRename:
      if (folders.count(change.path) != 0) {
        // A folder takes everything below it along.
        auto moved = [&](const std::string& path) {
          return change.to + path.substr(change.path.size());
        };
        // Keys of a set or map cannot be altered in place, so both are rebuilt. Renaming "f" to
        // "g" turns "f" into "g" and "f/x/y" into "g/x/y"; paths elsewhere are copied as they are.
        std::set<std::string> new_folders;
        for (const std::string& folder : folders) {
          new_folders.insert(folder == change.path || IsBelow(folder, change.path) ? moved(folder)
                                                                                 : folder);
        }
        folders.swap(new_folders);
        std::map<std::string, std::size_t> new_names;
        for (const auto& [path, file] : names) {
          new_names[IsBelow(path, change.path) ? moved(path) : path] = file;
        }
        names.swap(new_names);
      } else if (auto found = names.find(change.path); found != names.end()) {
        // The index is copied out before the erase, which invalidates the iterator. The assignment
        // after it replaces whatever file the target name held, as a rename does.
        const std::size_t file = found->second;
        names.erase(found);
        names[change.to] = file;
      }
      break;
    default:
      break;
  }
}

void PowerCutModel::Replay(const std::map<std::string, FileKey>& keys) {
  // Finds a history from the numbers on disk that a recorded change carries. Hard links have equal
  // keys and so lead to one index.
  std::map<FileKey, std::size_t> file_of;
  for (const auto& [path, key] : keys) {
    if (auto found = before_.names.find(path); found != before_.names.end()) {
      file_of[key] = found->second;
    }
  }
  // The running tree: which file each name holds as the changes are made.
  std::map<std::string, std::size_t> names = before_.names;
  std::set<std::string> folders = before_.folders;
  // These two hold counts of name changes, not positions: the value n means the first n must be
  // kept, and 0 means none concerned the file. They can therefore be compared directly with
  // durable.
  std::vector<std::size_t> last_name_of_file(files_.size(), 0);
  std::map<std::string, std::size_t> last_name_in_folder;
  std::size_t durable = 0;
  names_made_.assign(changes_.size() + 1, 0);
  names_durable_.assign(changes_.size() + 1, 0);

  auto file_for = [&](const Change& change, std::size_t& file) {
    auto found = file_of.find(change.file);
    if (found == file_of.end()) return false;
    file = found->second;
    return true;
  };

  // The replay stops at the first change it cannot place, and the counts for later times stay 0,
  // so Error() has to be checked before the model is used.
  for (std::size_t i = 0; i < changes_.size() && error_.empty(); ++i) {
    const Change& change = changes_[i];
    const std::size_t time = i + 1;
    std::size_t file = 0;
    const bool known = file_for(change, file);
    switch (change.kind) {
      case ChangeKind::kWrite: {
        if (!known) {
          error_ = "change " + std::to_string(i) + ", " + Describe(change) + ": an unknown file";
          break;
        }
        FileHistory& history = files_[file];
        const std::int64_t offset = change.number;
        const auto length = static_cast<std::int64_t>(change.bytes.size());
        // Splits the write along block borders. With offset 4000 and 200 bytes, block 0 gets 96
        // bytes at 4000 and block 1 gets the other 104 at its start. Without the test on length,
        // an empty write at offset 0 would still visit block 0.
        for (std::int64_t block = offset / kBlockSize;
             length > 0 && block <= (offset + length - 1) / kBlockSize; ++block) {
          std::string bytes = BlockAt(history, block, time);
          const std::int64_t from = std::max(offset, block * kBlockSize);
          const std::int64_t to = std::min(offset + length, (block + 1) * kBlockSize);
          bytes.replace(static_cast<std::size_t>(from - block * kBlockSize),
                        static_cast<std::size_t>(to - from),
                        change.bytes.substr(static_cast<std::size_t>(from - offset),
                                            static_cast<std::size_t>(to - from)));
          SetBlock(history, block, time, std::move(bytes));
        }
        // Only a write that passes the end adds a length. Blocks skipped between the old end and
        // the offset get no version and read as zeros.
        if (offset + length > LengthAt(history, time)) {
          history.lengths.push_back({time, offset + length});
        }
        break;
      }
      case ChangeKind::kTruncate: {
        if (!known) {
          error_ = "change " + std::to_string(i) + ", " + Describe(change) + ": an unknown file";
          break;
        }
        FileHistory& history = files_[file];
        const std::int64_t length = change.number;
        if (length == LengthAt(history, time)) break;
        // What a cut leaves beyond the new end reads as zeros should the file grow again.
        for (auto& [block, versions] : history.blocks) {
          // Blocks wholly within the new length are untouched. For a cut to 5000, block 0 is
          // skipped, block 1 keeps 904 bytes and block 2 keeps none. SetBlock only meets blocks
          // already in the map here, so the loop's iterators stay valid.
          if ((block + 1) * kBlockSize <= length) continue;
          std::string bytes = BlockAt(history, block, time);
          const std::int64_t keep = std::max<std::int64_t>(0, length - block * kBlockSize);
          std::string cut = bytes.substr(0, static_cast<std::size_t>(keep));
          cut.resize(static_cast<std::size_t>(kBlockSize), '\0');
          if (cut != bytes) SetBlock(history, block, time, std::move(cut));
        }
        history.lengths.push_back({time, length});
        break;
      }
      case ChangeKind::kCreate: {
        file = files_.size();
        files_.push_back({});
        files_.back().born = time;
        files_.back().lengths.push_back({time, 0});
        // Overwrites any earlier entry, so when the disk gives a removed file's number to a new
        // one, later changes go to the new history.
        file_of[change.file] = file;
        last_name_of_file.push_back(0);
        break;
      }
      case ChangeKind::kFsync:
        if (known) {
          files_[file].synced.push_back(time);
          // Since durable is the length of a first run, unrelated name changes made earlier become
          // durable along with this file's own. The max keeps an older sync point from moving it
          // back.
          durable = std::max(durable, last_name_of_file[file]);
        } else if (folders.count(change.path) != 0) {
          auto last = last_name_in_folder.find(change.path);
          if (last != last_name_in_folder.end()) durable = std::max(durable, last->second);
        } else {
          error_ = "change " + std::to_string(i) + ", " + Describe(change) + ": an unknown file";
        }
        break;
      case ChangeKind::kFdatasync:
        if (known) files_[file].synced.push_back(time);
        break;
      case ChangeKind::kSyncfs:
      case ChangeKind::kSync:
        // Kept once for all files; DurableFrom combines these times with each file's own syncs.
        whole_syncs_.push_back(time);
        break;
      default:
        break;
    }
    if (change.kind == ChangeKind::kCreate || change.kind == ChangeKind::kMkdir ||
        change.kind == ChangeKind::kRmdir || change.kind == ChangeKind::kUnlink ||
        change.kind == ChangeKind::kRename || change.kind == ChangeKind::kLink) {
      NameChange name{time, change.kind, change.path, change.to, file};
      // Must be worked out before ApplyName, while the old names still stand. A rename of "f/t"
      // onto "a" concerns both the file moved and the one it replaces; a created file is not in
      // names yet and is added by hand.
      std::vector<std::size_t> concerned;
      if (change.kind == ChangeKind::kCreate) concerned.push_back(file);
      for (const std::string* path : {&change.path, &change.to}) {
        if (auto found = names.find(*path); !path->empty() && found != names.end()) {
          concerned.push_back(found->second);
        }
      }
      names_.push_back(std::move(name));
      for (std::size_t concerned_file : concerned) {
        last_name_of_file[concerned_file] = names_.size();
      }
      last_name_in_folder[ParentOf(change.path)] = names_.size();
      if (!change.to.empty()) last_name_in_folder[ParentOf(change.to)] = names_.size();
      ApplyName(names_.back(), names, folders);
    }
    if (change.kind == ChangeKind::kSyncfs || change.kind == ChangeKind::kSync) {
      durable = names_.size();
    }
    // Recorded for every change, also those that touch no name, so that any count of changes from
    // 0 to Size() can be looked up directly.
    names_made_[time] = names_.size();
    names_durable_[time] = durable;
  }
}

std::size_t PowerCutModel::DurableFrom(const FileHistory& file, std::size_t done) const {
  // Starting at birth gives a file that was never synced its empty state at creation as the least
  // a cut can leave. It also makes syncs from before the file existed irrelevant.
  std::size_t from = file.born;
  for (std::size_t time : file.synced) {
    if (time <= done) from = std::max(from, time);
  }
  for (std::size_t time : whole_syncs_) {
    if (time <= done) from = std::max(from, time);
  }
  return from;
}

std::string PowerCutModel::Bytes(const FileHistory& file, std::size_t done, Choice choice,
                                 std::mt19937& random) const {
  const std::size_t durable = DurableFrom(file, done);
  // Each file is cut one of three ways: all it was given, only what was durable, or a mix.
  int way = 0;
  // Of four draws, one gives the latest state, one the least, and two a mix, so torn files come up
  // about half the time.
  if (choice == Choice::kRandom) way = static_cast<int>(random() % 4);
  const bool latest = choice == Choice::kLatest || way == 0;
  const bool least = way == 1;

  // The lengths the file had from the last time it was durable.
  std::vector<LengthVersion> lengths;
  for (const LengthVersion& version : file.lengths) {
    if (version.time <= durable) {
      // Each length up to the durable time replaces the one before, leaving a single entry stamped
      // with that time. Lengths 8192 at 0, 4096 at 3 and 12288 at 5, with durable 4 and done 5,
      // give 4096 at 4 and 12288 at 5. The list is never empty, because a file's first length
      // dates from its birth and durable is no earlier.
      lengths.assign(1, {durable, version.length});
    } else if (version.time <= done) {
      lengths.push_back(version);
    }
  }
  const LengthVersion chosen = latest  ? lengths.back()
                               : least ? lengths.front()
                                       : lengths[random() % lengths.size()];
  std::string bytes;
  for (std::int64_t block = 0; block * kBlockSize < chosen.length; ++block) {
    std::size_t time = done;
    if (!latest) {
      // The block holds bytes it had from the later of its file's last sync and the moment
      // the length chosen came to cover it (data=ordered: no garbage).
      const std::int64_t end = std::min(chosen.length, (block + 1) * kBlockSize);
      std::size_t exposed = 0;
      for (std::size_t i = 0; i < file.lengths.size() && file.lengths[i].time <= chosen.time;
           ++i) {
        // Ends with the time of the length that follows the last one too short for this block. A
        // file created at 1 and given its first block at 2 gets 2, so that block cannot show the
        // zeros it would have had at time 1.
        if (file.lengths[i].length < end && i + 1 < file.lengths.size()) {
          exposed = file.lengths[i + 1].time;
        }
      }
      const std::size_t from = std::max(durable, exposed);
      // The first candidate stands for whatever the block held at from; each later version up to
      // done adds another. The draw is made per block, which is how two blocks written together
      // can end up one old and one new.
      std::vector<std::size_t> times{from};
      if (auto found = file.blocks.find(block); found != file.blocks.end()) {
        for (const BlockVersion& version : found->second) {
          if (version.time > from && version.time <= done) times.push_back(version.time);
        }
      }
      time = least ? times.front() : times[random() % times.size()];
    }
    bytes += BlockAt(file, block, time);
  }
  // The last block was added whole, so 5000 bytes arrive here as 8192 and are trimmed.
  bytes.resize(static_cast<std::size_t>(chosen.length));
  return bytes;
}

World PowerCutModel::Build(std::size_t names_kept, std::size_t done, Choice choice,
                           std::mt19937& random) const {
  std::map<std::string, std::size_t> names = before_.names;
  std::set<std::string> folders = before_.folders;
  // Names are replayed from the start up to names_kept, which must not exceed the name changes
  // made by done; otherwise a file born after done could be asked for its bytes.
  for (std::size_t i = 0; i < names_kept; ++i) ApplyName(names_[i], names, folders);
  World world;
  world.folders = std::move(folders);
  // Renumbers the files that still have a name and drops the rest. Bytes is called once per file,
  // so hard links share one random outcome.
  std::map<std::size_t, std::size_t> index;
  for (const auto& [path, file] : names) {
    auto [found, fresh] = index.emplace(file, world.files.size());
    if (fresh) world.files.push_back(Bytes(files_[file], done, choice, random));
    world.names[path] = found->second;
  }
  return world;
}

World PowerCutModel::Made(std::size_t done) const {
  // Never drawn from, since kLatest makes no random choice; it only fills the parameter.
  std::mt19937 unused;
  return Build(names_made_[done], done, Choice::kLatest, unused);
}

World PowerCutModel::Cut(std::size_t done, std::mt19937& random) const {
  const std::size_t least = names_durable_[done];
  const std::size_t most = names_made_[done];
  std::size_t kept = most;
  // Both extremes get a third of the draws each, so they turn up even in long recordings. The
  // middle case with least 1 and most 4 gives 1 to 4; the added 1 also avoids a modulo by zero
  // when the two are equal. Bytes are drawn apart from this, so a rename can be kept while its
  // file's data is not.
  switch (random() % 3) {
    case 0:
      kept = least;
      break;
    case 1:
      kept = least + random() % (most - least + 1);
      break;
    default:
      break;
  }
  return Build(kept, done, Choice::kRandom, random);
}

std::size_t PowerCutModel::NameChangesIn(std::size_t done) const { return names_made_[done]; }

std::size_t PowerCutModel::NameChangesDurable(std::size_t done) const {
  return names_durable_[done];
}

std::string PowerCutModel::Follow(const std::string& path) const {
  // Each change is matched against the name as it stands by then. With "f" renamed to "g" and then
  // "g/a" to "b", "f/a" becomes "g/a" and then "b"; a later removal of something else called "f/a"
  // does not count.
  std::string now = path;
  for (const NameChange& change : names_) {
    if (change.kind == ChangeKind::kRename) {
      if (now == change.path) {
        now = change.to;
      } else if (IsBelow(now, change.path)) {
        now = change.to + now.substr(change.path.size());
      }
    } else if ((change.kind == ChangeKind::kUnlink || change.kind == ChangeKind::kRmdir) &&
               now == change.path) {
      return {};
    }
  }
  return now;
}

}  // namespace ts2::reliability
