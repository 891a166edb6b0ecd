/*
 * Decides where undo journals live on disk, keeps commands on one site apart with file locks, and
 * prunes old journals. Environment variables give the home folder, and a hash of the site's real
 * path picks a folder below it, which holds that site's lock file and journals. A changing command
 * takes the lock exclusively, while a reading one shares it and then looks for unfinished
 * journals. Whether a journal is finished is judged from its own lock and end record, and pruning
 * relies on that verdict. State lives in the file system, so separate processes see the same
 * picture.
 */
#include "platform/journal_home.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/content_hash.h"
#include "platform/error_text.h"
#include "platform/file_system.h"
#include "platform/journal_format.h"

namespace ts2 {
namespace {

constexpr std::string_view kSuffix = ".journal";
// Counts finished journals only; unfinished ones are neither counted nor dropped.
constexpr std::size_t kKeptPerSite = 10;
constexpr std::int64_t kDefaultLimit = std::int64_t{1} << 30;

// Fills from the last digit backwards, so the width is always 16 with leading zeros: 255 gives
// fourteen zeros and then "ff".
std::string Hex(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kDigits[value & 15];
    value >>= 4;
  }
  return text;
}

// A folder that already exists counts as success, whatever its mode. On failure errno holds the
// cause, which LockSite turns into its message.
bool MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) return true;
  // "File exists" would name no cause: the name is taken by something that is no folder.
  errno = ENOTDIR;
  return false;
}

// Returns path as RealPath does, also when its last names do not exist yet: the longest part
// that exists is resolved, the rest is kept as written.
std::string RealPathOfMaybeMissing(const std::string& path) {
  // With /home/u present and .local missing, /home/u/.local/state moves "/state" and then
  // "/.local" into missing, resolves /home/u, and joins them again.
  std::string missing;
  std::string existing = path;
  while (existing.size() > 1 && KindOf(existing) == PathKind::kMissing) {
    const std::size_t slash = existing.rfind('/');
    if (slash == std::string::npos) break;
    missing = existing.substr(slash) + missing;
    existing = slash == 0 ? "/" : existing.substr(0, slash);
  }
  std::string real = RealPath(existing);
  // Joining "/" and "/x" would give "//x", which the prefix comparison in IsWithin would not
  // match.
  if (real == "/" && !missing.empty()) return missing;
  return real + missing;
}

// Returns the first folder on path that is something else, or path itself.
std::string NotAFolderOn(const std::string& path) {
  // Missing parts are passed over, since they are not what stands in the way.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    const PathKind kind = KindOf(part);
    if (kind != PathKind::kFolder && kind != PathKind::kMissing) return part;
  }
  return path;
}

// True when path is folder or lies below it; both real paths.
bool IsWithin(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  // The slash check keeps /srv/site2 from counting as inside /srv/site.
  return path == folder || (path.starts_with(folder) && path[folder.size()] == '/');
}

bool ParseLimit(const char* text, std::int64_t& limit) {
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  // Refuses overflow (errno), text without digits, trailing characters as in "10k", and negative
  // numbers. Zero is accepted. On refusal limit keeps the caller's value.
  if (errno != 0 || end == text || *end != '\0' || value < 0) return false;
  limit = value;
  return true;
}

std::string SitesFolder() { return JoinPath(JournalHome(), "sites"); }

std::int64_t JournalLimit() {
  const char* text = std::getenv("TESSARINE2_JOURNAL_LIMIT");
  std::int64_t limit = kDefaultLimit;
  // An unset or empty variable leaves the default in place, as does one that does not parse.
  if (text != nullptr && *text != '\0' && !ParseLimit(text, limit)) return kDefaultLimit;
  return limit;
}

}  // namespace

std::string JournalHome() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative value is ignored, because it would make the journals' place depend on the working
  // directory. HOME is held to the same rule, with /tmp as the last resort.
  if (state != nullptr && state[0] == '/') return JoinPath(state, "tessarine2");
  const char* home = std::getenv("HOME");
  std::string base = (home != nullptr && home[0] == '/') ? home : "/tmp";
  return JoinPath(JoinPath(base, ".local/state"), "tessarine2");
}

std::string RealPath(const std::string& path) {
  // Given a null buffer, realpath allocates the result, so it must be freed here once copied.
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string text = real;
  std::free(real);
  return text;
}

std::string SiteJournalFolder(const std::string& site_root) {
  // The path is resolved before hashing, so a site reached through a link shares one folder, and
  // thus one lock, with its real path.
  return JoinPath(SitesFolder(), Hex(ContentHash(RealPath(site_root))));
}

std::vector<std::string> SiteJournalFolders() {
  std::vector<std::string> folders;
  // Listed as the walker lists a folder: the site folders are never hidden, nor links.
  for (const std::string& site : ListFolder(SitesFolder(), ListMode::kAllFiles).subfolders) {
    folders.push_back(JoinPath(SitesFolder(), site));
  }
  return folders;
}

bool MakeFolders(const std::string& path) {
  // The search starts at 1 to skip the root slash: /a/b/c makes /a, then /a/b, and the last call
  // makes the whole path.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    if (!MakeFolder(path.substr(0, slash))) return false;
  }
  return MakeFolder(path);
}

std::string JournalPlacementRefusal(const std::string& site_root) {
  // The journal folder may not exist before the first command, so its missing tail must be kept
  // for the comparison.
  const std::string home = RealPathOfMaybeMissing(JournalHome());
  const std::string site = RealPath(site_root);
  if (IsWithin(home, site)) {
    return "the journal folder " + home + " lies inside the site; nothing done (set XDG_STATE_HOME "
           "to a folder outside it)";
  }
  if (IsWithin(site, home)) return "the site lies inside the journal folder " + home + "; nothing done";
  return {};
}

std::string JournalLimitProblem() {
  const char* text = std::getenv("TESSARINE2_JOURNAL_LIMIT");
  std::int64_t limit = 0;
  // Uses the same parser as JournalLimit, so a problem is reported exactly when the default
  // replaces a given value.
  if (text == nullptr || *text == '\0' || ParseLimit(text, limit)) return {};
  return std::string("not a number of bytes: \"") + text + "\"; the limit stays " +
         std::to_string(kDefaultLimit) + " bytes";
}

std::string JournalName(std::int64_t started_ns) {
  std::string stamp = std::to_string(started_ns);
  // Padding to 20 digits makes text order equal to time order, which DropOldEntries sorts by. The
  // min keeps the unsigned subtraction from wrapping on a longer stamp.
  stamp.insert(0, 20 - std::min<std::size_t>(20, stamp.size()), '0');
  return stamp + "-" + std::to_string(getpid()) + std::string(kSuffix);
}

std::vector<JournalEntry> EntriesOf(const std::string& site_folder) {
  std::vector<JournalEntry> entries;
  for (const std::string& name : ListFolder(site_folder, ListMode::kAllFiles).files) {
    // Skips site.lock, which lies in the same folder.
    if (!name.ends_with(kSuffix)) continue;
    JournalEntry entry{JoinPath(site_folder, name), name, 0};
    struct stat st {};
    if (stat(entry.path.c_str(), &st) == 0) entry.size = st.st_size;
    entries.push_back(std::move(entry));
  }
  return entries;
}

Descriptor LockIfIdle(const std::string& path) {
  Descriptor journal(open(path.c_str(), O_RDWR | O_CLOEXEC));
  // LOCK_NB makes a busy journal return at once instead of waiting for its command to end.
  if (journal.IsOpen() && flock(journal.Get(), LOCK_EX | LOCK_NB) != 0) return Descriptor();
  return journal;
}

std::string LockSite(const std::string& site_root, Descriptor& lock) {
  // Checked before any folder is made, so a refusal leaves nothing behind in the site.
  if (std::string refusal = JournalPlacementRefusal(site_root); !refusal.empty()) return refusal;
  const std::string folder = SiteJournalFolder(site_root);
  if (!MakeFolders(folder)) {
    return "cannot make the journal folder " + folder + ": " +
           (errno == ENOTDIR ? NotAFolderOn(folder) + " is not a folder" : ErrorText(errno));
  }
  const std::string path = JoinPath(folder, "site.lock");
  Descriptor file(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.IsOpen()) return "cannot open the lock " + path + ": " + ErrorText(errno);
  // The lock belongs to the open file, so a second command in this very process is kept out
  // as well; it goes with the process, so a killed command leaves none behind.
  if (flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return "another command is running on " + site_root;
    return "cannot lock " + path + ": " + ErrorText(errno);
  }
  // Handed over only on success; on every earlier return the caller's lock is untouched.
  lock = std::move(file);
  return {};
}

std::string ShareSiteLock(const std::string& site_root, Descriptor& lock) {
  const std::string folder = SiteJournalFolder(site_root);
  const std::string path = JoinPath(folder, "site.lock");
  Descriptor file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file.IsOpen()) {
    // No command has locked the site yet; the lock is never made by a reader.
    if (errno == ENOENT) return {};
    return "cannot open the lock " + path + ": " + ErrorText(errno);
  }
  if (flock(file.Get(), LOCK_SH | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return "another command is running on " + site_root;
    return "cannot lock " + path + ": " + ErrorText(errno);
  }
  // Looked at only once the shared lock is held: no command can then hold the exclusive one, so an
  // unfinished journal is not taken for one of a command still at work.
  for (const JournalEntry& entry : EntriesOf(folder)) {
    if (!IsFinished(entry.path)) {
      return "a command over the site was cut short; the next command that changes it rolls it "
             "back first";
    }
  }
  lock = std::move(file);
  return {};
}

bool IsFinished(const std::string& path) {
  Descriptor journal = LockIfIdle(path);
  if (!journal.IsOpen()) return false;
  // The end check comes first because it spares reading the whole journal; journals without a
  // token need the full read. One that cannot be opened or locked counts as unfinished, so pruning
  // leaves it alone.
  return EndsWithItsEnd(journal.Get()) || ReadJournal(journal.Get()).ended;
}

std::string DropOldEntries(const std::string& site_folder, const std::string& keep) {
  std::vector<JournalEntry> own = EntriesOf(site_folder);
  std::vector<JournalEntry> finished;
  for (const JournalEntry& entry : own) {
    // The journal to keep is counted without asking IsFinished, which would say no while its
    // command still holds the lock.
    if (entry.path == keep || IsFinished(entry.path)) finished.push_back(entry);
  }
  // Relies on the oldest coming first: of 12 finished journals the first two go. If keep comes to
  // the front, it leaves the list but not the disk.
  while (finished.size() > kKeptPerSite) {
    if (finished.front().path != keep) unlink(finished.front().path.c_str());
    finished.erase(finished.begin());
  }

  // Listed afresh after the first pass, so deleted journals no longer add to the total. Unfinished
  // ones do add to it, though they cannot be dropped.
  std::vector<JournalEntry> all;
  std::int64_t total = 0;
  for (const std::string& site : SiteJournalFolders()) {
    for (JournalEntry& entry : EntriesOf(site)) {
      total += entry.size;
      all.push_back(std::move(entry));
    }
  }
  // Names begin with the start time, so the name orders entries by age across sites.
  std::sort(all.begin(), all.end(),
            [](const JournalEntry& a, const JournalEntry& b) { return a.name < b.name; });
  std::int64_t limit = JournalLimit();
  std::int64_t kept = 0;
  for (const JournalEntry& entry : all) {
    if (entry.path == keep) kept = entry.size;
  }
  for (const JournalEntry& entry : all) {
    if (total <= limit) break;
    if (entry.path == keep || !IsFinished(entry.path)) continue;
    // Only a successful removal lowers the total. With a limit of 100 and sizes 60, 30 and 50
    // (keep), removing the 60 brings 140 down to 80 and the loop stops.
    if (unlink(entry.path.c_str()) == 0) total -= entry.size;
  }
  if (kept <= limit) return {};
  // The command ran whole and can still be undone: the limit gives way, and says so.
  return "the journal of this command, " + std::to_string(kept) +
         " bytes, passes the journal limit of " + std::to_string(limit) +
         " bytes (TESSARINE2_JOURNAL_LIMIT) on its own; it is kept, so that the command can be "
         "undone, and every older entry was dropped";
}

std::string SaveAside(const std::string& journal_name, const std::string& bytes, int n) {
  // Lies beside the "sites" folder, so saved bytes are neither counted against the limit nor
  // pruned.
  std::string folder = JoinPath(JournalHome(), "saved");
  if (!MakeFolders(folder)) return {};
  std::string path = JoinPath(folder, journal_name + "." + std::to_string(n) + ".bytes");
  Descriptor fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd.IsOpen()) return {};
  std::string error = WriteAllAt(fd.Get(), bytes, 0);
  // The path is returned only after the data has been flushed, so a caller given a path can count
  // on the bytes being stored.
  if (error.empty() && fdatasync(fd.Get()) != 0) error = ErrorText(errno);
  return error.empty() ? path : std::string();
}

}  // namespace ts2
