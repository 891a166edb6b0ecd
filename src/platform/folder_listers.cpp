#include "platform/folder_listers.h"

#include <cstdint>
#include <new>
#include <utility>

namespace ts2 {
namespace {

// The place of a parent's subfolder number i: four bytes, the highest first, so that places
// compare as the walk's order of their folders.
std::string Place(const std::string& parent, std::size_t i) {
  std::string place = parent;
  for (int shift = 24; shift >= 0; shift -= 8) {
    place += static_cast<char>((static_cast<std::uint32_t>(i) >> shift) & 0xFFu);
  }
  return place;
}

std::size_t NamesIn(const FolderListing& listing) {
  return listing.files.size() + listing.subfolders.size();
}

}  // namespace

FolderListers::FolderListers(int threads, ListMode mode, Settled settled, std::size_t listings,
                             std::size_t names, bool walk_takes_unbegun)
    : mode_(mode),
      settled_(std::move(settled)),
      most_listings_(listings),
      most_names_(names),
      walk_takes_unbegun_(walk_takes_unbegun) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
}

FolderListers::~FolderListers() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void FolderListers::Listed(const std::string& folder, const FolderListing& listing) {
  if (threads_.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    Ask(folder == taken_folder_ ? taken_place_ : std::string(), folder, listing.subfolders);
    if (listers_waiting_ == 0) return;
  }
  work_.notify_all();
}

void FolderListers::Ask(const std::string& place, const std::string& folder,
                        const std::vector<std::string>& subfolders) {
  for (std::size_t i = 0; i < subfolders.size(); ++i) {
    std::string path = JoinPath(folder, subfolders[i]);
    const auto [slot, added] = slots_.try_emplace(path);
    if (!added) continue;  // asked for already, by a listing the walk then made again
    slot->second.place = Place(place, i);
    pending_.emplace(slot->second.place, std::move(path));
  }
}

bool FolderListers::Claimable() const {
  if (pending_.empty()) return false;
  // One listing is made whatever its size: the walk may be waiting for it.
  return held_ == 0 || (held_ < most_listings_ && held_names_ < most_names_);
}

std::optional<FolderListing> FolderListers::Take(const std::string& folder) {
  std::unique_lock<std::mutex> lock(mu_);
  const auto found = slots_.find(folder);
  if (found == slots_.end()) return std::nullopt;
  Slot& slot = found->second;
  taken_folder_ = folder;
  taken_place_ = slot.place;
  if (!slot.claimed && walk_takes_unbegun_) {
    // No lister has got to it: the walk's own listing is as quick as a lister's.
    pending_.erase(slot.place);
    slots_.erase(found);
    return std::nullopt;
  }
  if (!slot.done) {
    walk_waits_ = true;
    ready_.wait(lock, [&slot] { return slot.done; });
    walk_waits_ = false;
  }
  std::optional<FolderListing> listing = std::move(slot.listing);
  slots_.erase(folder);
  // The listers that stopped for room go on once there is some.
  const bool full = !Claimable() && !pending_.empty();
  --held_;
  if (listing) held_names_ -= NamesIn(*listing);
  const bool wake = full && listers_waiting_ > 0 && Claimable();
  lock.unlock();
  if (wake) work_.notify_all();
  return listing;
}

void FolderListers::Run() {
  std::unique_lock<std::mutex> lock(mu_);
  while (true) {
    ++listers_waiting_;
    work_.wait(lock, [this] { return stop_ || Claimable(); });
    --listers_waiting_;
    if (stop_) return;
    const std::string folder = std::move(pending_.begin()->second);
    pending_.erase(pending_.begin());
    // Only the walk's Take removes a slot, and it waits for one that is claimed.
    Slot& slot = slots_.find(folder)->second;
    slot.claimed = true;
    ++held_;
    lock.unlock();
    std::optional<FolderListing> listing;
    try {
      // A folder changed just now is left to the walk: a listing made in the same tick as its
      // last change might miss a change made right after it, which its signature would not
      // show.
      const std::optional<FileSignature> before = SignatureOf(folder);
      if (before && settled_(*before)) listing = ListFolder(folder, mode_);
      if (listing && (!listing->error.empty() || !settled_(listing->signature))) listing.reset();
    } catch (const std::bad_alloc&) {
      listing.reset();  // left to the walk, which lists the folder itself
    }
    lock.lock();
    if (stop_) return;
    if (listing) {
      held_names_ += NamesIn(*listing);
      try {
        Ask(slot.place, folder, listing->subfolders);
      } catch (const std::bad_alloc&) {
        // Its subfolders are then listed by the walk.
      }
    }
    const bool more = listing && !listing->subfolders.empty() && listers_waiting_ > 0;
    slot.listing = std::move(listing);
    slot.done = true;
    if (walk_waits_) ready_.notify_all();
    if (more) work_.notify_all();
  }
}

}  // namespace ts2
