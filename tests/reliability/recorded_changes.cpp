/*
 * Turns the log of a recorded command into a list of changes, with paths relative to the recorded
 * folder. ReadRecordedChanges loads the whole log and walks it entry by entry: a text line gives
 * the kind, the file, a number and the lengths of the parts, and the parts follow as raw bytes.
 * One table of names serves both this reading and the wording in Describe. Errors come back as
 * text, and an empty text means success.
 */
#include "reliability/recorded_changes.h"

#include <sstream>
#include <string_view>

#include "reliability/tree.h"

namespace ts2::reliability {
namespace {

struct KindName {
  std::string_view name;
  ChangeKind kind;
};

// A kind without a row here is refused by ReadRecordedChanges and gets no name in Describe.
constexpr KindName kKinds[] = {
    {"write", ChangeKind::kWrite},         {"truncate", ChangeKind::kTruncate},
    {"create", ChangeKind::kCreate},       {"mkdir", ChangeKind::kMkdir},
    {"rmdir", ChangeKind::kRmdir},         {"unlink", ChangeKind::kUnlink},
    {"rename", ChangeKind::kRename},       {"link", ChangeKind::kLink},
    {"fsync", ChangeKind::kFsync},         {"fdatasync", ChangeKind::kFdatasync},
    {"syncfs", ChangeKind::kSyncfs},       {"sync", ChangeKind::kSync},
};

// The path below root, or an empty text when path does not lie below it.
std::string Below(const std::string& root, const std::string& path) {
  // With root "/w", "/w/a" gives "a", while "/w2/a" fails on the separator and "/w" itself on the
  // length. The length test comes first, which keeps the index of the separator in range.
  if (path.size() <= root.size() + 1 || path.compare(0, root.size(), root) != 0 ||
      path[root.size()] != '/') {
    return {};
  }
  return path.substr(root.size() + 1);
}

}  // namespace

bool IsSync(ChangeKind kind) {
  return kind == ChangeKind::kFsync || kind == ChangeKind::kFdatasync ||
         kind == ChangeKind::kSyncfs || kind == ChangeKind::kSync;
}

std::string Describe(const Change& change) {
  std::string name;
  for (const KindName& kind : kKinds) {
    if (kind.kind == change.kind) name = kind.name;
  }
  switch (change.kind) {
    case ChangeKind::kWrite:
      return name + " of " + std::to_string(change.bytes.size()) + " bytes at " +
             std::to_string(change.number) + " of file " + std::to_string(change.file.ino);
    case ChangeKind::kTruncate:
      return name + " of file " + std::to_string(change.file.ino) + " to " +
             std::to_string(change.number) + " bytes";
    case ChangeKind::kRename:
    case ChangeKind::kLink:
      return name + " " + change.path + " to " + change.to;
    case ChangeKind::kSyncfs:
    case ChangeKind::kSync:
      return name;
    default:
      return name + " " + change.path;
  }
}

// Entries are appended as they are read, so after an error changes still holds those that came
// before it.
std::string ReadRecordedChanges(const std::string& log, const std::string& root,
                                std::vector<Change>& changes) {
  const std::string text = Bytes(log);
  if (text == "<missing>") return "no recording at " + log;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) return "the recording ends inside a line";
    std::istringstream line(text.substr(at, end - at));
    std::string kind_name;
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    long long number = 0;
    int parts = 0;
    line >> kind_name >> dev >> ino >> number >> parts;
    std::vector<std::size_t> lengths(static_cast<std::size_t>(parts < 0 ? 0 : parts));
    for (std::size_t& length : lengths) line >> length;
    if (!line) return "cannot read the recording's line \"" + text.substr(at, end - at) + "\"";
    Change change;
    bool known = false;
    for (const KindName& kind : kKinds) {
      if (kind.name == kind_name) {
        change.kind = kind.kind;
        known = true;
      }
    }
    if (!known) return "the recording holds a change the test cannot replay: " + kind_name;
    change.file = {dev, ino};
    change.number = number;
    // The parts are cut by length because written bytes may hold newlines. After "write 8 12 4096
    // 2 3 2", the bytes "abcde" split into "abc" and "de", which join again into one write at
    // 4096.
    at = end + 1;
    std::vector<std::string> values;
    for (std::size_t length : lengths) {
      if (at + length > text.size()) return "the recording ends inside a change";
      values.push_back(text.substr(at, length));
      at += length;
    }
    // The closing newline is not counted in the lengths; finding it here shows that they matched
    // the bytes and that the next entry starts right after it.
    if (at >= text.size() || text[at] != '\n') return "a change of the recording is cut short";
    ++at;
    if (change.kind == ChangeKind::kWrite) {
      for (const std::string& value : values) change.bytes += value;
    } else if (change.kind == ChangeKind::kRename || change.kind == ChangeKind::kLink) {
      if (values.size() != 2) return "a " + kind_name + " without two paths";
      change.path = Below(root, values[0]);
      change.to = Below(root, values[1]);
      if (change.path.empty() || change.to.empty()) {
        return kind_name + " across the edge of the recorded folder: " + values[0] + " to " +
               values[1];
      }
    } else if (!values.empty()) {
      change.path = Below(root, values[0]);
      // A sync of the root itself, or of something outside it, is kept with an empty path, and its
      // device and inode still identify it.
      if (change.path.empty() && change.kind != ChangeKind::kFsync &&
          change.kind != ChangeKind::kFdatasync) {
        return kind_name + " outside the recorded folder: " + values[0];
      }
    }
    changes.push_back(std::move(change));
  }
  return {};
}

}  // namespace ts2::reliability
