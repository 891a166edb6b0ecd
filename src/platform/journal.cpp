#include "platform/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/page_names.h"
#include "platform/rename.h"
#include "platform/write_checks.h"

namespace ts2 {
namespace {

constexpr std::string_view kMagic = "TS2J\x01\n";
constexpr std::string_view kSuffix = ".journal";
constexpr std::size_t kKeptPerSite = 10;
constexpr std::int64_t kDefaultLimit = std::int64_t{1} << 30;
// A batch ends at either bound: one fdatasync covers it, and its texts stay in memory, with
// those of the batch before while that one's sync runs.
constexpr std::size_t kBatchPages = 512;
constexpr std::int64_t kBatchBytes = std::int64_t{16} << 20;
// A page's first bytes that a change leaves as they were, in whole blocks of this size, are
// neither journaled nor written again: a write cut short cannot touch them.
constexpr std::size_t kKeptBlock = 4096;

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;

std::uint64_t MixWord(std::uint64_t state, std::uint64_t word) {
  state ^= word;
  state *= kMultiplier;
  return state ^ (state >> 29);
}

std::uint64_t LoadWord(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

JournalWriter* g_active = nullptr;

// ----- record encoding -----

void PutNumber(std::string& out, std::int64_t value) {
  char bytes[8];
  std::memcpy(bytes, &value, sizeof bytes);
  out.append(bytes, sizeof bytes);
}

void PutText(std::string& out, std::string_view text) {
  PutNumber(out, static_cast<std::int64_t>(text.size()));
  out.append(text);
}

class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : rest_(bytes) {}
  bool Number(std::int64_t& value) {
    if (rest_.size() < 8) return false;
    std::memcpy(&value, rest_.data(), 8);
    rest_.remove_prefix(8);
    return true;
  }
  bool Text(std::string& text) {
    std::int64_t length = 0;
    if (!Number(length) || length < 0 || static_cast<std::uint64_t>(length) > rest_.size()) {
      return false;
    }
    text.assign(rest_.substr(0, static_cast<std::size_t>(length)));
    rest_.remove_prefix(static_cast<std::size_t>(length));
    return true;
  }
  std::size_t Used(std::size_t total) const { return total - rest_.size(); }

 private:
  std::string_view rest_;
};

std::string WriteAllAt(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    ssize_t n = pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorText(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return {};
}

// Returns true when a1 followed by a2 holds the same bytes as b1 followed by b2; the two wholes
// have the same length.
bool SameParts(std::string_view a1, std::string_view a2, std::string_view b1, std::string_view b2) {
  while (!a1.empty() || !a2.empty()) {
    if (a1.empty()) std::swap(a1, a2);
    if (b1.empty()) std::swap(b1, b2);
    const std::size_t n = std::min(a1.size(), b1.size());
    if (a1.compare(0, n, b1.substr(0, n)) != 0) return false;
    a1.remove_prefix(n);
    b1.remove_prefix(n);
  }
  return true;
}

// Returns how many first bytes a (a1 followed by a2) and b (b1 followed by b2) share.
std::size_t SharedStart(std::string_view a1, std::string_view a2, std::string_view b1,
                        std::string_view b2) {
  std::size_t shared = 0;
  while (true) {
    if (a1.empty()) std::swap(a1, a2);
    if (b1.empty()) std::swap(b1, b2);
    const std::size_t n = std::min(a1.size(), b1.size());
    if (n == 0) return shared;
    std::size_t same = 0;
    while (same + 64 <= n && std::memcmp(a1.data() + same, b1.data() + same, 64) == 0) same += 64;
    while (same < n && a1[same] == b1[same]) ++same;
    shared += same;
    if (same < n) return shared;
    a1.remove_prefix(n);
    b1.remove_prefix(n);
  }
}

// Returns the parts of a (a1 followed by a2) from position from on.
std::pair<std::string_view, std::string_view> PartsFrom(std::string_view a1, std::string_view a2,
                                                        std::size_t from) {
  if (from <= a1.size()) return {a1.substr(from), a2};
  return {a2.substr(std::min(a2.size(), from - a1.size())), {}};
}

// Writes the parts one after the other from offset, in as few calls as the system allows.
std::string WritePartsAt(int fd, std::initializer_list<std::string_view> parts, off_t offset) {
  std::vector<iovec> left;
  left.reserve(parts.size());
  for (std::string_view part : parts) {
    if (!part.empty()) left.push_back({const_cast<char*>(part.data()), part.size()});
  }
  std::size_t first = 0;
  while (first < left.size()) {
    ssize_t n = pwritev(fd, left.data() + first, static_cast<int>(left.size() - first), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorText(errno);
    }
    offset += n;
    auto done = static_cast<std::size_t>(n);
    while (first < left.size() && done >= left[first].iov_len) done -= left[first++].iov_len;
    if (first < left.size()) {
      left[first].iov_base = static_cast<char*>(left[first].iov_base) + done;
      left[first].iov_len -= done;
    }
  }
  return {};
}

// Reads length bytes at offset into out, which has room for them.
std::string ReadAllInto(int fd, char* out, std::int64_t offset, std::int64_t length) {
  const auto size = static_cast<std::size_t>(length);
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = pread(fd, out + got, size - got, static_cast<off_t>(offset) +
                                                    static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorText(errno);
    }
    if (n == 0) return "the journal ends early";
    got += static_cast<std::size_t>(n);
  }
  return {};
}

std::string ReadAllAt(int fd, std::string& out, std::int64_t offset, std::int64_t length) {
  out.resize(static_cast<std::size_t>(length));
  return ReadAllInto(fd, out.data(), offset, length);
}

std::string Hex(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kDigits[value & 15];
    value >>= 4;
  }
  return text;
}

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string text = real;
  std::free(real);
  return text;
}

bool MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0) return true;
  struct stat st {};
  return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes every missing folder of path, each 0700.
bool MakeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    if (!MakeFolder(path.substr(0, slash))) return false;
  }
  return MakeFolder(path);
}

// The folder that holds path.
std::string FolderOfPath(const std::string& path) {
  const std::size_t slash = path.rfind(kSeparator);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string(1, kSeparator) : path.substr(0, slash);
}

std::string SitesFolder() { return JoinPath(JournalHome(), "sites"); }

std::string SiteFolder(const std::string& site_root) {
  return JoinPath(SitesFolder(), Hex(ContentHash(RealPath(site_root))));
}

std::vector<std::string> ListNames(const std::string& folder, std::string_view suffix,
                                   bool folders) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (folders) {
      struct stat st {};
      if (stat(JoinPath(folder, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        names.push_back(name);
      }
    } else if (name.size() > suffix.size() &&
               name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      names.push_back(name);
    }
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::int64_t NowNs() {
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::string TimeText(std::int64_t ns) {
  time_t seconds = static_cast<time_t>(ns / 1000000000);
  std::tm local {};
  localtime_r(&seconds, &local);
  char text[64];
  std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, n);
}

// ----- reading a journal -----

struct Record {
  char type = 0;
  std::string path;   // P, O, C, L: the file; R: the folder
  std::string from;   // R
  std::string to;     // R
  std::int64_t original_length = 0;
  std::uint64_t original_hash = 0;
  std::int64_t original_offset = 0;  // where the original bytes sit in the journal
  // Q: the original's first bytes that the change left as they were, not in the journal; the
  // bytes from original_offset are the original's from there on.
  std::int64_t keep = 0;
  std::int64_t mode = 0;
  std::int64_t mtime_sec = 0;
  std::int64_t mtime_nsec = 0;
  std::int64_t new_length = 0;  // P, Q, L
  std::uint64_t new_hash = 0;   // P, Q, L
  // F: a folder in whose names the command made a change, with its time before it (mtime_sec,
  // mtime_nsec) and its time when the command ended.
  std::int64_t after_sec = 0;
  std::int64_t after_nsec = 0;
};

struct JournalData {
  bool readable = false;
  bool ended = false;
  std::string site;
  std::string command;
  std::int64_t started_ns = 0;
  // Chosen at random by the command and repeated in its end record, so that no page's bytes
  // in a record cut short can pass for that end; 0 in journals that have none.
  std::int64_t token = 0;
  std::int64_t whole_end = 0;  // where the last whole record ends
  std::vector<Record> records;
};

// Reads the record at offset at of a journal of size bytes into its type and its fields (at
// most the first ones of a page's record), after checking its hash over the whole record.
// False when no whole record starts there.
bool ReadWholeRecord(int fd, std::int64_t at, std::int64_t size, char& type,
                     std::int64_t& length, std::string& fields, std::string& chunk) {
  std::string frame;
  if (at + 9 > size || !ReadAllAt(fd, frame, at, 9).empty()) return false;
  type = frame[0];
  std::memcpy(&length, frame.data() + 1, 8);
  if (length < 0 || at + 9 + length + 8 > size) return false;
  // The fields come first; page bytes, when the record has them, fill the rest.
  std::int64_t field_length = std::min<std::int64_t>(length, 4096 + PATH_MAX * 3);
  if (!ReadAllAt(fd, fields, at + 9, field_length).empty()) return false;
  ContentHasher hasher;
  hasher.Add(fields);
  for (std::int64_t done = field_length; done < length;) {
    std::int64_t piece = std::min<std::int64_t>(length - done, 1 << 20);
    if (!ReadAllAt(fd, chunk, at + 9 + done, piece).empty()) return false;
    hasher.Add(chunk);
    done += piece;
  }
  std::string sum;
  if (!ReadAllAt(fd, sum, at + 9 + length, 8).empty()) return false;
  std::uint64_t stored = 0;
  std::memcpy(&stored, sum.data(), 8);
  return hasher.Length() == length && stored == hasher.Value();
}

// Reads the fields of the header record into data.
bool ReadHeader(std::string_view fields, JournalData& data) {
  FieldReader reader(fields);
  bool ok = reader.Text(data.site) && reader.Text(data.command) && reader.Number(data.started_ns);
  if (ok && reader.Used(fields.size()) < fields.size()) ok = reader.Number(data.token);
  return ok;
}

// Reads every whole record; a record cut short by a crash, and all behind it, is ignored.
JournalData ReadJournal(int fd) {
  JournalData data;
  struct stat st {};
  if (fstat(fd, &st) != 0) return data;
  std::int64_t size = st.st_size;
  std::string head;
  if (!ReadAllAt(fd, head, 0, static_cast<std::int64_t>(kMagic.size())).empty() ||
      head != kMagic) {
    return data;
  }
  data.readable = true;
  std::int64_t at = static_cast<std::int64_t>(kMagic.size());
  std::string fields;
  std::string chunk;
  char type = 0;
  std::int64_t length = 0;
  while (ReadWholeRecord(fd, at, size, type, length, fields, chunk)) {
    Record record;
    record.type = type;
    FieldReader reader(fields);
    std::int64_t number = 0;
    bool ok = true;
    switch (type) {
      case 'H':
        ok = ReadHeader(fields, data);
        break;
      case 'P':
      case 'Q':
      case 'O': {
        ok = reader.Text(record.path) && reader.Number(record.original_length) &&
             reader.Number(number) && reader.Number(record.mode) &&
             reader.Number(record.mtime_sec) && reader.Number(record.mtime_nsec);
        record.original_hash = static_cast<std::uint64_t>(number);
        if (ok && type != 'O') {
          ok = reader.Number(record.new_length) && reader.Number(number);
          record.new_hash = static_cast<std::uint64_t>(number);
        }
        if (ok && type == 'Q') {
          ok = reader.Number(record.keep) && record.keep > 0 &&
               record.keep <= record.original_length && record.keep <= record.new_length;
        }
        record.original_offset = at + 9 + static_cast<std::int64_t>(reader.Used(fields.size()));
        ok = ok && record.original_offset + record.original_length - record.keep ==
                       at + 9 + length;
        break;
      }
      case 'C':
        ok = reader.Text(record.path);
        break;
      case 'L':
        ok = reader.Text(record.path) && reader.Number(record.new_length) && reader.Number(number);
        record.new_hash = static_cast<std::uint64_t>(number);
        break;
      case 'R':
        ok = reader.Text(record.path) && reader.Text(record.from) && reader.Text(record.to);
        break;
      case 'F':
        ok = reader.Text(record.path) && reader.Number(record.mtime_sec) &&
             reader.Number(record.mtime_nsec) && reader.Number(record.after_sec) &&
             reader.Number(record.after_nsec);
        break;
      case 'E':
        data.ended = true;
        break;
      default:
        ok = false;
    }
    if (!ok) break;
    if (type != 'H' && type != 'E') data.records.push_back(std::move(record));
    at += 9 + length + 8;
    data.whole_end = at;
  }
  return data;
}

struct FileState {
  bool exists = false;
  std::int64_t length = 0;
  std::uint64_t hash = 0;
  std::string bytes;
};

FileState StateOf(const std::string& path) {
  FileState state;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return state;
  state.exists = true;
  if (!S_ISREG(st.st_mode) || !ReadWholeFile(path, state.bytes).empty()) {
    state.hash = ~std::uint64_t{0};
    state.length = -1;
    return state;
  }
  state.length = static_cast<std::int64_t>(state.bytes.size());
  state.hash = ContentHash(state.bytes);
  return state;
}

bool Matches(const FileState& state, std::int64_t length, std::uint64_t hash) {
  return state.exists && state.length == length && state.hash == hash;
}

// Puts bytes the user may still want beside the journals, and returns where they went.
std::string SaveAside(const std::string& journal_name, const std::string& bytes, int n) {
  std::string folder = JoinPath(JournalHome(), "saved");
  if (!MakeFolders(folder)) return {};
  std::string path = JoinPath(folder, journal_name + "." + std::to_string(n) + ".bytes");
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  std::string error = WriteAllAt(fd, bytes, 0);
  if (error.empty() && fdatasync(fd) != 0) error = ErrorText(errno);
  close(fd);
  return error.empty() ? path : std::string();
}

// Puts into out the bytes a file had before record changed it, given after, the bytes it had
// once the change was made: a Q record takes their first keep bytes. Checks the result
// against the record; returns an empty text when it holds.
std::string StateBefore(int journal_fd, const Record& record, std::string_view after,
                        std::string& out) {
  if (record.keep > static_cast<std::int64_t>(after.size())) {
    return "changed since in its first bytes, which the journal does not hold";
  }
  out.assign(after.substr(0, static_cast<std::size_t>(record.keep)));
  out.resize(static_cast<std::size_t>(record.original_length));
  if (std::string error = ReadAllInto(journal_fd, out.data() + record.keep, record.original_offset,
                                      record.original_length - record.keep);
      !error.empty()) {
    return "cannot read the journal: " + error;
  }
  if (ContentHash(out) != record.original_hash) {
    return record.keep > 0 ? "changed since in its first bytes, which the journal does not hold"
                           : "the journal's copy is damaged";
  }
  return {};
}

// Puts into out the bytes a file had before the first of changes (its P, Q and O records,
// oldest first) from now, which holds one of the states they gave it: each change is undone
// in turn, from the newest that now is the result of.
std::string StateBeforeChanges(int journal_fd, const std::vector<const Record*>& changes,
                               const FileState& now, std::string& out) {
  // A change that journaled its original whole needs nothing of what followed it.
  std::size_t from = changes.size();
  bool found = false;
  for (; from > 0; --from) {
    const Record& change = *changes[from - 1];
    if (change.keep == 0 || Matches(now, change.new_length, change.new_hash)) {
      found = true;
      break;
    }
    if (Matches(now, change.original_length, change.original_hash)) {
      found = true;
      --from;
      break;
    }
  }
  if (!found && !changes.empty()) return "changed since the command; nothing undone";
  out = now.bytes;
  std::string before;
  for (std::size_t i = from; i > 0; --i) {
    if (std::string error = StateBefore(journal_fd, *changes[i - 1], out, before);
        !error.empty()) {
      return error;
    }
    out.swap(before);
  }
  return {};
}

// Overwrites the file at path with bytes, durably, keeping the file and so all its names.
std::string OverwriteInPlace(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return "cannot write: " + ErrorText(errno);
  std::string error = WriteAllAt(fd, bytes, 0);
  if (error.empty() && ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
    error = ErrorText(errno);
  }
  if (error.empty() && fdatasync(fd) != 0) error = ErrorText(errno);
  close(fd);
  return error.empty() ? error : "cannot write: " + error;
}

// Gives path bytes, and the mode and time of record, replacing it whole. A file with several
// names gets its bytes in place, so that the names stay one file; only a rollback writes one
// so here, and a rollback cut short runs again at the next start (undo goes through a journal
// of its own for them).
std::string RestoreBytes(const Record& record, const std::string& bytes) {
  struct stat st {};
  const bool is_file = lstat(record.path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (is_file) {
    // The page as it stands keeps its place; write permission is ours to give back.
    chmod(record.path.c_str(), static_cast<mode_t>(record.mode & 07777) | S_IWUSR);
  }
  const bool several_names = is_file && st.st_nlink > 1;
  if (std::string error = several_names ? OverwriteInPlace(record.path, bytes)
                                        : ReplaceByRename(record.path, bytes);
      !error.empty()) {
    return error;
  }
  if (chmod(record.path.c_str(), static_cast<mode_t>(record.mode & 07777)) != 0) {
    return "cannot set the mode: " + ErrorText(errno);
  }
  timespec times[2] = {{0, UTIME_OMIT},
                       {static_cast<time_t>(record.mtime_sec), static_cast<long>(record.mtime_nsec)}};
  if (utimensat(AT_FDCWD, record.path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    return "cannot set the modification time: " + ErrorText(errno);
  }
  return {};
}

// Has journal write bytes over the file of record in place, with record's time; the caller
// gives it record's mode once it is written.
std::string QueueInPlace(JournalWriter& journal, const Record& record, const std::string& bytes) {
  // The page as it stands keeps its place; write permission is ours to give back.
  chmod(record.path.c_str(), static_cast<mode_t>(record.mode & 07777) | S_IWUSR);
  PageWriteOptions as_before;
  as_before.mtime_ns = record.mtime_sec * 1'000'000'000 + record.mtime_nsec;
  as_before.in_place = true;
  return journal.ReplacePage(record.path, bytes, {}, std::nullopt, nullptr, &as_before);
}

std::string EndRecord(std::int64_t token) {
  std::string payload;
  if (token != 0) PutNumber(payload, token);
  std::string record(1, 'E');
  PutNumber(record, static_cast<std::int64_t>(payload.size()));
  record.append(payload);
  PutNumber(record, static_cast<std::int64_t>(ContentHash(payload)));
  return record;
}

// Ends the journal right behind its last whole record: a record cut short in between would
// hide the end from every reader.
void AppendEnd(int fd, std::int64_t whole_end, std::int64_t token) {
  if (ftruncate(fd, whole_end) == 0 && WriteAllAt(fd, EndRecord(token), whole_end).empty()) {
    fdatasync(fd);
  }
}

// True when the journal ends with its own end record; false when it does not, or when it has
// no token to tell (a reader must then read it whole).
bool EndsWithItsEnd(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  std::string fields;
  std::string chunk;
  char type = 0;
  std::int64_t length = 0;
  JournalData header;
  if (!ReadWholeRecord(fd, static_cast<std::int64_t>(kMagic.size()), st.st_size, type, length,
                       fields, chunk) ||
      type != 'H' || !ReadHeader(fields, header) || header.token == 0) {
    return false;
  }
  const std::string end = EndRecord(header.token);
  std::string tail;
  return st.st_size >= static_cast<std::int64_t>(end.size()) &&
         ReadAllAt(fd, tail, st.st_size - static_cast<std::int64_t>(end.size()),
                   static_cast<std::int64_t>(end.size()))
             .empty() &&
         tail == end;
}

struct Entry {
  std::string path;
  std::string name;
  std::int64_t size = 0;
};

// The journals of one site folder, oldest first.
std::vector<Entry> EntriesOf(const std::string& site_folder) {
  std::vector<Entry> entries;
  for (const std::string& name : ListNames(site_folder, kSuffix, false)) {
    Entry entry{JoinPath(site_folder, name), name, 0};
    struct stat st {};
    if (stat(entry.path.c_str(), &st) == 0) entry.size = st.st_size;
    entries.push_back(std::move(entry));
  }
  return entries;
}

// An open journal with its lock, or fd -1 when another command holds it.
struct LockedJournal {
  int fd = -1;
  LockedJournal() = default;
  LockedJournal(const LockedJournal&) = delete;
  LockedJournal& operator=(const LockedJournal&) = delete;
  ~LockedJournal() {
    if (fd >= 0) close(fd);
  }
};

bool LockIfIdle(const std::string& path, LockedJournal& journal) {
  journal.fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (journal.fd < 0) return false;
  if (flock(journal.fd, LOCK_EX | LOCK_NB) != 0) {
    close(journal.fd);
    journal.fd = -1;
    return false;
  }
  return true;
}

bool IsFinished(const std::string& path) {
  LockedJournal journal;
  if (!LockIfIdle(path, journal)) return false;
  return EndsWithItsEnd(journal.fd) || ReadJournal(journal.fd).ended;
}

std::int64_t JournalLimit() {
  const char* text = std::getenv("TESSARINE2_JOURNAL_LIMIT");
  if (text == nullptr || *text == '\0') return kDefaultLimit;
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 10);
  return (end != nullptr && *end == '\0' && value >= 0) ? value : kDefaultLimit;
}

// Keeps the newest entries of the site, then drops the oldest finished entries anywhere while
// all of them together pass the size limit. keep is never dropped.
void DropOldEntries(const std::string& site_folder, const std::string& keep) {
  std::vector<Entry> own = EntriesOf(site_folder);
  std::vector<Entry> finished;
  for (const Entry& entry : own) {
    if (entry.path == keep || IsFinished(entry.path)) finished.push_back(entry);
  }
  while (finished.size() > kKeptPerSite) {
    if (finished.front().path != keep) unlink(finished.front().path.c_str());
    finished.erase(finished.begin());
  }

  std::vector<Entry> all;
  std::int64_t total = 0;
  for (const std::string& site : ListNames(SitesFolder(), "", true)) {
    for (Entry& entry : EntriesOf(JoinPath(SitesFolder(), site))) {
      total += entry.size;
      all.push_back(std::move(entry));
    }
  }
  // Names begin with the start time, so the name orders entries by age across sites.
  std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  std::int64_t limit = JournalLimit();
  for (const Entry& entry : all) {
    if (total <= limit) break;
    if (entry.path == keep || !IsFinished(entry.path)) continue;
    if (unlink(entry.path.c_str()) == 0) total -= entry.size;
  }
}

std::string Plural(std::int64_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// The times of the folders in which a rollback or an undo adds, removes or renames names (a
// restore through a temporary file does both), kept from before its first change there and
// given back once it is done.
class FolderTimes {
 public:
  // Keeps the time folder has now, unless one is kept for it already.
  void Keep(const std::string& folder) {
    if (times_.count(folder) != 0) return;
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0) times_[folder] = st.st_mtim;
  }
  // Keeps for the folder of an F record the time it had before that record's command, when it
  // still has the time the command left it with; otherwise the time it has now.
  void KeepFromBefore(const Record& folder) {
    struct stat st {};
    if (stat(folder.path.c_str(), &st) != 0) return;
    if (st.st_mtim.tv_sec == folder.after_sec && st.st_mtim.tv_nsec == folder.after_nsec) {
      times_[folder.path] = {static_cast<time_t>(folder.mtime_sec),
                             static_cast<long>(folder.mtime_nsec)};
    } else {
      Keep(folder.path);
    }
  }
  // Gives every folder kept its time; a folder that cannot be dated is a problem.
  void GiveBack(std::vector<JournalProblem>& problems) const {
    for (const auto& [folder, time] : times_) {
      const timespec times[2] = {{0, UTIME_OMIT}, time};
      if (utimensat(AT_FDCWD, folder.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        problems.push_back({folder, "cannot give the folder its time back: " + ErrorText(errno)});
      }
    }
  }

 private:
  std::map<std::string, timespec> times_;
};

// Rolls back one unfinished journal, held locked by fd; the caller ends or removes it.
void RollBack(int fd, const std::string& name, const JournalData& data, JournalReport& report) {
  std::map<std::string, std::vector<const Record*>> pages;
  std::map<std::string, const Record*> closed;
  for (const Record& record : data.records) {
    if (record.type == 'P' || record.type == 'Q' || record.type == 'O' || record.type == 'C') {
      pages[record.path].push_back(&record);
    }
    if (record.type == 'L') closed[record.path] = &record;
  }
  std::int64_t restored = 0;
  std::int64_t removed = 0;
  int saved = 0;
  FolderTimes folder_times;
  for (const auto& [path, records] : pages) {
    FileState now = StateOf(path);
    bool known = false;
    for (const Record* record : records) {
      if (record->type != 'C' && Matches(now, record->original_length, record->original_hash)) {
        known = true;
      }
      if ((record->type == 'P' || record->type == 'Q') &&
          Matches(now, record->new_length, record->new_hash)) {
        known = true;
      }
    }
    auto done = closed.find(path);
    if (done != closed.end() && Matches(now, done->second->new_length, done->second->new_hash)) {
      known = true;
    }
    if (known) continue;
    const Record& last = *records.back();
    if (last.type == 'C' && !now.exists) continue;
    // Only the last change can have been cut short: the page had what that change started from.
    std::string original;
    if (last.type != 'C') {
      if (std::string error = StateBefore(fd, last, now.bytes, original); !error.empty()) {
        report.problems.push_back({path, error + "; left as it is"});
        continue;
      }
    }
    std::string aside;
    if (now.exists && now.length >= 0) {
      aside = SaveAside(name, now.bytes, ++saved);
      if (aside.empty()) {
        report.problems.push_back({path, "cannot save its bytes aside; not restored"});
        continue;
      }
    }
    std::string error;
    folder_times.Keep(FolderOfPath(path));
    if (last.type == 'C') {
      if (unlink(path.c_str()) != 0) error = "cannot remove: " + ErrorText(errno);
      if (error.empty()) ++removed;
    } else {
      error = RestoreBytes(last, original);
      if (error.empty()) ++restored;
    }
    if (!error.empty()) {
      report.problems.push_back({path, error + (aside.empty() ? "" : "; its bytes are in " + aside)});
    } else if (!aside.empty()) {
      report.lines.push_back(path + ": restored; the bytes it had are in " + aside);
    }
  }
  folder_times.GiveBack(report.problems);
  report.lines.push_back("rolled back the unfinished " + data.command + " of " + data.site +
                         " started " + TimeText(data.started_ns) + ": " +
                         Plural(restored, "page") + " restored" +
                         (removed > 0 ? ", " + Plural(removed, "list page") + " removed" : ""));
}

}  // namespace

std::uint64_t ContentHash(std::string_view bytes) {
  ContentHasher hasher;
  hasher.Add(bytes);
  return hasher.Value();
}

void ContentHasher::AddBlocks(const char* at, std::size_t blocks) {
  std::uint64_t a = lanes_[0];
  std::uint64_t b = lanes_[1];
  std::uint64_t c = lanes_[2];
  std::uint64_t d = lanes_[3];
  for (std::size_t i = 0; i < blocks; ++i, at += 32) {
    a = MixWord(a, LoadWord(at));
    b = MixWord(b, LoadWord(at + 8));
    c = MixWord(c, LoadWord(at + 16));
    d = MixWord(d, LoadWord(at + 24));
  }
  lanes_[0] = a;
  lanes_[1] = b;
  lanes_[2] = c;
  lanes_[3] = d;
}

void ContentHasher::Add(std::string_view bytes) {
  length_ += static_cast<std::int64_t>(bytes.size());
  if (!pending_.empty()) {
    std::size_t take = std::min(bytes.size(), 32 - pending_.size());
    pending_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (pending_.size() < 32) return;
    AddBlocks(pending_.data(), 1);
    pending_.clear();
  }
  std::size_t blocks = bytes.size() / 32;
  AddBlocks(bytes.data(), blocks);
  pending_.assign(bytes.substr(blocks * 32));
}

std::uint64_t ContentHasher::Value() const {
  char last[32] = {};
  std::memcpy(last, pending_.data(), pending_.size());
  std::uint64_t state = static_cast<std::uint64_t>(length_);
  for (int lane = 0; lane < 4; ++lane) {
    state = MixWord(state, MixWord(lanes_[lane], LoadWord(last + 8 * lane)));
  }
  return MixWord(state, static_cast<std::uint64_t>(length_));
}

std::string JournalHome() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return JoinPath(state, "tessarine2");
  const char* home = std::getenv("HOME");
  std::string base = (home != nullptr && home[0] == '/') ? home : "/tmp";
  return JoinPath(JoinPath(base, ".local/state"), "tessarine2");
}

JournalWriter::JournalWriter(const std::string& site_root, std::string_view command)
    : site_root_(RealPath(site_root)) {
  std::string folder = SiteFolder(site_root_);
  if (!MakeFolders(folder)) {
    error_ = "cannot make the journal folder " + folder + ": " + ErrorText(errno);
    return;
  }
  std::int64_t started = NowNs();
  std::string stamp = std::to_string(started);
  stamp.insert(0, 20 - std::min<std::size_t>(20, stamp.size()), '0');
  path_ = JoinPath(folder, stamp + "-" + std::to_string(getpid()) + std::string(kSuffix));
  fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    error_ = "cannot create the journal " + path_ + ": " + ErrorText(errno);
    return;
  }
  // Held for the command's whole life: a free lock on an unfinished journal means a crash.
  if (flock(fd_, LOCK_EX) != 0) {
    error_ = "cannot lock the journal: " + ErrorText(errno);
    return;
  }
  if (std::string error = WriteAllAt(fd_, kMagic, 0); !error.empty()) {
    error_ = "cannot write the journal: " + error;
    return;
  }
  size_ = static_cast<std::int64_t>(kMagic.size());
  std::string header;
  PutText(header, site_root_);
  PutText(header, command);
  PutNumber(header, started);
  std::random_device random;
  while (token_ == 0) {
    token_ = static_cast<std::int64_t>((std::uint64_t{random()} << 32) | random());
  }
  PutNumber(header, token_);
  if (std::string error = Append('H', header); !error.empty()) {
    error_ = error;
    return;
  }
  records_ = 0;
  folder_ = folder;
}

// One thread that makes each sealed batch durable and then writes its pages, while the command
// queues the next batch: the sync takes as long as the disk needs for the records, and the
// writes are a good part of what a page job costs. It reads the sealed batch and the journal's
// settings, and changes nothing of the writer but through its own results, which the command
// takes when it waits for the batch.
struct JournalWriter::BackgroundWriter {
  explicit BackgroundWriter(JournalWriter& journal)
      : thread([this, &journal] { Run(journal); }) {}
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;
  ~BackgroundWriter() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_one();
    thread.join();
  }

  void Start() {
    {
      std::lock_guard lock(mutex);
      requested = true;
    }
    wake.notify_one();
  }

  // Waits until the batch started last is written, and returns what came of it.
  WriteResults Wait() {
    std::unique_lock lock(mutex);
    done.wait(lock, [this] { return !requested; });
    return std::move(results);
  }

  void Run(JournalWriter& journal) {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return requested || stopping; });
      if (!requested) return;
      lock.unlock();
      WriteResults written;
      journal.WriteBatch(journal.sealed_, written);
      lock.lock();
      results = std::move(written);
      requested = false;
      done.notify_all();
    }
  }

  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable done;
  bool requested = false;
  bool stopping = false;
  WriteResults results;
  std::thread thread;  // last: it starts once everything it uses is made
};

JournalWriter::~JournalWriter() {
  if (!finished_) Finish();
}

std::string JournalWriter::Append(char type, std::string_view payload, std::string_view body,
                                  std::string_view body_end) {
  if (fd_ < 0) return "the journal is not open";
  const auto length = static_cast<std::int64_t>(payload.size() + body.size() + body_end.size());
  std::string frame(1, type);
  PutNumber(frame, length);
  // Hashed and written in its two parts: the body may be a page of any size, never copied.
  ContentHasher hasher;
  hasher.Add(payload);
  hasher.Add(body);
  hasher.Add(body_end);
  std::string sum;
  PutNumber(sum, static_cast<std::int64_t>(hasher.Value()));
  std::string error = WritePartsAt(fd_, {frame, payload, body, body_end, sum}, size_);
  if (!error.empty()) {
    // A cut record would hide every record behind it from a reader.
    (void)ftruncate(fd_, size_);
    return "cannot write the journal: " + error;
  }
  size_ += 9 + length + 8;
  ++records_;
  return {};
}

std::string JournalWriter::Sync() const {
  if (fd_ < 0) return "the journal is not open";
  // Only for measuring what durability costs: a crash may then lose pages.
  static const bool kNoSync = [] {
    const char* text = std::getenv("TESSARINE2_JOURNAL_NO_SYNC");
    return text != nullptr && std::string_view(text) == "1";
  }();
  if (kNoSync) return {};
  if (fdatasync(fd_) != 0) return "cannot make the journal durable: " + ErrorText(errno);
  // The journal's own name must survive a crash as much as its bytes, from before the first
  // page is overwritten; a command that changes nothing never waits for it.
  std::call_once(name_durable_, [this] {
    int folder_fd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0) {
      fsync(folder_fd);
      close(folder_fd);
    }
  });
  return {};
}

std::string JournalWriter::ReplacePage(const std::string& path, std::string_view head,
                                       std::string_view tail,
                                       std::optional<std::string_view> read_text,
                                       PageTimes* times, const PageWriteOptions* options) {
  if (!error_.empty()) return "not rewritten: " + error_;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    return errno == ENOENT ? "the file no longer exists" : "cannot write: " + ErrorText(errno);
  }
  if (std::string refusal = WriteRefusal(path, st); !refusal.empty()) return refusal;
  // A file with several names is one page: overwritten in place, every name shows the new
  // text. Only a page whose other names all lie outside the site is replaced through a
  // temporary file instead, so that they keep their text, as a copy kept by hard links would;
  // with other names in the site as well, that would part the names of one page.
  bool through_temporary = false;
  if (st.st_nlink > 1 && (options == nullptr || !options->in_place)) {
    const std::int64_t in_site = NamesInTheSite(
        {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
    if (in_site < static_cast<std::int64_t>(st.st_nlink)) {
      if (in_site > 1) {
        return "has other names both in the site and outside it; not rewritten";
      }
      through_temporary = true;
      const std::string folder = FolderOfPath(path);
      if (std::string refusal = FolderWriteRefusal(folder); !refusal.empty()) return refusal;
      NoteFolderChange(folder);
    }
  }

  auto key = std::make_pair(st.st_dev, st.st_ino);
  if (sealed_.count(key) != 0) {
    // A page of the batch being written changes again: it is taken as that write leaves it.
    WriteSealed();
    return ReplacePage(path, head, tail, read_text, times, options);
  }
  auto queued = pending_.find(key);
  // The original in one or two parts, seen where it already lies, never copied.
  std::string read_back;
  std::string_view original;
  std::string_view original_end;
  const LastRead& last = LastWholeRead();
  // A page held back is journaled from its bytes on disk; lookups saw it dated when held.
  std::optional<std::pair<std::int64_t, std::int64_t>> held_time;
  if (auto held = held_.find(key); held != held_.end()) {
    const FileSignature disk = held->second.disk;
    held_time.emplace(held->second.mtime_sec, held->second.mtime_nsec);
    held_.erase(held);
    if (held_original_path_ == path && last.buffer == held_original_.data() &&
        last.signature == disk) {
      original = held_original_;
    } else if (std::string error = ReadFileOnDisk(path, read_back); !error.empty()) {
      return "cannot read before writing: " + error;
    } else if (LastWholeRead().signature != disk) {
      return "changed on disk while the command ran; not rewritten";
    } else {
      original = read_back;
    }
  } else if (queued != pending_.end()) {
    original = queued->second.content;
  } else if (read_text && read_text->data() == last.buffer &&
             last.signature.id == FileId{static_cast<std::uint64_t>(st.st_dev),
                                         static_cast<std::uint64_t>(st.st_ino)} &&
             last.signature.size == st.st_size &&
             last.signature.mtime_sec == st.st_mtim.tv_sec &&
             last.signature.mtime_nsec == st.st_mtim.tv_nsec &&
             read_text->size() + last.trailing_breaks.size() ==
                 static_cast<std::size_t>(st.st_size)) {
    // The page is as the job read it a moment ago, into the very buffer it hands back: no
    // second read.
    original = *read_text;
    original_end = last.trailing_breaks;
  } else if (std::string error = ReadFileOnDisk(path, read_back); !error.empty()) {
    return "cannot read before writing: " + error;
  } else {
    original = read_back;
  }
  const std::size_t original_size = original.size() + original_end.size();
  const std::size_t new_size = head.size() + tail.size();
  if (new_size == original_size && (options == nullptr || !options->even_if_same) &&
      SameParts(original, original_end, head, tail)) {
    return {};
  }
  ContentHasher new_hash;
  new_hash.Add(head);
  new_hash.Add(tail);

  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  if (options != nullptr && options->mtime_ns) {
    now.tv_sec = static_cast<time_t>(*options->mtime_ns / 1'000'000'000);
    now.tv_nsec = static_cast<long>(*options->mtime_ns % 1'000'000'000);
  }
  ContentHasher original_hasher;
  original_hasher.Add(original);
  original_hasher.Add(original_end);
  const std::uint64_t original_hash = original_hasher.Value();
  std::string payload;
  PutText(payload, path);
  PutNumber(payload, static_cast<std::int64_t>(original_size));
  PutNumber(payload, static_cast<std::int64_t>(original_hash));
  PutNumber(payload, static_cast<std::int64_t>(st.st_mode));
  std::int64_t old_sec = queued != pending_.end() ? queued->second.mtime_sec : st.st_mtim.tv_sec;
  std::int64_t old_nsec = queued != pending_.end() ? queued->second.mtime_nsec : st.st_mtim.tv_nsec;
  PutNumber(payload, old_sec);
  PutNumber(payload, old_nsec);
  PutNumber(payload, static_cast<std::int64_t>(new_size));
  PutNumber(payload, static_cast<std::int64_t>(new_hash.Value()));
  // A page still queued is written from where any of its queued texts first differs.
  std::size_t keep = SharedStart(original, original_end, head, tail) / kKeptBlock * kKeptBlock;
  if (queued != pending_.end()) keep = std::min(keep, queued->second.keep);
  if (keep > 0) PutNumber(payload, static_cast<std::int64_t>(keep));
  std::int64_t original_offset = size_ + 9 + static_cast<std::int64_t>(payload.size());
  const auto [journaled, journaled_end] = PartsFrom(original, original_end, keep);
  if (std::string error = Append(keep > 0 ? 'Q' : 'P', payload, journaled, journaled_end);
      !error.empty()) {
    return error + "; not rewritten";
  }
  const PendingPage::Change change{original_offset, keep,
                                   static_cast<std::int64_t>(original_size)};

  // A page whose new text fills a batch by itself is written at once, from the caller's text:
  // queueing it would hold one more copy of a page of any size in memory.
  if (queued == pending_.end() && !through_temporary &&
      static_cast<std::int64_t>(new_size) >= kBatchBytes) {
    PendingPage page;
    page.path = path;
    page.keep = keep;
    page.changes = {change};
    page.disk_mode = st.st_mode;
    page.mtime_sec = now.tv_sec;
    page.mtime_nsec = now.tv_nsec;
    // A page of any size: its copy read back is not held while the page is written.
    original = original_end = {};
    read_back = std::string();
    Flush();
    if (std::string error = Sync(); !error.empty()) return error + "; not rewritten";
    WriteResults results;
    WritePending(page, head, tail, results);
    if (times != nullptr && results.problems.empty()) {
      *times = {true, held_time ? held_time->first : old_sec, now.tv_sec, now.tv_nsec};
    }
    TakeResults(std::move(results));
    return {};
  }

  std::string content;
  content.reserve(new_size);
  content.append(head);
  content.append(tail);
  PendingPage& page = pending_[key];
  if (queued == pending_.end()) {
    page.path = path;
    page.disk_mode = st.st_mode;
    page.through_temporary = through_temporary;
  } else {
    pending_bytes_ -= static_cast<std::int64_t>(page.content.size());
  }
  page.keep = keep;
  page.changes.push_back(change);
  page.content = std::move(content);
  page.mtime_sec = now.tv_sec;
  page.mtime_nsec = now.tv_nsec;
  pending_bytes_ += static_cast<std::int64_t>(page.content.size());
  // Lookups see the page dated now from here on, written or still queued.
  if (times != nullptr) {
    *times = {true, held_time ? held_time->first : old_sec, now.tv_sec, now.tv_nsec};
  }
  if (pending_.size() >= kBatchPages || pending_bytes_ >= kBatchBytes) SealBatch();
  return {};
}

void JournalWriter::SealBatch() {
  WriteSealed();
  if (pending_.empty()) return;
  sealed_.swap(pending_);
  pending_bytes_ = 0;
  if (background_ == nullptr) background_ = std::make_unique<BackgroundWriter>(*this);
  background_->Start();
}

void JournalWriter::WriteSealed() {
  if (sealed_.empty()) return;
  TakeResults(background_->Wait());
  sealed_.clear();
}

void JournalWriter::Flush() {
  SealBatch();
  WriteSealed();
}

void JournalWriter::WriteBatch(const std::map<std::pair<dev_t, ino_t>, PendingPage>& batch,
                               WriteResults& results) const {
  std::string error = Sync();
  for (const auto& [key, page] : batch) {
    if (error.empty()) {
      WritePending(page, page.content, {}, results);
    } else {
      results.problems.push_back({page.path, error + "; not rewritten"});
    }
  }
}

void JournalWriter::TakeResults(WriteResults results) {
  for (JournalProblem& problem : results.problems) problems_.push_back(std::move(problem));
  for (auto& [path, signature] : results.written) written_[path] = signature;
}

void JournalWriter::WritePending(const PendingPage& page, std::string_view head,
                                 std::string_view tail, WriteResults& results) const {
  timespec times[2] = {{0, UTIME_NOW},
                       {static_cast<time_t>(page.mtime_sec), static_cast<long>(page.mtime_nsec)}};
  if (page.through_temporary) {
    std::string joined;
    std::string_view whole = head;
    if (!tail.empty()) {
      joined.append(head).append(tail);
      whole = joined;
    }
    std::string error = ReplaceByRename(page.path, whole);
    if (error.empty() && utimensat(AT_FDCWD, page.path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
      error = "cannot set the modification time: " + ErrorText(errno);
    }
    if (!error.empty()) {
      results.problems.push_back({page.path, error});
    } else if (remember_written_) {
      if (std::optional<FileSignature> signature = SignatureOf(page.path)) {
        results.written.emplace_back(page.path, *signature);
      }
    }
    return;
  }
  int fd = open(page.path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    results.problems.push_back({page.path, "cannot write: " + ErrorText(errno)});
    return;
  }
  const auto [written, written_end] = PartsFrom(head, tail, page.keep);
  std::string error = WritePartsAt(fd, {written, written_end}, static_cast<off_t>(page.keep));
  // Cutting a page to the length it already has still costs the file system a truncation.
  const auto new_size = static_cast<off_t>(head.size() + tail.size());
  struct stat st {};
  if (error.empty() && (fstat(fd, &st) != 0 || st.st_size != new_size) &&
      ftruncate(fd, new_size) != 0) {
    error = ErrorText(errno);
  }
  if (error.empty()) {
    if (futimens(fd, times) != 0) {
      results.problems.push_back({page.path, "cannot set the modification time: " + ErrorText(errno)});
    } else if (remember_written_ && fstat(fd, &st) == 0) {
      results.written.emplace_back(page.path, SignatureOfStat(st));
    }
    close(fd);
    return;
  }
  // Cut short (a full disk): the page gets its bytes back at once, rebuilt from its new text
  // back through the journal records of its queued changes. The bytes it keeps were never
  // written.
  std::string original(head);
  original.append(tail);
  std::string restore;
  for (auto change = page.changes.rbegin(); change != page.changes.rend() && restore.empty();
       ++change) {
    original.resize(change->keep);
    original.resize(static_cast<std::size_t>(change->original_length));
    restore = ReadAllInto(fd_, original.data() + change->keep, change->offset,
                          change->original_length - static_cast<std::int64_t>(change->keep));
  }
  if (restore.empty()) {
    restore = WriteAllAt(fd, std::string_view(original).substr(page.keep),
                         static_cast<off_t>(page.keep));
  }
  if (restore.empty() && ftruncate(fd, static_cast<off_t>(original.size())) != 0) {
    restore = ErrorText(errno);
  }
  close(fd);
  results.problems.push_back({page.path, "cannot write: " + error +
                                      (restore.empty() ? "; the page was restored"
                                                       : "; the page could not be restored (" +
                                                             restore + "); its original is in " +
                                                             path_)});
}

std::string JournalWriter::NoteListPageOpen(const std::string& path) {
  WriteHeld();
  if (!error_.empty()) return "not written: " + error_;
  struct stat st {};
  std::string payload;
  PutText(payload, path);
  if (lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return ErrorText(errno);
    NoteFolderChange(FolderOfPath(path));
    return Append('C', payload);
  }
  if (!S_ISREG(st.st_mode)) return {};  // refused by the opener itself
  std::string original;
  if (std::string error = ReadWholeFile(path, original); !error.empty()) {
    return "cannot read before writing: " + error;
  }
  PutNumber(payload, static_cast<std::int64_t>(original.size()));
  PutNumber(payload, static_cast<std::int64_t>(ContentHash(original)));
  PutNumber(payload, static_cast<std::int64_t>(st.st_mode));
  PutNumber(payload, st.st_mtim.tv_sec);
  PutNumber(payload, st.st_mtim.tv_nsec);
  payload.append(original);
  if (std::string error = Append('O', payload); !error.empty()) return error;
  return Sync();
}

void JournalWriter::NoteListPageClosed(const std::string& path, std::int64_t length,
                                       std::uint64_t hash) {
  std::string payload;
  PutText(payload, path);
  PutNumber(payload, length);
  PutNumber(payload, static_cast<std::int64_t>(hash));
  (void)Append('L', payload);
}

std::string JournalWriter::NoteRename(const std::string& folder, const std::string& from,
                                      const std::string& to) {
  WriteHeld();
  if (!error_.empty()) return "not renamed: " + error_;
  NoteFolderChange(folder);
  std::string payload;
  PutText(payload, folder);
  PutText(payload, from);
  PutText(payload, to);
  if (std::string error = Append('R', payload); !error.empty()) return error;
  return Sync();
}

std::int64_t JournalWriter::NamesInTheSite(const FileId& id) {
  // Looked through once: the command changes no file's names but through the journal, and a
  // page it replaces through a temporary file had no other name in the site.
  if (!names_in_site_) names_in_site_ = CountNamesBelow(site_root_);
  auto found = names_in_site_->find(id);
  return found == names_in_site_->end() ? 0 : found->second;
}

void JournalWriter::NoteFolderChange(const std::string& folder) {
  if (folder_times_.count(folder) != 0) return;
  struct stat st {};
  if (stat(folder.c_str(), &st) == 0) {
    folder_times_[folder] = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  }
}

void JournalWriter::AppendFolderTimes() {
  for (const auto& [folder, before] : folder_times_) {
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) continue;
    std::string payload;
    PutText(payload, folder);
    PutNumber(payload, before.first);
    PutNumber(payload, before.second);
    PutNumber(payload, st.st_mtim.tv_sec);
    PutNumber(payload, st.st_mtim.tv_nsec);
    // Without it an undo leaves the folder as it finds it; nothing else depends on it.
    (void)Append('F', payload);
  }
}

bool JournalWriter::HoldPage(const std::string& path, const FileSignature& disk, std::size_t cut,
                             std::vector<TextEdit> edits, std::string_view tail,
                             PageTimes* times, std::string* refusal) {
  refusal->clear();
  if (!error_.empty()) return false;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  if (std::string why = WriteRefusal(path, st); !why.empty()) {
    *refusal = why;
    return false;
  }
  auto key = std::make_pair(st.st_dev, st.st_ino);
  // Only a page as it stands on disk, with no other name and no change queued, is held.
  if (st.st_nlink > 1 || pending_.count(key) != 0 || sealed_.count(key) != 0 ||
      held_.count(key) != 0 ||
      disk != SignatureOfStat(st)) {
    return false;
  }
  std::int64_t length = static_cast<std::int64_t>(cut + tail.size());
  for (const TextEdit& edit : edits) {
    length += static_cast<std::int64_t>(edit.text.size()) - static_cast<std::int64_t>(edit.length);
  }
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  PendingPage& page = held_[key];
  page.path = path;
  page.held = true;
  page.disk = disk;
  page.cut = cut;
  page.edits = std::move(edits);
  page.held_tail = std::string(tail);
  page.held_length = length;
  page.mtime_sec = now.tv_sec;
  page.mtime_nsec = now.tv_nsec;
  if (times != nullptr) *times = {true, st.st_mtim.tv_sec, now.tv_sec, now.tv_nsec};
  return true;
}

std::string JournalWriter::HeldText(const PendingPage& page, std::string& error, int fd,
                                    const struct stat* st) {
  held_original_path_.clear();
  if (std::string failed = fd >= 0 && st != nullptr ? ReadOpenFile(fd, *st, held_original_)
                                                    : ReadFileOnDisk(page.path, held_original_);
      !failed.empty()) {
    error = failed;
    return {};
  }
  if (LastWholeRead().signature != page.disk || held_original_.size() < page.cut) {
    error = "changed on disk while the command ran";
    return {};
  }
  held_original_path_ = page.path;
  std::string text;
  text.reserve(static_cast<std::size_t>(page.held_length));
  std::size_t copied = 0;
  for (const TextEdit& edit : page.edits) {
    text.append(held_original_, copied, edit.at - copied);
    text.append(edit.text);
    copied = edit.at + edit.length;
  }
  text.append(held_original_, copied, page.cut - copied);
  text.append(page.held_tail);
  return text;
}

void JournalWriter::WriteHeld() {
  while (!held_.empty()) {
    PendingPage page = std::move(held_.begin()->second);
    held_.erase(held_.begin());
    std::string error;
    std::string text = HeldText(page, error);
    if (error.empty()) {
      PageWriteOptions as_held;
      as_held.mtime_ns = page.mtime_sec * 1'000'000'000 + page.mtime_nsec;
      error = ReplacePage(page.path, text, {}, std::nullopt, nullptr, &as_held);
    }
    if (!error.empty()) problems_.push_back({page.path, error + "; not rewritten"});
  }
  Flush();
}

void JournalWriter::RememberWrittenPages() {
  if (remember_written_) return;
  // The batch being written in the background is not asked to remember its pages halfway.
  WriteSealed();
  remember_written_ = true;
}

std::optional<FileSignature> JournalWriter::WrittenSignature(const std::string& path) const {
  auto known = written_.find(path);
  if (known == written_.end()) return std::nullopt;
  return known->second;
}

const PendingPage* JournalWriter::Pending(dev_t dev, ino_t ino) const {
  auto found = pending_.find({dev, ino});
  if (found != pending_.end()) return &found->second;
  if (auto sealed = sealed_.find({dev, ino}); sealed != sealed_.end()) return &sealed->second;
  auto held = held_.find({dev, ino});
  return held == held_.end() ? nullptr : &held->second;
}

std::vector<JournalProblem> JournalWriter::TakeProblems() {
  std::vector<JournalProblem> taken;
  taken.swap(problems_);
  return taken;
}

std::vector<JournalProblem> JournalWriter::Finish() {
  if (finished_) return TakeProblems();
  finished_ = true;
  if (fd_ >= 0) {
    WriteHeld();
    background_.reset();
    if (records_ == 0) {
      unlink(path_.c_str());
      close(fd_);
    } else {
      AppendFolderTimes();
      AppendEnd(fd_, size_, token_);
      close(fd_);
      DropOldEntries(SiteFolder(site_root_), path_);
    }
    fd_ = -1;
  }
  return TakeProblems();
}

std::vector<JournalProblem> JournalWriter::Discard() {
  if (finished_) return TakeProblems();
  finished_ = true;
  if (fd_ >= 0) {
    WriteHeld();
    background_.reset();
    // Removed while still locked, so that no other start takes it for a crashed command's.
    if (problems_.empty()) unlink(path_.c_str());
    close(fd_);
    fd_ = -1;
  }
  return TakeProblems();
}

JournalWriter* ActiveJournal() { return g_active; }

JournalScope::JournalScope(JournalWriter& journal) : previous_(g_active) { g_active = &journal; }

JournalScope::~JournalScope() { g_active = previous_; }

JournalReport RecoverUnfinishedJournals() {
  JournalReport report;
  for (const std::string& site : ListNames(SitesFolder(), "", true)) {
    std::string folder = JoinPath(SitesFolder(), site);
    for (const Entry& entry : EntriesOf(folder)) {
      LockedJournal journal;
      if (!LockIfIdle(entry.path, journal)) continue;  // its command still runs
      if (EndsWithItsEnd(journal.fd)) continue;
      JournalData data = ReadJournal(journal.fd);
      if (!data.readable) continue;
      if (data.ended) continue;
      if (data.records.empty()) {
        unlink(entry.path.c_str());
        continue;
      }
      RollBack(journal.fd, entry.name, data, report);
      // The journal of an undo only guards the undo's writes; rolled back, it is no command to
      // undo, and the command it was undoing can be undone again.
      if (data.command == kUndoCommand) {
        unlink(entry.path.c_str());
      } else {
        AppendEnd(journal.fd, data.whole_end, data.token);
      }
    }
  }
  return report;
}

bool HasUndoEntry(const std::string& site_root) {
  for (const Entry& entry : EntriesOf(SiteFolder(site_root))) {
    if (IsFinished(entry.path)) return true;
  }
  return false;
}

JournalReport UndoLastCommand(const std::string& site_root) {
  JournalReport report;
  std::vector<Entry> entries = EntriesOf(SiteFolder(site_root));
  LockedJournal journal;
  JournalData data;
  const Entry* chosen = nullptr;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (!LockIfIdle(entry->path, journal)) {
      report.problems.push_back({site_root, "a command over this site is still running; "
                                            "nothing undone"});
      return report;
    }
    data = ReadJournal(journal.fd);
    if (data.readable && data.ended) {
      chosen = &*entry;
      break;
    }
    close(journal.fd);
    journal.fd = -1;
  }
  if (chosen == nullptr) {
    report.problems.push_back({site_root, "nothing to undo"});
    return report;
  }

  // Per file: the first record (whose original is the state before the command), every
  // state the command gave it, and the records of its changes, oldest first.
  struct Plan {
    const Record* first = nullptr;
    std::vector<std::pair<std::int64_t, std::uint64_t>> states;
    std::vector<const Record*> changes;
    bool created = false;
  };
  std::map<std::string, Plan> plans;
  std::vector<const Record*> renames;
  std::vector<const Record*> folders;
  for (const Record& record : data.records) {
    if (record.type == 'R') {
      renames.push_back(&record);
      continue;
    }
    if (record.type == 'F') {
      folders.push_back(&record);
      continue;
    }
    Plan& plan = plans[record.path];
    if (plan.first == nullptr && record.type != 'L') {
      plan.first = &record;
      plan.created = record.type == 'C';
    }
    if (record.type == 'P' || record.type == 'Q' || record.type == 'O') {
      plan.states.emplace_back(record.original_length, record.original_hash);
      plan.changes.push_back(&record);
    }
    if (record.type == 'P' || record.type == 'Q' || record.type == 'L') {
      plan.states.emplace_back(record.new_length, record.new_hash);
    }
  }

  // Everything is checked before anything changes: all or nothing.
  std::vector<std::pair<const Plan*, bool>> restores;  // the file's plan, already as it was
  for (const auto& [path, plan] : plans) {
    if (plan.first == nullptr) continue;
    FileState now = StateOf(path);
    if (plan.created && !now.exists) continue;
    bool ours = false;
    for (const auto& [length, hash] : plan.states) ours = ours || Matches(now, length, hash);
    if (!ours) {
      report.problems.push_back(
          {path, now.exists ? "changed since the command; nothing undone"
                            : "no longer exists; nothing undone"});
      continue;
    }
    bool as_before = !plan.created && Matches(now, plan.first->original_length,
                                              plan.first->original_hash);
    restores.emplace_back(&plan, as_before);
  }
  for (const Record* rename : renames) {
    std::string from = JoinPath(rename->path, rename->from);
    std::string to = JoinPath(rename->path, rename->to);
    struct stat st {};
    bool from_there = lstat(from.c_str(), &st) == 0;
    bool to_there = lstat(to.c_str(), &st) == 0;
    if (from_there && !to_there) continue;  // it never happened
    if (!to_there) report.problems.push_back({to, "no longer exists; nothing undone"});
    if (from_there && to_there && rename->from != rename->to) {
      report.problems.push_back({from, "another file has this name now; nothing undone"});
    }
  }
  if (!report.problems.empty()) return report;

  // Folders get back the times they had before the command where it changed names in them
  // and nothing did since, and keep the times they have now where only the undo changes names
  // in them (a removal, a rename, a restore through a temporary file).
  FolderTimes folder_times;
  for (const Record* folder : folders) folder_times.KeepFromBefore(*folder);
  for (const Record* rename : renames) folder_times.Keep(rename->path);
  // A page with several names gets its bytes in place, so that the names stay one file. Those
  // writes go through a journal of the undo's own, which the next start rolls back if the undo
  // is cut short: a page written in part would be a state that no undo knows.
  std::optional<JournalWriter> in_place;
  for (const auto& [plan, as_before] : restores) {
    if (as_before) continue;
    folder_times.Keep(FolderOfPath(plan->first->path));
    if (!plan->created && !in_place && NameOf(plan->first->path).links > 1) {
      in_place.emplace(site_root, kUndoCommand);
      if (!in_place->Error().empty()) {
        report.problems.push_back({site_root, in_place->Error() + "; nothing undone"});
        return report;
      }
    }
  }

  std::int64_t restored = 0;
  std::int64_t removed = 0;
  std::int64_t renamed = 0;
  std::vector<const Record*> restored_in_place;
  for (const auto& [plan, as_before] : restores) {
    if (as_before) continue;
    const Record* record = plan->first;
    std::string original;
    if (record->type == 'C') {
      if (unlink(record->path.c_str()) != 0) {
        report.problems.push_back({record->path, "cannot remove: " + ErrorText(errno)});
      } else {
        ++removed;
      }
    } else if (std::string error = StateBeforeChanges(journal.fd, plan->changes,
                                                      StateOf(record->path), original);
               !error.empty()) {
      report.problems.push_back({record->path, error});
    } else if (in_place && NameOf(record->path).links > 1) {
      if (error = QueueInPlace(*in_place, *record, original); !error.empty()) {
        report.problems.push_back({record->path, error});
      } else {
        restored_in_place.push_back(record);
      }
    } else if (error = RestoreBytes(*record, original); !error.empty()) {
      report.problems.push_back({record->path, error});
    } else {
      ++restored;
    }
  }
  if (in_place) {
    std::vector<JournalProblem> problems = in_place->Discard();
    for (const Record* record : restored_in_place) {
      bool failed = false;
      for (const JournalProblem& problem : problems) failed = failed || problem.path == record->path;
      if (failed) continue;
      if (chmod(record->path.c_str(), static_cast<mode_t>(record->mode & 07777)) != 0) {
        report.problems.push_back({record->path, "cannot set the mode: " + ErrorText(errno)});
      } else {
        ++restored;
      }
    }
    report.problems.insert(report.problems.end(), problems.begin(), problems.end());
  }
  for (auto rename = renames.rbegin(); rename != renames.rend(); ++rename) {
    const Record& record = **rename;
    std::string from = JoinPath(record.path, record.from);
    struct stat st {};
    if (lstat(from.c_str(), &st) == 0) continue;
    if (std::string error = RenameInFolder(record.path, record.to, record.from); !error.empty()) {
      report.problems.push_back({JoinPath(record.path, record.to), error});
    } else {
      ++renamed;
    }
  }
  const bool undone = report.problems.empty();
  folder_times.GiveBack(report.problems);
  if (undone) unlink(chosen->path.c_str());
  report.lines.push_back("undid the " + data.command + " of " + data.site + " started " +
                         TimeText(data.started_ns) + ": " + Plural(restored, "page") +
                         " restored, " + Plural(removed, "list page") + " removed, " +
                         Plural(renamed, "name") + " given back");
  return report;
}

}  // namespace ts2
