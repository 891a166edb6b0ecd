#include "platform/page_readers.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <new>
#include <string_view>
#include <utility>

#include "platform/descriptor.h"

namespace ts2 {
namespace {

// More readers than this only crowd the walk's thread out of the kernel (bench/run nochange:
// four read a large site faster than eight).
constexpr int kMostReaders = 4;
// The fewest cores on which readers pay: one of them is the walk's.
constexpr int kFewestCores = 3;
constexpr int kMostReadersAsked = 64;
// A buffer given back is kept for a later page only up to this size; a large page's goes
// back to the system at once.
constexpr std::size_t kLargestSpare = std::size_t{64} << 10;
// The most that buffers given back and kept for later pages may hold in all: each keeps the
// size of the largest page it ever held, and kept without a bound they would come to hold as
// much again as the pages ahead.
constexpr std::size_t kSpareBytes = std::size_t{2} << 20;
// How long ago a page's last change must lie for it to be read ahead, beyond the clock's step.
constexpr std::int64_t kSettledSeconds = 1;
// Pages in a row that could not be read ahead after which the readers stop for the walk.
constexpr int kUnusableToGiveUp = 32;
// The least a buffer for a page is made: most pages then fit in any buffer given back.
constexpr std::size_t kSpareSize = std::size_t{16} << 10;
// How often a thread tries the lock before it sleeps on it.
constexpr int kSpins = 200;

// Takes lock's mutex, trying it a while before sleeping on it: nothing done under it takes
// more than a moment, and a thread put to sleep on it costs the one that must wake it more
// than the wait (bench/run nochange: the walk's thread spent a third of its time so).
void LockSoon(std::unique_lock<std::mutex>& lock) {
  for (int i = 0; i < kSpins; ++i) {
    if (lock.try_lock()) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  lock.lock();
}

}  // namespace

int ReaderCount() {
  if (const char* text = std::getenv("TESSARINE2_READERS"); text != nullptr && *text != '\0') {
    char* end = nullptr;
    const long asked = std::strtol(text, &end, 10);
    if (*end == '\0' && asked >= 0) {
      return static_cast<int>(std::min<long>(asked, kMostReadersAsked));
    }
  }
  // Where the address space is limited, it is the command's pages that must fit in it: each
  // thread takes a stack and a heap of its own out of it.
  rlimit space {};
  if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) return 0;
  cpu_set_t cores;
  CPU_ZERO(&cores);
  const int count = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
  // A reader costs a few calls a page more than the walk's own read: on two cores they take
  // more than the overlap gives back (bench/run nochange2), so the walk reads alone there.
  if (count < kFewestCores) return 0;
  return std::min(count - 1, kMostReaders);
}

bool LongSettled(const FileSignature& signature) {
  timespec now {};
  if (!SignatureSettled(signature) || clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
  return static_cast<std::int64_t>(now.tv_sec) - signature.ctime_sec > kSettledSeconds;
}

PageReaders::PageReaders(int threads, ListMode mode, PagesOf pages_of, Limits limits,
                         Settled settled, Survey survey, ReadsName reads)
    : mode_(mode),
      pages_of_(std::move(pages_of)),
      limits_(limits),
      settled_(std::move(settled)),
      survey_(std::move(survey)),
      reads_(std::move(reads)) {
  threads_.reserve(static_cast<std::size_t>(std::max(threads, 0)));
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
}

PageReaders::~PageReaders() {
  {
    std::unique_lock<std::mutex> lock(mu_, std::defer_lock);
    LockSoon(lock);
    stop_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void PageReaders::Add(const std::string& folder, const std::vector<std::string>& names,
                      std::size_t end) {
  if (threads_.empty() || end == 0) return;
  PathBlock paths = JoinPaths(folder, names, std::min(end, names.size()), reads_);
  {
    std::unique_lock<std::mutex> lock(mu_, std::defer_lock);
    LockSoon(lock);
    AppendPages(paths);
    if (readers_waiting_ == 0 || given_up_) return;
  }
  work_.notify_all();
}

void PageReaders::FolderSettled() {
  if (threads_.empty()) return;
  {
    std::unique_lock<std::mutex> lock(mu_, std::defer_lock);
    LockSoon(lock);
    if (!given_up_) return;
    given_up_ = false;
    unusable_in_a_row_ = 0;
    if (readers_waiting_ == 0) return;
  }
  work_.notify_all();
}

PageReaders::PathBlock PageReaders::JoinPaths(const std::string& folder,
                                              const std::vector<std::string>& names,
                                              std::size_t end, const ReadsName& reads) {
  PathBlock paths;
  std::string block;
  std::size_t length = 0;
  for (std::size_t i = 0; i < end; ++i) length += folder.size() + 1 + names[i].size();
  block.reserve(length);
  for (std::size_t i = 0; i < end; ++i) {
    if (reads && !reads(names[i])) continue;
    block += JoinPath(folder, names[i]);
    paths.ends.push_back(block.size());
  }
  paths.block = std::make_shared<const std::string>(std::move(block));
  return paths;
}

void PageReaders::AppendPages(const PathBlock& paths) {
  std::size_t start = 0;
  for (const std::size_t end : paths.ends) {
    Entry& entry = entries_.emplace_back();
    entry.paths = paths.block;
    entry.path = std::string_view(*paths.block).substr(start, end - start);
    start = end;
  }
}

void PageReaders::ListAhead(const std::string& folder) {
  if (threads_.empty()) return;
  {
    std::unique_lock<std::mutex> lock(mu_, std::defer_lock);
    LockSoon(lock);
    Entry& entry = entries_.emplace_back();
    entry.folder = true;
    entry.paths = std::make_shared<const std::string>(folder);
    entry.path = *entry.paths;
    folder_ahead_ = first_ + entries_.size() - 1;
    if (readers_waiting_ == 0 || given_up_) return;
  }
  work_.notify_all();
}

std::optional<PageAhead> PageReaders::Take(const std::string& path, PageAhead done_with) {
  std::unique_lock<std::mutex> lock(mu_, std::defer_lock);
  LockSoon(lock);
  KeepSpare(std::move(done_with.bytes));
  const std::optional<std::uint64_t> index = Find(false, path);
  if (!index) return std::nullopt;
  Entry entry = TakeAt(lock, *index);
  // What the entry holds is let go of after the lock, which the readers wait for.
  lock.unlock();
  PageAhead page = std::move(entry.page);
  page.path = path;
  return page;
}

std::optional<FolderListing> PageReaders::TakeListing(const std::string& folder) {
  std::unique_lock<std::mutex> lock(mu_, std::defer_lock);
  LockSoon(lock);
  const std::optional<std::uint64_t> index = Find(true, folder);
  if (!index) return std::nullopt;
  Entry entry = TakeAt(lock, *index);
  lock.unlock();
  if (!entry.listing) return std::nullopt;
  return std::move(*entry.listing);
}

void PageReaders::KeepSpare(std::string bytes) {
  // Enough for every page the readers may hold ahead, so that they seldom ask for memory.
  if (bytes.capacity() > kLargestSpare || spare_bytes_ + bytes.capacity() > kSpareBytes) return;
  bytes.clear();
  spare_bytes_ += bytes.capacity();
  spare_.push_back(std::move(bytes));
}

std::optional<std::uint64_t> PageReaders::Find(bool folder, const std::string& path) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].folder == folder && entries_[i].path == path) return first_ + i;
  }
  return std::nullopt;
}

PageReaders::Entry& PageReaders::Ring::emplace_back() {
  if (count_ == slots_.size()) {
    std::vector<Entry> larger(std::max<std::size_t>(slots_.size() * 2, 64));
    for (std::size_t i = 0; i < count_; ++i) larger[i] = std::move((*this)[i]);
    slots_.swap(larger);
    head_ = 0;
  }
  ++count_;
  return (*this)[count_ - 1];
}

void PageReaders::Ring::pop_front() {
  front() = Entry();
  head_ = (head_ + 1) & (slots_.size() - 1);
  --count_;
}

PageReaders::Entry PageReaders::PopFront() {
  Entry entry = std::move(entries_.front());
  entries_.pop_front();
  if (folder_ahead_ == first_) folder_ahead_.reset();
  if (!entry.folder && entry.done) {
    bytes_ahead_ -= entry.reserved;
    if (entry.claimed_by_reader) --pages_ahead_;
  }
  ++first_;
  next_claim_ = std::max(next_claim_, first_);
  return entry;
}

PageReaders::Entry PageReaders::TakeAt(std::unique_lock<std::mutex>& lock, std::uint64_t index) {
  // What is passed over was not wanted after all; an entry a reader is on is waited for, as
  // the reader works on it in place.
  while (first_ <= index) {
    Entry& front = entries_.front();
    if (!front.claimed && (limits_.walk_takes_unbegun || first_ < index)) {
      // No reader has got to it: the walk's own read (or listing) is as quick as a reader's.
      front.claimed = true;
      front.done = true;
    }
    if (first_ < index) front.passed = true;
    if (!front.done) {
      walk_waits_ = true;
      if (readers_waiting_ > 0) work_.notify_all();
      ready_.wait(lock, [this] { return entries_.front().done; });
      walk_waits_ = false;
    }
    Entry entry = PopFront();
    if (first_ > index) {
      WakeForRoom();
      return entry;
    }
    if (!entry.folder) KeepSpare(std::move(entry.page.bytes));
  }
  return {};
}

void PageReaders::WakeForRoom() {
  // The readers that stopped for room go on once half of it is free again: waking them for
  // each page taken would cost more than the reads.
  if (given_up_ || readers_waiting_ == 0 || pages_ahead_ > limits_.pages / 2 ||
      bytes_ahead_ > limits_.bytes / 2) {
    return;
  }
  while (next_claim_ < first_ + entries_.size() && At(next_claim_).claimed) ++next_claim_;
  if (next_claim_ < first_ + entries_.size() || waiting_for_room_ > 0) work_.notify_all();
}

bool PageReaders::Claimable() {
  if (given_up_) return false;
  if (folder_ahead_) return true;
  // The listing ahead, claimed out of turn, is passed over here.
  while (next_claim_ < first_ + entries_.size() && At(next_claim_).claimed) ++next_claim_;
  if (next_claim_ >= first_ + entries_.size()) return false;
  return pages_ahead_ < limits_.pages && bytes_ahead_ < limits_.bytes;
}

bool PageReaders::Fits(std::uint64_t index, std::size_t size) const {
  if (index == first_ && walk_waits_) return true;
  return bytes_ahead_ + size <= limits_.bytes;
}

void PageReaders::Run() {
  std::unique_lock<std::mutex> lock(mu_, std::defer_lock);
  LockSoon(lock);
  while (true) {
    ++readers_waiting_;
    work_.wait(lock, [this] { return stop_ || Claimable(); });
    --readers_waiting_;
    if (stop_) return;
    // The folder listed ahead comes first: the walk reaches it once it is done with the pages
    // before it, which are read already or on their way.
    if (folder_ahead_) {
      const std::uint64_t index = *folder_ahead_;
      folder_ahead_.reset();
      At(index).claimed = true;
      ListFolderAt(lock, index);
      continue;
    }
    // The next page, with a buffer given back if there is one.
    const std::uint64_t index = next_claim_++;
    Entry& entry = At(index);
    entry.claimed = true;
    entry.claimed_by_reader = true;
    ++pages_ahead_;
    Claimed claimed{index, entry.path, {}};
    if (!spare_.empty()) {
      claimed.bytes = std::move(spare_.back());
      spare_.pop_back();
      spare_bytes_ -= claimed.bytes.capacity();
    }
    ReadPageAt(lock, claimed);
  }
}

void PageReaders::ReadPageAt(std::unique_lock<std::mutex>& lock, Claimed& claimed) {
  // The entry stays where it is until this reader is done with it: the walk waits for it.
  const std::uint64_t index = claimed.index;
  const std::string path(claimed.path);
  PageAhead page;
  page.bytes = std::move(claimed.bytes);
  lock.unlock();
  Descriptor fd;
  struct stat st {};
  // Only a file whose last change lies back far enough is read: a change after this moment
  // must show in its status, and the walk's own read sees that. One changed just now is left
  // to the walk's own read without being opened here at all.
  const std::optional<FileSignature> before = SignatureOf(path);
  bool readable = before && settled_(*before) && OpenForReading(path, fd, st).empty() &&
                  settled_(SignatureOfStat(st));
  const std::size_t size = readable ? static_cast<std::size_t>(st.st_size) : 0;
  // A page of the usual size is read at once: the few that readers hold while they read them
  // stay within the limit's slack. A larger one waits for room.
  if (readable && size > kSpareSize) {
    LockSoon(lock);
    if (!Fits(index, size)) {
      ++readers_waiting_;
      ++waiting_for_room_;
      work_.wait(lock, [&] { return stop_ || At(index).passed || Fits(index, size); });
      --waiting_for_room_;
      --readers_waiting_;
    }
    readable = !stop_ && !At(index).passed;
    if (readable) bytes_ahead_ += size;
    lock.unlock();
  }
  if (readable) {
    try {
      // Room for a page of the usual size, so that the buffer serves again.
      if (page.bytes.capacity() <= size && size < kLargestSpare) {
        std::string().swap(page.bytes);
        page.bytes.reserve(std::max(size + 1, kSpareSize));
      }
      page.usable = ReadOpenFile(fd.Get(), st, page.bytes).empty();
      page.seen = st;
    } catch (const std::bad_alloc&) {
      // Left to the walk's own read, which names the page.
      page = PageAhead();
    }
    fd = Descriptor();
    // The job's look through the page, here rather than on the walk's thread: a page found
    // clear costs the walk only the check that it is still the page read.
    if (page.usable && survey_) {
      try {
        page.clear = survey_(page.bytes, page.notes);
        page.surveyed = true;
      } catch (const std::bad_alloc&) {
        // The job looks through it itself.
        page.clear = false;
        page.notes = std::string();
      }
    }
  }
  LockSoon(lock);
  // What a page ahead holds is its buffer, which may be one given back and larger than the
  // page; a page larger than the usual was counted by its size before it was read.
  const std::size_t held = readable ? std::max(page.bytes.capacity(), size) : 0;
  bytes_ahead_ += held - (readable && size > kSpareSize ? size : 0);
  // Pages changed just now, by an earlier job of the command say, come one after another: the
  // walk then reads them itself, sooner than it could take them from a reader, until it
  // lists a folder that is settled (FolderSettled).
  unusable_in_a_row_ = page.usable ? 0 : unusable_in_a_row_ + 1;
  if (unusable_in_a_row_ >= kUnusableToGiveUp) given_up_ = true;
  Entry& entry = At(index);
  entry.page = std::move(page);
  entry.reserved = held;
  entry.done = true;
  if (index == first_ && walk_waits_) ready_.notify_all();
}

void PageReaders::ListFolderAt(std::unique_lock<std::mutex>& lock, std::uint64_t index) {
  // The entry stays where it is until this reader is done with it: the walk waits for it.
  const std::string folder(At(index).path);
  lock.unlock();
  std::unique_ptr<FolderListing> listing;
  PathBlock pages;
  try {
    // A folder changed just now is left to the walk, as a page is: a listing made in the same
    // tick as its last change might miss a change made right after it, which its signature
    // would not show.
    const std::optional<FileSignature> before = SignatureOf(folder);
    if (before && settled_(*before)) {
      listing = std::make_unique<FolderListing>(ListFolder(folder, mode_));
    }
    if (listing && (!listing->error.empty() || !settled_(listing->signature))) listing.reset();
    if (listing) {
      const std::size_t count = std::min(pages_of_(*listing), listing->files.size());
      pages = JoinPaths(folder, listing->files, count, reads_);
    }
  } catch (const std::bad_alloc&) {
    // Left to the walk, which lists the folder itself.
    listing.reset();
    pages = PathBlock();
  }
  LockSoon(lock);
  if (stop_) return;
  if (At(index).passed) listing.reset();
  const bool asked = listing && !pages.ends.empty();
  // Nothing is asked for after a listing ahead until it is taken: its pages come next.
  if (asked) AppendPages(pages);
  Entry& entry = At(index);
  entry.listing = std::move(listing);
  entry.done = true;
  if (index == first_ && walk_waits_) ready_.notify_all();
  if (readers_waiting_ > 0 && asked) work_.notify_all();
}

}  // namespace ts2
