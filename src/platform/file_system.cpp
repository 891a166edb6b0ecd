/*
 * Lists folders, describes files by their stat data, reads whole files and takes paths apart. The
 * listing functions share ListFolder, which sorts entries into pages, texts and subfolders; the
 * readers share OpenForReading and ReadOpenFile, which must be given the descriptor and the stat
 * data of the same file. Texts returned as errors are empty on success, while lookups that fail
 * give an empty optional, a default value or kMissing.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/ascii.h"
#include "platform/descriptor.h"
#include "platform/error_text.h"

namespace ts2 {
namespace {

// 0 for the "*.htm" group (htm and html), 1 for "*.txt", -1 for anything else.
int PageGroup(std::string_view name) {
  // The last dot decides: "a.htm.txt" is in the text group, and a name without a dot is in
  // neither.
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return -1;
  std::string_view ext = name.substr(dot + 1);
  if (SameIgnoringAsciiCase(ext, "htm") || SameIgnoringAsciiCase(ext, "html")) return 0;
  if (SameIgnoringAsciiCase(ext, "txt")) return 1;
  return -1;
}

enum class EntryKind { kFile, kFolder, kSkip };

// Symbolic links count as their targets for files only: a link to a folder could loop.
EntryKind KindOfEntry(int dir_fd, const dirent& entry) {
  unsigned char type = entry.d_type;
  if (type == DT_REG) return EntryKind::kFile;
  if (type == DT_DIR) return EntryKind::kFolder;
  struct stat st {};
  // Some file systems leave the type unknown, so the entry is looked up without following a link;
  // a link found that way goes on to the link case below.
  if (type == DT_UNKNOWN) {
    if (fstatat(dir_fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::kSkip;
    if (S_ISREG(st.st_mode)) return EntryKind::kFile;
    if (S_ISDIR(st.st_mode)) return EntryKind::kFolder;
    if (!S_ISLNK(st.st_mode)) return EntryKind::kSkip;
    type = DT_LNK;
  }
  if (type == DT_LNK) {
    // Flag 0 follows the link. One that leads nowhere fails here and is skipped.
    if (fstatat(dir_fd, entry.d_name, &st, 0) != 0) return EntryKind::kSkip;
    return S_ISREG(st.st_mode) ? EntryKind::kFile : EntryKind::kSkip;
  }
  return EntryKind::kSkip;
}

void SortListing(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return ListingBefore(a, b); });
}

}  // namespace

// Compares without regard to ASCII case first, then puts the shorter name first, so "a" comes
// before "A1". Names that differ just in case are ordered by their bytes, "A.htm" before "a.htm",
// so two different names do not tie and the order does not depend on how the folder was read.
bool ListingBefore(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // As unsigned char, bytes from 128 up sort after ASCII; a signed char would put them before
    // it.
    auto ua = static_cast<unsigned char>(AsciiUpper(a[i]));
    auto ub = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (ua != ub) return ua < ub;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}

Listing ListFiles(const std::string& folder, ListMode mode) {
  FolderListing whole = ListFolder(folder, mode);
  return {std::move(whole.files), std::move(whole.error)};
}

Listing ListSubfolders(const std::string& folder) {
  FolderListing whole = ListFolder(folder, ListMode::kAllFiles);
  return {std::move(whole.subfolders), std::move(whole.error)};
}

FolderListing ListFolder(const std::string& folder, ListMode mode) {
  FolderListing listing;
  std::vector<std::string> texts;
  FolderHandle dir = FolderHandle::ToList(folder);
  if (!dir.IsOpen()) {
    listing.error = ErrorText(errno);
    return listing;
  }
  const int dir_fd = dir.Fd();
  struct stat st {};
  // Taken before the first entry is read, so that a change during the listing can show up as a
  // different signature later.
  if (fstat(dir_fd, &st) == 0) listing.signature = SignatureOfStat(st);
  while (const dirent* entry = dir.Next()) {
    std::string_view name = entry->d_name;
    // Leaves out "." and "..", and with them hidden entries and the names that IsTemporaryName
    // accepts.
    if (name.front() != '.') {
      EntryKind kind = KindOfEntry(dir_fd, *entry);
      if (kind == EntryKind::kFolder) {
        listing.subfolders.emplace_back(name);
      } else if (kind == EntryKind::kFile) {
        // In kAllFiles mode each file gets group 0, so names of both groups are sorted together;
        // in kPages mode -1 drops the file.
        int group = mode == ListMode::kPages ? PageGroup(name) : 0;
        if (group >= 0) (group == 0 ? listing.files : texts).emplace_back(name);
      }
    }
  }
  // Next clears errno before each readdir, so errno here belongs to the last one, not to a failed
  // lookup in KindOfEntry. The entries read before a failure stay in the listing beside the error.
  if (errno != 0) listing.error = ErrorText(errno);
  SortListing(listing.files);
  SortListing(texts);
  // Appended after sorting, so the texts follow the markup pages: b.htm comes before a.txt.
  listing.files.insert(listing.files.end(), std::make_move_iterator(texts.begin()),
                       std::make_move_iterator(texts.end()));
  SortListing(listing.subfolders);
  return listing;
}

bool IsPageName(std::string_view name) { return PageGroup(name) >= 0; }

bool IsTemporaryName(std::string_view name) {
  // The prefix has 5 characters, which leaves 6 for the varying part.
  return name.size() == 11 && name.substr(0, 5) == ".ts2-" &&
         name.find('/') == std::string_view::npos;
}

PathKind KindOf(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link counts as its target. A failure for another reason, such as a
  // folder that may not be searched, also gives kMissing.
  if (path.empty() || stat(path.c_str(), &st) != 0) return PathKind::kMissing;
  if (S_ISREG(st.st_mode)) return PathKind::kFile;
  if (S_ISDIR(st.st_mode)) return PathKind::kFolder;
  return PathKind::kOther;
}

std::optional<FileId> IdentityOf(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

FileId IdOfStat(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

FileSignature SignatureOfStat(const struct stat& st) {
  return {FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
          static_cast<std::int64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec,
          st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

std::optional<FileSignature> SignatureOf(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return std::nullopt;
  return SignatureOfStat(st);
}

// Returns true when the last change lies further back than one step of the file's clock. Within a
// step, a second change could leave the same times, and the signature would not show it. A
// ctime_nsec of 120000000 is a multiple of 10 ms and asks for more than 2 s; 123456789 asks for
// more than 50 ms.
bool SignatureSettled(const FileSignature& signature) {
  timespec now {};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
  // Times in whole steps of 10 ms or more come from a coarse file system (FAT keeps 2 s);
  // others move at the kernel's tick, a few milliseconds.
  const std::int64_t step_ns =
      signature.ctime_nsec % 10'000'000 == 0 ? 2'000'000'000 : 50'000'000;
  // A change time ahead of the clock gives a negative age, which counts as not settled.
  const std::int64_t age_ns = (static_cast<std::int64_t>(now.tv_sec) - signature.ctime_sec) *
                                  1'000'000'000 +
                              (static_cast<std::int64_t>(now.tv_nsec) - signature.ctime_nsec);
  return age_ns > step_ns;
}

std::optional<std::int64_t> FileLength(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::int64_t>(st.st_size);
}

std::optional<LocalDate> LocalDateOf(std::int64_t seconds) {
  std::tm local {};
  const auto time = static_cast<time_t>(seconds);
  if (localtime_r(&time, &local) == nullptr) return std::nullopt;
  // tm_mon counts from 0 and tm_year from 1900: 5, 0 and 101 become day 5, month 1, year 2001.
  return LocalDate{local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

// Keeps the folder of the last path open, so that for a run of files in one folder the system
// looks up just the last name each time. The result and errno are those of a plain stat.
int FolderStatScope::Stat(const std::string& path, struct stat* st) {
  const std::size_t slash = path.rfind(kSeparator);
  // A bare name, or an entry of the top folder, has no longer folder path to save.
  if (slash == std::string::npos || slash == 0) return stat(path.c_str(), st);
  const std::string_view folder(path.data(), slash);
  if (!handle_.IsOpen() || folder != folder_) {
    // Handle and name are cleared together before the new folder is tried. If that fails, the old
    // name cannot be taken for a match, and the next call tries again.
    handle_ = FolderHandle();
    folder_.clear();
    handle_ = FolderHandle::ToReach(std::string(folder));
    if (!handle_.IsOpen()) return stat(path.c_str(), st);
    folder_ = folder;
  }
  return fstatat(handle_.Fd(), path.c_str() + slash + 1, st, 0);
}

std::optional<LocalDate> ModificationDate(const std::string& path, FolderStatScope* through) {
  struct stat st {};
  if (path.empty()) return std::nullopt;
  if ((through != nullptr ? through->Stat(path, &st) : stat(path.c_str(), &st)) != 0) {
    return std::nullopt;
  }
  // Without through, or with it, links are followed, so the date is that of the target.
  return LocalDateOf(st.st_mtim.tv_sec);
}

PathInfo InfoOf(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return {};
  return InfoOfStat(st);
}

PathInfo InfoOfStat(const struct stat& st) {
  PathInfo info;
  info.kind = S_ISREG(st.st_mode)   ? PathKind::kFile
              : S_ISDIR(st.st_mode) ? PathKind::kFolder
                                    : PathKind::kOther;
  info.length = static_cast<std::int64_t>(st.st_size);
  info.id = FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  info.date = LocalDateOf(st.st_mtim.tv_sec);
  return info;
}

std::string MonthName(int month) {
  if (month < 1 || month > 12) return {};
  std::tm date {};
  date.tm_mon = month - 1;
  date.tm_mday = 1;
  // Any valid date would do, as %B reads the month alone; this one is the first of the month in
  // 2000. If the name does not fit, strftime returns 0 and the result is empty.
  date.tm_year = 100;
  char text[128];
  std::size_t n = std::strftime(text, sizeof text, "%B", &date);
  return std::string(text, n);
}

std::string OpenForReading(const std::string& path, Descriptor& fd, struct stat& st) {
  // Without O_NONBLOCK, opening a named pipe would wait for a writer before the check for a
  // regular file could refuse it. O_NOCTTY keeps a terminal from becoming the controlling one.
  fd = Descriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.IsOpen()) return ErrorText(errno);
  // Asked of the descriptor and not of the path, so st describes the file that was opened even if
  // the name now leads elsewhere.
  if (fstat(fd.Get(), &st) != 0) return ErrorText(errno);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  return {};
}

std::string ReadOpenFile(int fd, const struct stat& st, std::string& out, ReadAhead* ahead) {
  if (ahead != nullptr && ahead->TakeFor(st, out)) return {};
  out.clear();
  auto expected = static_cast<std::size_t>(st.st_size);
  // The buffer is reused from page to page: grown in place it would double, and a page would
  // then take twice its size. It is made exactly as large as this page needs instead.
  if (out.capacity() < expected + 1) {
    // Frees the old buffer before the new one is reserved, so the two do not take up memory
    // together.
    std::string().swap(out);
    out.reserve(expected + 1);
  }
  // One byte more than the size, so that a file growing under us is noticed, not cut.
  out.resize(expected + 1);
  // For a size of 100, 101 bytes are asked for. Getting 100 ends the loop with success, and 101
  // means the file grew. Getting 60 leads to a second read for 41, and if that gives 0, the file
  // shrank. An empty file asks for 1 byte and gets 0, which is a success.
  std::size_t got = 0;
  std::string error;
  // A read that stops short of what was asked has met the end of the file; asking one byte
  // more than the size then shows a growing file without a second read.
  while (got < out.size()) {
    ssize_t n = read(fd, out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = ErrorText(errno);
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    if (got == expected) break;
  }
  if (error.empty() && got != expected) {
    error = got < expected ? "short read: the file shrank while it was read"
                           : "the file grew while it was read";
  }
  if (!error.empty()) {
    // No partial page is handed out with an error.
    out.clear();
    return error;
  }
  out.resize(expected);
  return {};
}

std::string ReadWholeFile(const std::string& path, std::string& out,
                          FileSignature* signature) {
  out.clear();
  Descriptor fd;
  struct stat st {};
  if (std::string error = OpenForReading(path, fd, st); !error.empty()) return error;
  std::string error = ReadOpenFile(fd.Get(), st, out);
  // On failure the caller's signature stays as it was.
  if (error.empty() && signature != nullptr) *signature = SignatureOfStat(st);
  return error;
}

std::string CurrentFolder() {
  std::string buffer(4096, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE means the buffer is too small, so it doubles, from 4096 to 8192 and on; another
    // failure gives an empty text.
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  // getcwd ends the path with a zero byte; the rest of the buffer is cut off.
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

bool IsMarkupPage(std::string_view path) {
  const std::size_t slash = path.rfind(kSeparator);
  return PageGroup(slash == std::string_view::npos ? path : path.substr(slash + 1)) == 0;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path.append(folder);
  // An empty folder stands for the top folder, so "" and "a" give "/a". A separator already there
  // is not doubled.
  if (path.empty() || path.back() != kSeparator) path.push_back(kSeparator);
  path.append(name);
  return path;
}

std::string ParentFolder(const std::string& path) {
  if (path.empty()) return path;
  // Dropping the last character first makes "/a/b" and "/a/b/" both give "/a". For "/a" the result
  // is "", the top folder as JoinPath and FolderHandle take it.
  std::string folder = path.substr(0, path.size() - 1);
  while (!folder.empty() && folder.back() != kSeparator) folder.pop_back();
  if (!folder.empty()) folder.pop_back();
  return folder;
}

std::string FolderOfPath(const std::string& path) {
  const std::size_t slash = path.rfind(kSeparator);
  // Unlike ParentFolder, the result can be given to stat as it is: "a" gives ".", "/a" gives "/",
  // and a trailing separator counts, so "/a/b/" gives "/a/b".
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string(1, kSeparator) : path.substr(0, slash);
}

std::string NameOfPath(const std::string& path) {
  const std::size_t slash = path.rfind(kSeparator);
  // A path that ends in a separator has an empty name.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace ts2
