/*
 * Simulates a command's changes: lookups ask the records in made_ first and the disk after.
 * ReplacePage and the list page calls put new text in the spill file and note its place, length
 * and time in a record. by_id_ and list_pages_ hold indexes into made_, the first for changed
 * pages, the second for list pages. A list page goes through NoteListPageOpen, then
 * KeepListPageText and NoteListPageLength, then NoteListPageClosed, with open_list_ naming the one
 * in progress. Renames touch only renames_ and names_.
 */
#include "platform/preview_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <utility>

#include "platform/error_text.h"
#include "platform/page_names.h"
#include "platform/rename.h"
#include "platform/write_checks.h"

namespace ts2 {
namespace {

// The largest page, before and after together, whose entry is made as it changes: beyond it
// the tables of its diff would weigh more than the job's own texts.
constexpr std::size_t kEntryInHandLimit = 16u << 20;

// a followed by b, as one view: a itself when b is empty, else joined in store.
std::string_view Joined(std::string_view a, std::string_view b, std::string& store) {
  // The view returned points into a or into store, so both must outlive its use.
  if (b.empty()) return a;
  store.reserve(a.size() + b.size());
  store.assign(a);
  store.append(b);
  return store;
}

// Compares two texts, each cut in two at its own point, without joining them. For "ab" + "cd"
// against "abc" + "d" it compares runs of 2, 1 and 1 bytes, each as long as both current pieces
// allow.
bool SameBytes(std::string_view head, std::string_view tail, std::string_view text,
               std::string_view end) {
  // With equal totals, neither side can have bytes left over when the other runs out, so reaching
  // the end of the loop proves equality.
  if (head.size() + tail.size() != text.size() + end.size()) return false;
  std::string_view a[2] = {head, tail};
  std::string_view b[2] = {text, end};
  std::size_t ai = 0, bi = 0, ao = 0, bo = 0;
  while (ai < 2 && bi < 2) {
    // A used-up or empty piece is passed over before n is computed; otherwise n would be 0 and the
    // loop would never advance.
    if (ao == a[ai].size()) { ++ai; ao = 0; continue; }
    if (bo == b[bi].size()) { ++bi; bo = 0; continue; }
    const std::size_t n = std::min(a[ai].size() - ao, b[bi].size() - bo);
    if (a[ai].substr(ao, n) != b[bi].substr(bo, n)) return false;
    ao += n;
    bo += n;
  }
  return true;
}

}  // namespace

PreviewStore::PreviewStore(const std::string& site_root) : site_root_(site_root) {
  // A failure is kept rather than thrown; ReplacePage and NoteListPageOpen test error_ before they
  // record anything.
  error_ = spill_.Open();
}

PreviewStore::Made* PreviewStore::Find(const std::string& path, const struct stat* st) {
  // Dropping const is allowed here because this object is not const; the search itself is written
  // once, in the const overload.
  return const_cast<Made*>(std::as_const(*this).Find(path, st));
}

const PreviewStore::Made* PreviewStore::Find(const std::string& path,
                                             const struct stat* st) const {
  // A list page is known by its path: one the command creates has no file yet.
  if (auto list = list_pages_.find(path); list != list_pages_.end()) return &made_[list->second];
  // Callers first ask with no status, which costs no system call, and ask again with one when the
  // path alone is not known.
  if (st == nullptr) return nullptr;
  // The file's id finds a page changed earlier under another of its hard links.
  auto page = by_id_.find(IdOfStat(*st));
  return page == by_id_.end() ? nullptr : &made_[page->second];
}

PathInfo PreviewStore::InfoOfMade(const Made& made) const {
  PathInfo info;
  info.kind = PathKind::kFile;
  info.length = made.length;
  info.date = LocalDateOf(made.mtime_sec);
  // A created list page has no file on disk, so its id stays at the default.
  if (made.original) info.id = made.original->id;
  return info;
}

std::string PreviewStore::ReadMade(const Made& made, std::string& out) const {
  out.clear();
  if (!made.has_text) return {};
  std::string error = spill_.Read(made.place, out);
  // An open list page shows only what lookups have seen of it so far.
  if (error.empty() && out.size() > static_cast<std::size_t>(made.length)) {
    out.resize(static_cast<std::size_t>(made.length));
  }
  return error;
}

std::string PreviewStore::ReadMadePart(const Made& made, std::int64_t offset,
                                       std::int64_t length, std::string& out) const {
  out.clear();
  // The bound is the length lookups see, not the length of the spilled text, which may be greater
  // while a list page is open. With length 10, offset 4 and length 6 pass, but offset 4 and length
  // 7 do not.
  if (!made.has_text || offset < 0 || length < 0 || offset + length > made.length) {
    return "no such part of the text";
  }
  // The shift is made on a copy, so the record keeps pointing at its whole text: a place at 100
  // asked for offset 5 is read from 105.
  SpillFile::Place part = made.place;
  part.offset += offset;
  part.length = length;
  return spill_.Read(part, out);
}

std::string PreviewStore::ReadEntry(const Made& made, std::string& out) const {
  out.clear();
  if (!made.entry) return "no entry kept";
  // KeepEntry spills no empty text, so such an entry has its counts but nothing to read.
  if (made.entry->place.length == 0) return {};
  return spill_.Read(made.entry->place, out);
}

void PreviewStore::KeepEntry(Made& made, std::string_view text, std::string_view ending,
                             std::string_view head, std::string_view tail) {
  // Dropped first, so that each early return below leaves the page without an entry rather than
  // with an outdated one.
  made.entry.reset();
  // All four pieces count together: 9 MiB before and 9 MiB after make 18, over the limit of 16,
  // though neither is over it alone.
  if (!entry_maker_ || text.size() + ending.size() + head.size() + tail.size() > kEntryInHandLimit) {
    return;
  }
  std::string before_joined;
  std::string after_joined;
  Entry entry;
  entry_maker_(made.path, Joined(text, ending, before_joined), Joined(head, tail, after_joined),
               entry);
  KeptEntry kept{{}, entry.insertions, entry.deletions, entry.hunks};
  // Failing to spill the entry costs only the entry; the page's change stands and no error is
  // passed on.
  if (!entry.text.empty() && !spill_.Put(entry.text, {}, kept.place).empty()) return;
  made.entry = kept;
}

std::string PreviewStore::ReadPage(const std::string& path, std::string& out, PageRead* read,
                                   ReadAhead* pace) {
  out.clear();
  // Text that comes from a record leaves read->disk empty, which tells the later write that these
  // bytes are not the ones on disk.
  if (read != nullptr) *read = {};
  if (const Made* made = Find(path, nullptr)) return ReadMade(*made, out);
  Descriptor fd;
  struct stat st {};
  if (std::string error = OpenForReading(path, fd, st); !error.empty()) return error;
  // Only now is the file's id known, so a page changed earlier is caught here before its old bytes
  // are read from disk.
  if (const Made* made = Find(path, &st)) return ReadMade(*made, out);
  std::string error = ReadOpenFile(fd.Get(), st, out, pace);
  // ReplacePage later compares this signature with a fresh one to notice a change made in between.
  if (error.empty() && read != nullptr) read->disk = SignatureOfStat(st);
  return error;
}

std::optional<std::int64_t> PreviewStore::FileLength(const std::string& path) {
  if (path.empty()) return std::nullopt;
  if (const Made* made = Find(path, nullptr)) return made->length;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  if (const Made* made = Find(path, &st)) return made->length;
  return static_cast<std::int64_t>(st.st_size);
}

std::optional<LocalDate> PreviewStore::ModificationDate(const std::string& path,
                                                        FolderStatScope* through) {
  if (path.empty()) return std::nullopt;
  if (const Made* made = Find(path, nullptr)) return LocalDateOf(made->mtime_sec);
  struct stat st {};
  if ((through != nullptr ? through->Stat(path, &st) : stat(path.c_str(), &st)) != 0) {
    return std::nullopt;
  }
  const Made* made = Find(path, &st);
  return LocalDateOf(made != nullptr ? made->mtime_sec : st.st_mtim.tv_sec);
}

PathInfo PreviewStore::InfoOf(const std::string& path) {
  if (path.empty()) return {};
  if (const Made* made = Find(path, nullptr)) return InfoOfMade(*made);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  PathInfo info = InfoOfStat(st);
  // Kind and id still come from the disk; the record overrides just the length and the date.
  if (const Made* made = Find(path, &st)) {
    info.length = made->length;
    info.date = LocalDateOf(made->mtime_sec);
  }
  return info;
}

std::string PreviewStore::Refusal(const std::string& path, const struct stat& st,
                                  const PageWriteOptions* options) {
  if (std::string refusal = WriteRefusal(path, st); !refusal.empty()) return refusal;
  // As the journal's writer judges a page with several names: one whose other names lie
  // both in the site and outside it is not rewritten; one whose other names all lie outside
  // is replaced through a temporary file beside it, which needs a writable folder.
  if (st.st_nlink <= 1 || (options != nullptr && options->in_place)) return {};
  // The names are counted on the first page that has several, and the result is kept for the later
  // ones.
  if (!names_in_site_) names_in_site_ = CountNamesBelow(site_root_);
  auto found = names_in_site_->find(IdOfStat(st));
  const std::int64_t in_site = found == names_in_site_->end() ? 0 : found->second;
  // For a file with 3 links: 3 names in the site pass, 2 are refused as mixed, and 1 or 0 leave
  // the decision to whether the folder can be written.
  if (in_site >= static_cast<std::int64_t>(st.st_nlink)) return {};
  if (in_site > 1) return "has other names both in the site and outside it; not rewritten";
  return FolderWriteRefusal(FolderOfPath(path));
}

std::string PreviewStore::ReplacePage(const std::string& path, std::string_view head,
                                      std::string_view tail, const TextAsRead* as_read,
                                      PageTimes* times, const PageWriteOptions* options) {
  if (!error_.empty()) return "not previewed: " + error_;
  // Only list pages are found by path alone. A page changed before is found by its id further
  // down, so each new change of it goes through lstat and Refusal again.
  Made* made = Find(path, nullptr);
  struct stat st {};
  if (made == nullptr) {
    // lstat looks at the name itself, so a symbolic link reaches Refusal as a link and not as its
    // target.
    if (lstat(path.c_str(), &st) != 0) {
      return errno == ENOENT ? "the file no longer exists" : "cannot write: " + ErrorText(errno);
    }
    if (std::string refusal = Refusal(path, st, options); !refusal.empty()) return refusal;
    made = Find(path, &st);
  }
  const bool even_if_same = options != nullptr && options->even_if_same;
  // The bytes the page has now, as the command made them: those the job read, when it hands
  // them back, else read again.
  std::string current;
  std::string_view now_text;
  std::string_view now_end;
  // Noted now, because made is set to the new record further down.
  const bool first_change = made == nullptr;
  bool bytes_in_hand = false;
  // The caller's bytes serve when the page already has a record, or when they come with a disk
  // signature to check. Otherwise the page is read again, unless even_if_same makes the comparison
  // needless.
  if (as_read != nullptr && (made != nullptr || as_read->read.disk)) {
    if (made == nullptr && *as_read->read.disk != SignatureOfStat(st)) {
      return std::string(kChangedByAnotherProgram);
    }
    now_text = as_read->text;
    now_end = as_read->ending;
    bytes_in_hand = true;
  } else if (!even_if_same) {
    std::string error = made != nullptr ? ReadMade(*made, current) : ReadWholeFile(path, current);
    if (!error.empty()) return "cannot read before writing: " + error;
    now_text = current;
  }
  // Equal bytes count as success, but no record is made or updated and times stays untouched.
  if (!even_if_same && SameBytes(head, tail, now_text, now_end)) return {};

  if (made == nullptr) {
    Made page;
    page.path = path;
    page.original = SignatureOfStat(st);
    page.mtime_sec = st.st_mtim.tv_sec;
    page.mtime_nsec = st.st_mtim.tv_nsec;
    // The index is taken before push_back, while the size still equals the position the new record
    // will get.
    by_id_[IdOfStat(st)] = made_.size();
    made_.push_back(std::move(page));
    made = &made_.back();
  }
  SpillFile::Place place = made->place;
  if (std::string error = spill_.Put(head, tail, place); !error.empty()) {
    return error + "; not previewed";
  }
  const timespec now = ChangeTime(options);
  // Must come before mtime_sec is overwritten below, since it reports the old time as the one
  // before.
  if (times != nullptr) *times = {true, made->mtime_sec, now.tv_sec, now.tv_nsec};
  made->place = place;
  made->has_text = true;
  made->length = place.length;
  made->mtime_sec = now.tv_sec;
  made->mtime_nsec = now.tv_nsec;
  // An entry needs the true old bytes. When even_if_same skipped the read, now_text is empty and
  // would show the whole page as added.
  if (first_change && bytes_in_hand) {
    KeepEntry(*made, now_text, now_end, head, tail);
  } else {
    made->entry.reset();
  }
  return {};
}

std::string PreviewStore::RenameInFolder(const std::string& folder, const std::string& old_name,
                                         const std::string& new_name) {
  if (old_name == new_name) return {};
  std::map<std::string, bool>& names = names_[folder];
  // The names as the renames so far left them, which the disk does not show.
  if (auto given = names.find(new_name); given != names.end() && given->second) {
    return NameTakenText(new_name);
  }
  const FolderRename rename(folder, old_name, new_name);
  // The disk still shows names that earlier renames took away. After a to b, a rename of c to a is
  // refused by the disk as taken, yet names holds false for a, so it goes through. Refusals for
  // other reasons stand.
  if (!rename.Refusal().empty()) {
    auto gone = names.find(new_name);
    if (!rename.NameTaken() || gone == names.end() || gone->second) return rename.Refusal();
  }
  names[old_name] = false;
  names[new_name] = true;
  renames_.push_back({folder, old_name, new_name});
  return {};
}

std::string PreviewStore::RepointLink(const std::string&, const std::string&,
                                      const std::string&) {
  return "a preview does not show links updated to new names; not previewed";
}

std::string PreviewStore::NoteListPageOpen(const std::string& path) {
  if (!error_.empty()) return "not previewed: " + error_;
  // Cleared before the early returns, so that after a failed open KeepListPageText answers that no
  // list page is open instead of adding to the previous one.
  open_list_.reset();
  std::size_t index = 0;
  if (auto known = list_pages_.find(path); known != list_pages_.end()) {
    index = known->second;
  } else {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
      // Only a missing file means that the command creates the page; another failure is reported.
      if (errno != ENOENT) return ErrorText(errno);
      Made page;
      page.path = path;
      page.created = true;
      index = made_.size();
      made_.push_back(std::move(page));
    } else {
      if (!S_ISREG(st.st_mode)) return {};  // refused by the opener itself
      // A page that an earlier job changed becomes the list page: one entry for one file.
      if (auto page = by_id_.find(IdOfStat(st)); page != by_id_.end()) {
        index = page->second;
        // The record moves from by_id_ to list_pages_ and keeps its original signature, so later
        // lookups find it by path.
        by_id_.erase(page);
      } else {
        Made page_made;
        page_made.path = path;
        page_made.original = SignatureOfStat(st);
        index = made_.size();
        made_.push_back(std::move(page_made));
      }
    }
    list_pages_[path] = index;
  }
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  Made& made = made_[index];
  made.entry.reset();
  // Its text so far is none; it is kept piece by piece in the temporary file, not in memory.
  made.place = {};
  made.has_text = false;
  // Lookups see an empty page from here on, until NoteListPageLength or NoteListPageClosed raises
  // the length.
  made.length = 0;
  made.mtime_sec = now.tv_sec;
  made.mtime_nsec = now.tv_nsec;
  open_list_ = index;
  return {};
}

std::string PreviewStore::KeepListPageText(const std::string& path, std::string_view bytes) {
  if (!open_list_ || made_[*open_list_].path != path) return "the list page is not open";
  Made& made = made_[*open_list_];
  // The spilled text grows here, but made.length does not: lookups see the new bytes only once a
  // length is noted or the page is closed.
  if (std::string error = spill_.Extend(made.place, bytes); !error.empty()) return error;
  made.has_text = true;
  return {};
}

void PreviewStore::NoteListPageLength(const std::string& path, std::int64_t length) {
  if (open_list_ && made_[*open_list_].path == path) made_[*open_list_].length = length;
}

void PreviewStore::NoteListPageClosed(const std::string& path, std::int64_t, std::uint64_t) {
  if (!open_list_ || made_[*open_list_].path != path) return;
  Made& made = made_[*open_list_];
  open_list_.reset();
  // The length comes from what was spilled; the length and hash passed in are not used.
  made.length = made.place.length;
  // Set here as well, for a list page closed without having received a single piece.
  made.has_text = true;
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  made.mtime_sec = now.tv_sec;
  made.mtime_nsec = now.tv_nsec;
}

void PreviewStore::AddFilesMade(const std::string& folder, bool all_files,
                                std::vector<std::string>& files) const {
  for (const auto& [path, index] : list_pages_) {
    // List pages that already had a file are in the listing read from disk.
    if (!made_[index].created) continue;
    const std::size_t slash = path.rfind(kSeparator);
    if (slash == std::string::npos) continue;
    const std::string leaf = path.substr(slash + 1);
    // Joining folder and leaf again must give the same path, which leaves out pages of other
    // folders and of subfolders.
    if (leaf.empty() || leaf.front() == '.' || JoinPath(folder, leaf) != path) continue;
    if (!all_files && !IsPageName(leaf)) continue;
    if (std::find(files.begin(), files.end(), leaf) != files.end()) continue;
    // Within its group, in the listing's order: pages list the "htm" group before "txt".
    auto first_txt = all_files ? files.end()
                               : std::find_if(files.begin(), files.end(),
                                              [](const std::string& name) {
                                                return !IsMarkupPage(name);
                                              });
    const bool first_group = all_files || IsMarkupPage(leaf);
    // The search needs its range sorted by ListingBefore, so it stays within one group: with a.htm
    // and c.txt listed, b.txt is sought from c.txt on and never lands among the markup pages.
    auto at = std::upper_bound(first_group ? files.begin() : first_txt,
                               first_group ? first_txt : files.end(), leaf,
                               [](const std::string& a, const std::string& b) {
                                 return ListingBefore(a, b);
                               });
    files.insert(at, leaf);
  }
}

}  // namespace ts2
