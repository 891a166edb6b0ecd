#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <utility>

namespace ts2 {

// A page read before its turn (platform/page_readers): its bytes and the status its file had
// when the read began. usable is true only for a whole read of a file whose change time lay
// far enough back then (SignatureSettled) that any later change of it shows in its status.
struct PageAhead {
  std::string path;
  std::string bytes;
  struct stat seen {};
  bool usable = false;
  // The readers' survey of these very bytes (PageReaders::Survey) found nothing in them that
  // the job looks for.
  bool clear = false;
  // The survey ran over these bytes, and notes holds what it noted of them for the job.
  bool surveyed = false;
  std::string notes;
};

// The one page read ahead for the read at hand, handed from the walk to the command's store.
// The store gives what it keeps itself (a page it queued, held or is writing) from its own
// memory, and reads the rest from disk through ReadOpenFile, which takes the bytes offered
// here instead of reading them when the file open is the very file read ahead and unchanged
// since; or, before it opens the page, asks StatOffered. Either way a page read ahead is used
// only where the store says it stands as on disk.
class ReadAhead {
 public:
  // Offers page for the read at hand, in place of any page offered before.
  void Offer(PageAhead page) {
    offered_ = std::move(page);
    taken_clear_ = false;
    taken_surveyed_ = false;
    noted_ = false;
  }
  // The status of the page offered that the walk has just taken at its turn, right before the
  // routine reads it (a regular file under that name: what a stat of it gives too). The one
  // StatOffered that follows takes it instead of asking the file system a second time: the
  // routines read their page before they write anything, and so it still holds.
  void NoteStatus(const std::string& path, const struct stat& st);
  // Takes back what is offered: the bytes not taken, or the buffer they were swapped for.
  PageAhead Withdraw();
  // When a page read whole is offered for path, puts the status path has now into st and
  // returns true: a store that keeps nothing of its own for that file takes the page with
  // TakeFor, without opening it again.
  bool StatOffered(const std::string& path, struct stat& st);
  // When the page offered is the file whose status st is, as it was read ahead (the same
  // file, size, modification and change times), swaps its bytes into out and returns true.
  // A page is taken once.
  bool TakeFor(const struct stat& st, std::string& out);
  // True when the last TakeFor took the page offered and the readers had found it clear. A
  // read whose store says its text is the page as on disk (PageRead::disk) then gave these
  // very bytes, which a job that surveyed them need not look through again.
  bool TakenClear() const { return taken_clear_; }
  // True when the last TakeFor took the page offered and the readers had surveyed it; the
  // survey's notes of these very bytes are then TakenNotes, under the same condition as
  // TakenClear.
  bool TakenSurveyed() const { return taken_surveyed_; }
  std::string_view TakenNotes() const { return taken_notes_; }

 private:
  PageAhead offered_;
  bool taken_clear_ = false;
  bool taken_surveyed_ = false;
  std::string taken_notes_;
  bool noted_ = false;  // noted_status_ is the offered page's, taken at its turn
  struct stat noted_status_ {};
};

}  // namespace ts2
