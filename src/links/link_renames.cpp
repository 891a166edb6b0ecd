/*
 * Links are gathered while the names are still old and rewritten once the files have new ones.
 * NoteFile takes each file of the walk, gives changing names a key made of folder identity and
 * name, and records for pages and symbolic links which keys they lead to. Planned and Broken count
 * those records without touching the disk. Fix reads the affected pages again, checks that they
 * are unchanged, and splices the new names in at the stored offsets. Noting must be finished
 * before DoneNoting, and the renamed vector given later is indexed by the order in which files
 * were noted.
 */
#include "links/link_renames.h"

#include <algorithm>
#include <cstdint>

#include "links/link_name_edit.h"
#include "links/link_scan_notes.h"
#include "links/page_links.h"
#include "platform/content_hash.h"
#include "platform/page_names.h"
#include "platform/page_readers.h"
#include "platform/symbolic_link.h"
#include "walk/caption.h"
#include "walk/page_io.h"

namespace ts2 {
namespace {

std::string LeafOf(const std::string& path) {
  const std::size_t slash = path.rfind(kSeparator);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

LinkRenames::LinkRenames(std::string site_root, NewName new_name)
    : root_(std::move(site_root)), new_name_(new_name) {
  // Each link's target is kept here as it is found: the site's listings are enough.
  files_.emplace(root_, false);
}

// Ends the noting for good: with files_ gone, NotePage returns early. What Fix needs stays: the
// paths, the keys' names, the pages and the symbolic links. The swap with an empty vector gives
// back the capacity, which clear() would keep.
void LinkRenames::DoneNoting() {
  files_.reset();
  folder_ids_.clear();
  pages_seen_.clear();
  link_targets_.clear();
  std::vector<LinkTable::Link>().swap(page_links_);
  scan_ = PageScan{};
  keys_.StopNumbering();
}

// A folder whose identity cannot be had is remembered too, as an empty optional, so each path is
// looked up once at most.
std::optional<FileId> LinkRenames::FolderId(const std::string& folder) {
  auto found = folder_ids_.find(folder);
  if (found != folder_ids_.end()) return found->second;
  return folder_ids_.emplace(folder, IdentityOf(folder)).first->second;
}

void LinkRenames::NoteFile(Tool& tool, JobHost& host, const std::string& path) {
  host.SetTitle(JobCaption(tool.job));
  // The index is taken before Add, so it is the place the path is about to get.
  const auto file = static_cast<std::uint32_t>(files_in_order_.size());
  files_in_order_.Add(path);
  const std::string name = LeafOf(path);
  if (new_name_(name) != name) {
    if (std::optional<FileId> folder = FolderId(ParentFolder(path))) {
      std::uint32_t& first = file_of_key_[KeyOf(*folder, name)];
      // When two walked paths give the same folder identity and name, the first keeps the key, and
      // its entry in renamed decides for both.
      if (first == kNoFile) first = file;
    }
  }
  const NameInfo info = NameOf(path);
  if (info.symbolic_link) {
    // A page with several hard links is noted under the first name met; pages_seen_ is consulted
    // only when the link count is above one, which keeps the set small.
    NoteSymbolicLink(file);
  } else if (info.regular_file && IsMarkupPage(path) &&
             (info.links <= 1 || pages_seen_.insert(info.id).second)) {
    NotePage(tool, host, file);
  }
}

void LinkRenames::NotePage(Tool& tool, JobHost& host, std::uint32_t file) {
  const std::string path = files_in_order_[file];
  std::string& text = tool.job.PageBuffer;
  std::string ending;
  if (!files_) return;
  const std::optional<PageRead> read = ReadPage(tool, host, path, text, &ending);
  if (!read) return;
  // The readers scanned these very bytes ahead when the store read them from disk.
  std::optional<std::uint64_t> hash;
  // The notes bring the hash along with the links, so the text need not be hashed again below.
  if (read->disk && tool.job.PageReads.TakenSurveyed()) {
    TakeLinkNotes(tool.job.PageReads.TakenNotes(), scan_, hash.emplace());
  } else {
    ScanOptions options;
    // Only offsets are needed here; Fix works out a line number when it has a problem to report.
    options.lines = false;
    ScanPage(text, options, scan_);
  }
  if (scan_.links.empty()) return;
  // Cuts the root and the one separator after it, leaving the path relative to the site.
  const std::string page_path = path.size() > root_.size() ? path.substr(root_.size() + 1) : "";
  const LinkBase own_base = PageBase(page_path);
  const LinkBase base = PageLinkBase(text, scan_, page_path);
  // The pages of one folder without a <base href> resolve a link's text alike: each text is
  // resolved once per folder.
  bool has_base = false;
  for (const LinkSpan& span : scan_.links) has_base = has_base || span.kind == LinkKind::kBase;
  // Only one folder's answers are held at a time. The same text, such as "a.htm", leads elsewhere
  // from another folder, so the cache must be emptied when the folder changes.
  if (own_base.folder != cache_folder_) {
    link_targets_.clear();
    cache_folder_ = own_base.folder;
  }
  // The file whose name changes that the link names, or -1.
  auto target_of = [&](const LinkSpan& span, std::string_view written) -> std::int64_t {
    const ResolvedLink link = ResolvePageLink(text, span, base, own_base, *files_);
    if (link.file == nullptr || link.file->status != FileStatus::kFound ||
        link.file->kind != PathKind::kFile) {
      return -1;
    }
    const std::string& on_disk = link.file->name;
    const std::size_t slash = on_disk.rfind('/');
    const std::string leaf = slash == std::string::npos ? on_disk : on_disk.substr(slash + 1);
    if (new_name_(leaf) == leaf) return -1;
    if (!WritesAPath(written)) return -1;  // the page itself, which keeps working
    const std::string folder =
        slash == std::string::npos ? root_ : JoinPath(root_, on_disk.substr(0, slash));
    const std::optional<FileId> folder_id = FolderId(folder);
    if (!folder_id) return -1;
    // The target may not have been walked yet. Its key then holds kNoFile until NoteFile meets the
    // file, so links forward and backward in the walk end up alike.
    return KeyOf(*folder_id, leaf);
  };
  page_links_.clear();
  for (const LinkSpan& span : scan_.links) {
    if (span.length > UINT32_MAX) continue;
    const std::string_view written = SpanText(text, span.offset, span.length);
    std::int64_t target = -1;
    // A page with a base neither reads nor fills the cache, since its links may resolve
    // differently from its neighbours'.
    if (has_base) {
      target = target_of(span, written);
    } else if (auto known = link_targets_.find(written); known != link_targets_.end()) {
      target = known->second;
    } else {
      target = target_of(span, written);
      link_targets_.emplace(std::string(written), target);
    }
    if (target < 0) continue;
    page_links_.push_back({span.offset, span.length, static_cast<std::uint32_t>(target)});
  }
  // Pages without a link to a changing name are not kept, so Fix never reads them again.
  if (page_links_.empty()) return;
  PageFix page;
  page.file = file;
  page.links = links_.Append(page_links_);
  page.hash = hash ? *hash : ContentHash(text);
  page.length = text.size();
  page.ending = std::move(ending);
  pages_.push_back(std::move(page));
}

// Splits the target at its last slash. For "../docs/Index.HTM" name_at is 8, the name is
// "Index.HTM", and the folder is "../docs" joined to the one holding the link.
void LinkRenames::NoteSymbolicLink(std::uint32_t file) {
  const std::string path = files_in_order_[file];
  std::string target;
  if (!ReadLinkTarget(path, target).empty() || target.empty()) return;
  const std::size_t slash = target.rfind('/');
  const std::size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  const std::string leaf = target.substr(name_at);
  // An empty name comes from a target ending in a slash; like "." and "..", it gives no file name
  // to change.
  if (leaf.empty() || leaf == "." || leaf == ".." || new_name_(leaf) == leaf) return;
  std::string folder;
  if (target.front() == '/') {
    // For "/Index.HTM" the slash is at 0, and cutting there would leave an empty folder instead of
    // the root.
    folder = slash == 0 ? std::string("/") : target.substr(0, slash);
  } else {
    folder = ParentFolder(path);
    if (name_at > 0) folder = JoinPath(folder, target.substr(0, slash));
  }
  const std::optional<FileId> folder_id = FolderId(folder);
  if (!folder_id) return;
  symbolic_links_.push_back({file, KeyOf(*folder_id, leaf), name_at, std::move(target)});
}

std::uint32_t LinkRenames::KeyOf(const FileId& folder, std::string_view name) {
  const std::uint32_t key = keys_.Number(folder, name);
  // Keys are handed out in sequence, so a new key equals the table's size, and one push keeps
  // file_of_key_ in step with keys_.
  if (key == file_of_key_.size()) file_of_key_.push_back(kNoFile);
  return key;
}

// Turns flags per file into flags per key. A key still at kNoFile never counts: its file was not
// met by the walk under a changing name.
std::vector<bool> LinkRenames::Counting(const std::vector<bool>* renamed) const {
  std::vector<bool> counting(file_of_key_.size());
  for (std::size_t i = 0; i < file_of_key_.size(); ++i) {
    const std::uint32_t file = file_of_key_[i];
    counting[i] = file != kNoFile && (renamed == nullptr || (*renamed)[file]);
  }
  return counting;
}

// Links are counted one by one, pages and names once each. A page with two links to A and one to
// B, plus a symbolic link to A, gives 3 links, 1 page, 1 symbolic link and 2 names.
LinkUse LinkRenames::Count(const std::vector<bool>& counting) const {
  LinkUse use;
  std::vector<bool> named(counting.size());
  std::vector<LinkTable::Link> links;
  for (const PageFix& page : pages_) {
    bool any = false;
    links_.Unpack(page.links, links);
    for (const LinkTable::Link& link : links) {
      if (!counting[link.target]) continue;
      any = true;
      ++use.links;
      named[link.target] = true;
    }
    if (any) ++use.pages;
  }
  for (const SymbolicLinkFix& link : symbolic_links_) {
    if (!counting[link.key]) continue;
    ++use.symbolic_links;
    named[link.key] = true;
  }
  use.names = std::count(named.begin(), named.end(), true);
  return use;
}

LinkUse LinkRenames::Planned() const { return Count(Counting(nullptr)); }

LinkUse LinkRenames::Broken(const std::vector<bool>& renamed) const {
  return Count(Counting(&renamed));
}

// Only the last name can differ, because folders are not renamed. The new name is computed again,
// so new_name_ must give what the rename used.
std::string LinkRenames::PathNow(std::uint32_t file, const std::vector<bool>& renamed) const {
  std::string path = files_in_order_[file];
  if (!renamed[file]) return path;
  return JoinPath(ParentFolder(path), new_name_(files_in_order_.Name(file)));
}

LinkUse LinkRenames::Fix(Tool& tool, JobHost& host, const std::vector<bool>& renamed) {
  const std::vector<bool> counting = Counting(&renamed);
  const LinkUse broken = Count(counting);
  LinkUse fixed;
  std::vector<bool> named(counting.size());
  std::vector<LinkTable::Link> links;
  tool.job.FileTotal = broken.pages;
  tool.job.FileCount = 0;
  // The pages whose links name a file renamed: each is read again, by the readers ahead of
  // its turn. The renames just made changed the pages' status, so readers that waited for a
  // page's last change to lie a second back would leave nearly all of them to this thread;
  // a page read ahead is taken only if it holds what the first walk read, and its status
  // then covers any change made after it (SignatureSettled).
  std::vector<bool> to_fix(pages_.size());
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    links_.Unpack(pages_[i].links, links);
    for (const LinkTable::Link& link : links) {
      if (counting[link.target]) {
        // One counting link is enough, the same test by which Count adds a page, so the pages
        // marked here match FileTotal.
        to_fix[i] = true;
        break;
      }
    }
  }
  PageReaders readers(ReaderCount(), ListMode::kPages,
                      [](const FolderListing&) { return std::size_t{0}; },
                      PageReaders::Limits{}, SignatureSettled);
  // The pages asked for ahead, a folder's at a time, a few hundred pages before the one at
  // hand.
  constexpr std::size_t kAskedAhead = 512;
  std::size_t asked_to = 0;  // in pages_
  std::size_t asked = 0;
  std::size_t taken = 0;
  std::vector<std::string> names;
  auto ask_ahead = [&] {
    // The limit is tested between batches, not within one: with 511 pages outstanding, a folder of
    // 2000 is still asked for whole. The difference cannot wrap, as a page is always asked for
    // before it is counted as taken.
    while (asked - taken < kAskedAhead && asked_to < pages_.size()) {
      names.clear();
      std::string folder;
      for (; asked_to < pages_.size(); ++asked_to) {
        if (!to_fix[asked_to]) continue;
        const std::string path = PathNow(pages_[asked_to].file, renamed);
        std::string in = ParentFolder(path);
        // Leaves before asked_to moves on, so the page that opens the next folder starts the next
        // batch.
        if (!names.empty() && in != folder) break;
        folder = std::move(in);
        names.push_back(LeafOf(path));
      }
      if (names.empty()) break;
      readers.Add(folder, names, names.size());
      asked += names.size();
    }
  };
  PageAhead done_with;
  std::string text;
  std::string ending;
  std::string new_text;
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (!to_fix[i]) continue;
    const PageFix& page = pages_[i];
    links_.Unpack(page.links, links);
    ++tool.job.FileCount;
    host.SetTitle(JobCaption(tool.job));
    const std::string path = PathNow(page.file, renamed);
    ask_ahead();
    ++taken;
    // The page must be offered before ReadPage and withdrawn right after it, ahead of any
    // continue, so that nothing offered for one page is left for the next.
    if (std::optional<PageAhead> ahead = readers.Take(path, std::move(done_with))) {
      tool.job.PageReads.Offer(std::move(*ahead));
    }
    const std::optional<PageRead> read = ReadPage(tool, host, path, text, &ending);
    done_with = tool.job.PageReads.Withdraw();
    if (!read) continue;
    // The stored offsets hold only for the very bytes that were noted. The cheap comparisons come
    // first and the hash last.
    if (text.size() != page.length || ending != page.ending || ContentHash(text) != page.hash) {
      host.ReportProblem(path, "changed since its links were read; its links are left as "
                               "they were");
      continue;
    }
    new_text.clear();
    std::size_t done = 0;
    std::int64_t changed = 0;
    std::optional<LineCounter> lines;
    // Copies the text between links and puts each rewritten link in place. With links of 9 bytes
    // at 20 and 50, it copies 0 to 20, the new link, 29 to 50, the new link, then the rest from
    // 59. Links must come in ascending order without overlap, or link.offset - done would wrap.
    for (const LinkTable::Link& link : links) {
      if (!counting[link.target]) continue;
      const std::string_view written = SpanText(text, link.offset, link.length);
      const std::string_view leaf = keys_.Name(link.target);
      const std::optional<std::string> rewritten = RenameLinkName(written, leaf, new_name_(leaf));
      if (!rewritten) {
        // Made at the first problem and kept for the page: LineAt only moves forward, which suits
        // links in ascending order.
        if (!lines) lines.emplace(text);
        host.ReportProblem(path, "line " + std::to_string(lines->LineAt(link.offset)) + ": " +
                                     std::string(written) +
                                     ": the name in this link cannot be told apart; left as "
                                     "it was");
        // done stays where it was, so the old link is copied along with the text after it.
        continue;
      }
      new_text.append(text, done, link.offset - done);
      new_text += *rewritten;
      done = link.offset + link.length;
      ++changed;
      named[link.target] = true;
    }
    new_text.append(text, done);
    // If every link was refused, the text is as it was and the page is not written.
    if (changed == 0) continue;
    const TextAsRead as_read{*read, text, ending};
    if (std::string error =
            tool.Store().ReplacePage(path, new_text, ending, &as_read, nullptr, nullptr);
        !error.empty()) {
      host.ReportProblem(path, error);
      continue;
    }
    fixed.links += changed;
    ++fixed.pages;
  }
  for (const SymbolicLinkFix& link : symbolic_links_) {
    if (!counting[link.key]) continue;
    // The symbolic link may itself be among the files renamed, so it is looked for under its
    // present name.
    const std::string path = PathNow(link.file, renamed);
    // Everything before name_at is kept as written, so a relative target stays relative.
    const std::string target =
        link.target.substr(0, link.name_at) + new_name_(link.target.substr(link.name_at));
    if (std::string error = tool.Store().RepointLink(path, link.target, target); !error.empty()) {
      host.ReportProblem(path, error);
      continue;
    }
    ++fixed.symbolic_links;
    named[link.key] = true;
  }
  ReportStoreProblems(tool, host);
  fixed.names = std::count(named.begin(), named.end(), true);
  return fixed;
}

PageSurvey LinkNamesSurvey(const Tool&) {
  return [](std::string_view bytes, std::string& notes) {
    // NotePage gets its text with the ending apart, so the breaks are cut here too; cutting at the
    // end moves no link's offset.
    NoteLinks(WithoutTrailingBreaks(bytes), notes);
    return false;
  };
}

void NoteLinkNames(Tool& tool, JobHost& host, const std::string& path) {
  if (tool.job.LinkNames != nullptr) {
    tool.job.LinkNames->NoteFile(tool, host, path);
  } else {
    // NoteFile sets the title itself; without a LinkNames object it is set here, so progress still
    // shows.
    host.SetTitle(JobCaption(tool.job));
  }
}

}  // namespace ts2
