#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The only code that touches the file system or the clock. Paths are native byte strings
// joined with '/'; a folder path carries no trailing separator (the top folder is "/").
struct stat;

namespace ts2 {

inline constexpr char kSeparator = '/';

enum class ListMode { kPages, kAllFiles };

// A listing of one folder. error is empty when the folder could be read; names are leaf names.
struct Listing {
  std::vector<std::string> names;
  std::string error;
};

// Returns the regular files of folder that the mode selects, hidden names and symbolic links
// to folders left out, in the walker's order: pages give the "htm"/"html" group, then "txt".
Listing ListFiles(const std::string& folder, ListMode mode);

// Returns true if and only if the file name of path ends in ".htm" or ".html", letter case
// ignored: the pages that hold markup, as against the plain-text ".txt" pages.
bool IsMarkupPage(std::string_view path);

// Returns the subfolders of folder to walk into: real folders only, hidden ones left out, sorted.
Listing ListSubfolders(const std::string& folder);

// A folder read once for the walker: its files as ListFiles gives them and its subfolders as
// ListSubfolders does, and, when asked, the leftover temporary files removed on the way.
struct FolderListing {
  std::vector<std::string> files;
  std::vector<std::string> subfolders;
  std::vector<std::string> removed;
  std::string error;
};
FolderListing ListFolder(const std::string& folder, ListMode mode, bool remove_temporaries);

// Orders names as every listing does: ASCII letters upper-cased first, then the bytes themselves.
bool ListingBefore(std::string_view a, std::string_view b);

// Returns true if and only if name is a page's name: its extension is htm, html or txt, in any
// letter case.
bool IsPageName(std::string_view name);

// Returns true if and only if name has the form of our temporary files (".ts2-" + 6 characters).
bool IsTemporaryName(std::string_view name);

// Removes the temporary files that an interrupted run left in folder; returns the paths removed.
std::vector<std::string> RemoveLeftoverTemporaries(const std::string& folder);

enum class PathKind { kMissing, kFile, kFolder, kOther };

// Returns what path names after following symbolic links; kMissing when it cannot be queried.
PathKind KindOf(const std::string& path);

// The identity of a file or folder: the same for every path that reaches it.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  auto operator<=>(const FileId&) const = default;
};

// Returns the identity of what path names (links followed), or nothing when it cannot be queried.
std::optional<FileId> IdentityOf(const std::string& path);

// What shows that a file is still as it was: the same file, length, modification time and
// change time (a write or a change of mode moves the last one). Taken with links followed.
struct FileSignature {
  FileId id;
  std::int64_t size = -1;
  std::int64_t mtime_sec = 0;
  std::int64_t mtime_nsec = 0;
  std::int64_t ctime_sec = 0;
  std::int64_t ctime_nsec = 0;
  bool operator==(const FileSignature&) const = default;
};

// Returns the signature that the status st tells.
FileSignature SignatureOfStat(const struct stat& st);

// Returns the signature of what path names as it stands on disk, or nothing when it cannot be
// queried.
std::optional<FileSignature> SignatureOf(const std::string& path);

// Returns true when the change time of a signature lies far enough back that any later change
// of the file must show in it, whatever the file system's clock step: a change made within the
// same step as the last one could otherwise leave the signature as it was.
bool SignatureSettled(const FileSignature& signature);

// Lookups of length, date and bytes see a page as the running command has made it, also
// while its new text waits in the journal's batch.

// Returns the length in bytes of the file at path (links followed), or nothing on failure.
std::optional<std::int64_t> FileLength(const std::string& path);

struct LocalDate {
  int day = 0;    // 1..31
  int month = 0;  // 1..12
  int year = 0;   // four digits
};

// Returns the local date of path's last modification (links followed), or nothing on failure.
std::optional<LocalDate> ModificationDate(const std::string& path);

// While one lives, ModificationDate asks for the files of one folder after another through
// that folder, not through the whole path each time: for a walk of a tree that stays as it
// is while it is walked.
class FolderAfterFolder {
 public:
  FolderAfterFolder();
  FolderAfterFolder(const FolderAfterFolder&) = delete;
  FolderAfterFolder& operator=(const FolderAfterFolder&) = delete;
  ~FolderAfterFolder();
};

// Returns the local date of a time in seconds since 1970, or nothing when it has none.
std::optional<LocalDate> LocalDateOf(std::int64_t seconds);

// What one query of a path gives: its kind, and for a file its length and local date.
struct PathInfo {
  PathKind kind = PathKind::kMissing;
  std::int64_t length = 0;
  std::optional<LocalDate> date;
  FileId id;  // for kind kMissing, zero
};

// Returns what path names after following links, in one query; kind kMissing on failure.
PathInfo InfoOf(const std::string& path);

// Returns the locale's full name of month 1..12 (strftime "%B"), bytes as the C library gives.
std::string MonthName(int month);

// Reads the whole file at path into out. Returns an empty text on success, else what failed;
// a file that yields fewer or more bytes than its size is a failure, never a cut text.
std::string ReadWholeFile(const std::string& path, std::string& out);

// Reads the file at path as ReadWholeFile does, but as it stands on disk: a page the journal
// still holds or queues gives its bytes on disk, not the command's new text.
std::string ReadFileOnDisk(const std::string& path, std::string& out);

// Reads the regular file open at fd, whose fstat is st, as ReadFileOnDisk does from its path.
std::string ReadOpenFile(int fd, const struct stat& st, std::string& out);

// Returns true while many of the latest whole reads have had to wait for the disk (the pages
// are not in memory).
bool ReadsWaitForTheDisk();

// Asks the system to start reading the files of folder named by names[from, to) into memory,
// so that the disk works on several while the walk handles one. Costs a few calls a file;
// worth it only when ReadsWaitForTheDisk.
void PrefetchFiles(const std::string& folder, const std::vector<std::string>& names,
                   std::size_t from, std::size_t to);

// The file that ReadWholeFile read last, as it was then: the journal takes a page's original
// from the job's own text instead of reading the page a second time.
struct LastRead {
  FileSignature signature;  // the file's as it was read; its size is -1 before the first read
  std::string trailing_breaks;  // the CR and LF characters that end the file
  const char* buffer = nullptr;  // where the bytes were read to
};

// Returns the record of the last whole read.
const LastRead& LastWholeRead();

// Replaces the page at path by head followed by tail, crash-safely. While a command's journal
// is active the page is journaled and then overwritten in place (ActiveJournal); otherwise it
// is replaced as ReplaceByRename does. Returns an empty text on success, else what failed; the
// page is then left as it was. A symbolic link and a page without write permission are refused.
// While a journal is active, a page with other hard links is one file under several names,
// written in place for all of them; only where every other name lies outside the site (a copy
// kept by hard links) is it replaced through a temporary file instead, so that those keep
// their text. One with other names both in the site and outside it is refused.
// read_text, when given, is the page's text as the job read it, without its trailing CR and LF.
// times, when given and the page was replaced, gets the modification times before and after
// as every later lookup sees them; known stays false where they cannot be told without asking.
struct PageTimes {
  bool known = false;
  std::int64_t before_sec = 0;
  std::int64_t after_sec = 0;
  std::int64_t after_nsec = 0;
};
// options, when given, asks for a write of unchanged bytes, for a given modification time, or
// for a write in place whatever other names the page has; all only while a journal is active.
struct PageWriteOptions {
  bool even_if_same = false;                // written and dated also when no byte changes
  std::optional<std::int64_t> mtime_ns;     // the modification time it gets, instead of now
  // written in place also when the file has names outside the site: it gets back the bytes
  // that every name of it had before (an undo)
  bool in_place = false;
};
std::string ReplacePageFile(const std::string& path, std::string_view head, std::string_view tail,
                            std::optional<std::string_view> read_text = std::nullopt,
                            PageTimes* times = nullptr,
                            const PageWriteOptions* options = nullptr);

// Replaces the file at path by content through a temporary file beside it that gets the old
// file's mode, owner and group and is renamed over it. A folder without write bit is refused.
// Returns an empty text on success, else what failed; the file is then left as it was.
std::string ReplaceByRename(const std::string& path, std::string_view content);

// Creates or replaces the file at path with content, crash-safely as ReplacePageFile does;
// a new file gets mode 0666 less the umask. Returns an empty text on success, else what failed.
std::string WriteWholeFile(const std::string& path, std::string_view content);

// The current working directory, or an empty text when it cannot be read.
std::string CurrentFolder();

// Joins folder and name with one separator ("/" + "a" gives "/a").
std::string JoinPath(std::string_view folder, std::string_view name);

// Returns the folder that holds path as the walk names folders: path without its last
// component and the separator before it; the top folder's own files give "" (the root is then
// the top folder itself).
std::string ParentFolder(const std::string& path);

// Returns the folder that holds path as the system takes it: "/" for a file in the top folder,
// "." for a bare name.
std::string FolderOfPath(const std::string& path);

}  // namespace ts2
