#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "platform/read_ahead.h"

// A few threads that read a walk's pages, and list its next folder, ahead of the walk, in the
// walk's own order. The walk's thread takes each page and listing in that order, so that
// everything it does with them happens as if it had read them itself; what the readers made
// is only ever a page's bytes and a folder's names, checked against the disk at their turn.
namespace ts2 {

// The reader threads a walk gets: TESSARINE2_READERS when it is set to a number (0: none,
// each page is read at its turn), else one for each core this process may run on beside the
// walk's own, at most 4, and none on fewer than three cores or under an address-space limit.
int ReaderCount();

// True for a file or folder that is settled (SignatureSettled) and whose last change lies a
// second back or more: one changed just now may be in the middle of an edit by another
// program, and is left to the walk's own read at its turn.
bool LongSettled(const FileSignature& signature);

class PageReaders {
 public:
  // How far the readers may get ahead of the page at hand: they stop while the pages read and
  // not yet taken hold more than bytes, or number pages. A page larger than bytes is read only
  // once the walk waits for it.
  struct Limits {
    std::size_t bytes = std::size_t{8} << 20;
    std::size_t pages = 256;
    // A page or listing that no reader has begun by its turn is left to the walk, which
    // would otherwise wait for a reader to start on it; false waits.
    bool walk_takes_unbegun = true;
  };
  // How many of a listing's files are pages to read ahead: the first ones.
  using PagesOf = std::function<std::size_t(const FolderListing&)>;
  // Whether a file or folder so signed is as old as a change of it must show (SignatureSettled).
  using Settled = std::function<bool(const FileSignature&)>;
  // Looks through a page's bytes read whole, on a reader's thread, for the job that takes
  // them: true when they hold nothing that job acts on (PageAhead::clear); what it puts in
  // notes (empty at first) goes to the job with the bytes (PageAhead::notes). It must touch
  // nothing that the walk's thread changes.
  using Survey = std::function<bool(std::string_view bytes, std::string& notes)>;
  // Whether the file of that name, among those to read, is read ahead at all: a walk whose
  // routine reads some of the files it is handed reads ahead only those.
  using ReadsName = std::function<bool(std::string_view name)>;

  // Starts threads readers (none: nothing is read or listed ahead, and Take and TakeListing
  // give nothing) for a walk that lists folders as mode says. Only what settled accepts is
  // read or listed ahead. Each page read whole is surveyed, when a survey is given. Of the
  // files to read only those that reads accepts are read (every one when it is empty).
  PageReaders(int threads, ListMode mode, PagesOf pages_of, Limits limits,
              Settled settled = LongSettled, Survey survey = {}, ReadsName reads = {});
  PageReaders(const PageReaders&) = delete;
  PageReaders& operator=(const PageReaders&) = delete;
  // Stops the readers; whatever is read and not taken is dropped.
  ~PageReaders();

  // Reads names[0, end) of folder ahead (those that reads accepts), after everything asked
  // for so far.
  void Add(const std::string& folder, const std::vector<std::string>& names, std::size_t end);
  // The walk listed a folder itself whose last change lies long enough back (LongSettled):
  // readers that stopped after many pages changed just now go on, for such a folder's pages
  // are most likely settled too. A site copied a moment ago has its newest pages together.
  void FolderSettled();
  // Lists folder ahead, after everything asked for so far, and then reads the first files
  // that pages_of counts of it, in its listing's order.
  void ListAhead(const std::string& folder);

  // Returns the page at path read ahead when it is asked for in order: the pages and listings
  // asked for before it and not taken are passed over. Waits until it is read, unless no reader
  // has begun it yet: it is then left to the walk's own read. Nothing when path was not asked
  // for (or was passed over already). What is returned is usable only when read whole; a
  // failed read is left to the walk's own read, which reports it.
  // done_with is what the page before came in, to read later pages into.
  std::optional<PageAhead> Take(const std::string& path, PageAhead done_with = {});
  // Returns the listing of folder made ahead, as Take does a page; its signature is the
  // folder's as it was listed. The files it counts as pages were asked for right after it.
  // Nothing when folder's listing was not asked for, or no reader had begun it, or it was not
  // settled then (a change made in the same tick of the clock might not show).
  std::optional<FolderListing> TakeListing(const std::string& folder);

 private:
  struct Entry {
    bool folder = false;
    // The path is in a block shared by the pages of one listing, made once for them all: the
    // walk's thread frees what a reader's thread made once a folder, not once a page.
    std::shared_ptr<const std::string> paths;
    std::string_view path;
    bool claimed = false;  // by a reader, or by the walk, which reads it itself
    bool claimed_by_reader = false;  // counted in pages_ahead_
    bool passed = false;   // passed over by the walk: not to be read
    bool done = false;
    std::size_t reserved = 0;  // the bytes counted ahead for it, once done
    PageAhead page;
    // Only a folder's entry holds one: a page's entry stays small, a ring slot each.
    std::unique_ptr<FolderListing> listing;
  };

  // The paths of the first end names of folder that reads accepts, one after another in one
  // block, each ending at its offset in ends.
  struct PathBlock {
    std::shared_ptr<const std::string> block;
    std::vector<std::size_t> ends;
  };
  static PathBlock JoinPaths(const std::string& folder, const std::vector<std::string>& names,
                             std::size_t end, const ReadsName& reads);
  // With mu_ held: asks for the pages of paths, after everything asked for so far.
  void AppendPages(const PathBlock& paths);
  void Run();
  // With mu_ held: true when a reader may claim an entry: the listing ahead, or the next page
  // while there is room.
  bool Claimable();
  // With mu_ held: keeps bytes for a later page's read.
  void KeepSpare(std::string bytes);
  // With mu_ held: wakes the readers when room enough is free for them to go on.
  void WakeForRoom();
  // With mu_ held: true when a page of size bytes, entry index, may be read now.
  bool Fits(std::uint64_t index, std::size_t size) const;
  Entry& At(std::uint64_t index) { return entries_[static_cast<std::size_t>(index - first_)]; }
  // With mu_ held: the absolute index of the first entry of that kind for path, or nothing.
  std::optional<std::uint64_t> Find(bool folder, const std::string& path) const;
  // With mu_ held: takes the entry at the front away, releasing what it held ahead.
  Entry PopFront();
  // With mu_ held: passes over the entries before index, and waits until index is done.
  Entry TakeAt(std::unique_lock<std::mutex>& lock, std::uint64_t index);
  // A page a reader claimed: its entry, its path there and the buffer it gets.
  struct Claimed {
    std::uint64_t index = 0;
    std::string_view path;
    std::string bytes;
  };
  void ReadPageAt(std::unique_lock<std::mutex>& lock, Claimed& claimed);
  void ListFolderAt(std::unique_lock<std::mutex>& lock, std::uint64_t index);

  const ListMode mode_;
  const PagesOf pages_of_;
  const Limits limits_;
  const Settled settled_;
  const Survey survey_;
  const ReadsName reads_;
  std::mutex mu_;
  std::condition_variable work_;   // for the readers: something to claim, room, or stop
  std::condition_variable ready_;  // for the walk: an entry done
  // The entries asked for and not yet taken, in order: a ring whose slots serve again, so that
  // the walk's thread frees no memory a reader's thread took for an entry (the allocator then
  // takes a lock of that thread's, which a reader holds more often than not).
  class Ring {
   public:
    std::size_t size() const { return count_; }
    Entry& operator[](std::size_t i) { return slots_[(head_ + i) & (slots_.size() - 1)]; }
    const Entry& operator[](std::size_t i) const {
      return slots_[(head_ + i) & (slots_.size() - 1)];
    }
    Entry& front() { return (*this)[0]; }
    // Moves every entry when the ring is full: no reference to one is held across it.
    Entry& emplace_back();
    // The slot is left empty for a later entry.
    void pop_front();

   private:
    std::vector<Entry> slots_;  // a power of two of them, or none
    std::size_t head_ = 0;
    std::size_t count_ = 0;
  };
  Ring entries_;
  std::uint64_t first_ = 0;       // the index of entries_.front()
  std::uint64_t next_claim_ = 0;  // the index of the first page no reader claimed
  std::optional<std::uint64_t> folder_ahead_;  // the listing asked for, until claimed
  std::size_t bytes_ahead_ = 0;
  std::size_t pages_ahead_ = 0;   // claimed and not yet taken
  bool walk_waits_ = false;       // the walk waits for the front entry
  int readers_waiting_ = 0;
  int waiting_for_room_ = 0;  // readers with a page open, waiting for room to read it
  int unusable_in_a_row_ = 0;  // pages read ahead in vain, one after another
  bool given_up_ = false;      // readers claim nothing more: the walk reads for itself
  bool stop_ = false;
  std::vector<std::string> spare_;
  std::size_t spare_bytes_ = 0;  // what the buffers in spare_ hold
  std::vector<std::thread> threads_;
};

}  // namespace ts2
