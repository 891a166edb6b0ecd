#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/descriptor.h"
#include "platform/read_ahead.h"

// The only code that touches the file system or the clock. Paths are native byte strings
// joined with '/'; a folder path carries no trailing separator (the top folder is "/").
struct stat;

namespace ts2 {

inline constexpr char kSeparator = '/';

enum class ListMode { kPages, kAllFiles };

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
// ListSubfolders does. Hidden names are left alone: a file is never removed for the shape of
// its name, only the temporary files a journal recorded are, by its roll-back.
struct FolderListing {
  std::vector<std::string> files;
  std::vector<std::string> subfolders;
  std::string error;
  // The folder's own signature, taken before its entries were read: a listing made ahead of
  // its use still holds while the folder keeps it (and it was settled then).
  FileSignature signature;
};
FolderListing ListFolder(const std::string& folder, ListMode mode);

// Orders names as every listing does: ASCII letters upper-cased first, then the bytes themselves.
bool ListingBefore(std::string_view a, std::string_view b);

// Returns true if and only if name is a page's name: its extension is htm, html or txt, in any
// letter case.
bool IsPageName(std::string_view name);

// Returns true if and only if name has the form of our temporary files (".ts2-" + 6 characters).
bool IsTemporaryName(std::string_view name);

enum class PathKind { kMissing, kFile, kFolder, kOther };

// Returns what path names after following symbolic links; kMissing when it cannot be queried.
PathKind KindOf(const std::string& path);

// Returns the signature that the status st tells.
FileSignature SignatureOfStat(const struct stat& st);

// Returns the device and inode of the file whose status is st.
FileId IdOfStat(const struct stat& st);

// Returns the signature of what path names as it stands on disk, or nothing when it cannot be
// queried.
std::optional<FileSignature> SignatureOf(const std::string& path);

// Returns true when the change time of a signature lies far enough back that any later change
// of the file must show in it, whatever the file system's clock step: a change made within the
// same step as the last one could otherwise leave the signature as it was.
bool SignatureSettled(const FileSignature& signature);

// The lookups below see the disk as it stands; the command's store (platform/page_store.h)
// sees each page as the command has made it.

// Returns the length in bytes of the file at path (links followed), or nothing on failure.
std::optional<std::int64_t> FileLength(const std::string& path);

struct LocalDate {
  int day = 0;    // 1..31
  int month = 0;  // 1..12
  int year = 0;   // four digits
};

// The folder of the file asked about last, held open for a walk that asks about the files of
// one folder after another: each is asked for through that folder's descriptor, not through
// its whole path again. For a walk of a tree that stays as it is while it is walked; the walk
// owns one for as long as it runs.
class FolderStatScope {
 public:
  // Returns stat(2) of path, links followed, into st: through the folder of the path asked for
  // last when it is the same folder.
  int Stat(const std::string& path, struct stat* st);

 private:
  std::string folder_;  // the folder that handle_ was opened by
  FolderHandle handle_;
};

// Returns the local date of path's last modification (links followed), or nothing on failure;
// asked through the walk's folder when through is given.
std::optional<LocalDate> ModificationDate(const std::string& path,
                                          FolderStatScope* through = nullptr);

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

// Returns what the status st of a path tells.
PathInfo InfoOfStat(const struct stat& st);

// Returns the locale's full name of month 1..12 (strftime "%B"), bytes as the C library gives.
std::string MonthName(int month);

// Opens the regular file at path for reading, with its status as opened. Returns an empty
// text on success, else what failed: a FIFO or a device named like a page would hang a read.
std::string OpenForReading(const std::string& path, Descriptor& fd, struct stat& st);

// Reads the regular file open at fd, whose fstat is st, whole into out. Returns an empty text
// on success, else what failed; a file that yields fewer or more bytes than its size is a
// failure, never a cut text. ahead, when given, offers the file's bytes read before: they are
// taken instead when st shows the file as it was then.
std::string ReadOpenFile(int fd, const struct stat& st, std::string& out,
                         ReadAhead* ahead = nullptr);

// Reads the whole regular file at path into out as ReadOpenFile does; signature, when given,
// gets the file's as it was read. Returns an empty text on success, else what failed.
std::string ReadWholeFile(const std::string& path, std::string& out,
                          FileSignature* signature = nullptr);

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

// Returns the last name of path: what is left of it after its last separator.
std::string NameOfPath(const std::string& path);

}  // namespace ts2
