#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"

// A few threads that list the folders of a walk that reads no pages (the counting pass) ahead
// of it: each listing made names the subfolders to list next, and of the folders named the one
// the walk comes to first is listed first. The walk takes each listing at
// its folder's turn and uses it only while the folder keeps the signature it was listed with;
// what the listers make is only ever a folder's names.
namespace ts2 {

class FolderListers {
 public:
  // Whether a folder so signed is as old as a change of it must show (LongSettled).
  using Settled = std::function<bool(const FileSignature&)>;

  // Starts threads listers (none: nothing is listed ahead, and Take gives nothing) for a walk
  // that lists folders as mode says, holding at most listings listings ahead and, beyond the
  // first, at most names names in them. Only folders that settled accepts are listed. A
  // folder no lister has begun by its turn is left to the walk, unless walk_takes_unbegun is
  // false: Take then waits for it.
  FolderListers(int threads, ListMode mode, Settled settled, std::size_t listings = 64,
                std::size_t names = std::size_t{1} << 16, bool walk_takes_unbegun = true);
  FolderListers(const FolderListers&) = delete;
  FolderListers& operator=(const FolderListers&) = delete;
  // Stops the listers; whatever is listed and not taken is dropped.
  ~FolderListers();

  // The walk listed folder itself (the top folder, or one Take gave nothing for just before):
  // its subfolders are listed ahead.
  void Listed(const std::string& folder, const FolderListing& listing);
  // Returns the listing of folder made ahead, waiting for a lister that is on it; its signature
  // is the folder's as it was listed. Nothing when folder's listing was not asked for, or no
  // lister had begun it (the walk lists it itself), or it failed, or the folder was not settled.
  std::optional<FolderListing> Take(const std::string& folder);

 private:
  struct Slot {
    std::string place;  // where the walk comes to it (Place)
    bool claimed = false;
    bool done = false;
    std::optional<FolderListing> listing;
  };

  void Run();
  // With mu_ held: asks for the subfolders of folder, which the walk comes to at place.
  void Ask(const std::string& place, const std::string& folder,
           const std::vector<std::string>& subfolders);
  // With mu_ held: true when a lister may claim the first folder of pending_.
  bool Claimable() const;

  const ListMode mode_;
  const Settled settled_;
  const std::size_t most_listings_;
  const std::size_t most_names_;
  const bool walk_takes_unbegun_;
  std::mutex mu_;
  std::condition_variable work_;   // for the listers: something to claim, room, or stop
  std::condition_variable ready_;  // for the walk: a listing done
  // The folders asked for and not claimed, by their place: the walk's order is the order of
  // places, each the place of its folder's parent followed by the folder's own number.
  std::map<std::string, std::string> pending_;
  std::unordered_map<std::string, Slot> slots_;  // every folder asked for and not taken
  // The folder the walk took last and its place, for the subfolders of its own listing.
  std::string taken_folder_;
  std::string taken_place_;
  std::size_t held_ = 0;        // listings claimed or made, and not taken
  std::size_t held_names_ = 0;  // the names in the listings made and not taken
  bool walk_waits_ = false;
  int listers_waiting_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace ts2
