#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/beneath.h"
#include "platform/file_system.h"
#include "platform/journal_file.h"
#include "platform/page_before.h"
#include "platform/page_store.h"

// The pages that a command's journal holds the originals of but has not written yet, in
// batches: while one batch is queued, the batch before it is made durable and written by a
// thread of its own. One fdatasync covers a whole batch, and the command goes on with the next
// pages while the disk works. Until a page is written, every lookup takes its new text from
// here.
namespace ts2 {

// A batch ends at either bound: one fdatasync covers it, and its texts stay in memory, with
// those of the batch before while that one's sync runs. 2 MB of texts cost no row time against
// 4 MB, and keep 4 MB less of every command that writes pages in memory.
inline constexpr std::size_t kBatchPages = 512;
inline constexpr std::int64_t kBatchBytes = std::int64_t{2} << 20;

// A page's new text, journaled and waiting to be written.
struct QueuedPage {
  std::string path;
  std::string content;
  std::int64_t mtime_sec = 0;  // the time it gets, and that lookups see meanwhile
  std::int64_t mtime_nsec = 0;
  // The page's first bytes that neither the text on disk nor any queued one changes: the
  // write starts after them.
  std::size_t keep = 0;
  // What the journal keeps of the page from before the command: from the new text and these,
  // a write cut short gives the page back its bytes, mode and time from before the command.
  PageBefore before;
  // The page on disk holds its bytes from before the command, which a write cut short so
  // gives back; else it holds those of an earlier write of the command, which are not kept.
  bool disk_as_before = true;
  bool through_temporary = false;  // a page with other hard links keeps them as they were
  std::string temporary;           // then the temporary file's name, journaled before it is made
  // The page as it stood on disk when its change was journaled: a page that differs from it
  // when it is written was changed by another program, and is left as that program made it.
  FileSignature expected;
};

// What writing pages came to, kept apart while they are written in the background.
struct WriteResults {
  std::vector<PageProblem> problems;
  std::vector<std::pair<std::string, FileSignature>> written;  // when remembered
};

class PageBatches {
 public:
  // Batches whose records go to journal, and whose pages written through a temporary file are
  // reached beneath top; both outlive them.
  PageBatches(const JournalFile& journal, const SiteTop& top);
  PageBatches(const PageBatches&) = delete;
  PageBatches& operator=(const PageBatches&) = delete;
  ~PageBatches();

  // Returns the page that is the file id, queued or being written, or nullptr.
  const QueuedPage* Find(const FileId& id) const;
  // Returns the page that is the file id in the batch being queued, or nullptr.
  const QueuedPage* Queued(const FileId& id) const;
  // Returns true if and only if the file id is in the batch being written.
  bool IsSealed(const FileId& id) const { return sealed_.count(id) != 0; }

  // Queues content as the new text of the page at path, the file id, journaled as before
  // says and dated when; a page queued already keeps its path, way of writing and
  // disk_as_before, and gets keep. Seals the batch when that fills it; returns what the batch
  // before it came to then.
  WriteResults Queue(const FileId& id, const std::string& path, const std::string& temporary,
                     const FileSignature& expected, std::size_t keep, const PageBefore& before,
                     bool disk_as_before, std::string content, const timespec& when);

  // Ends the batch being queued: waits until the batch before it is written, then has this
  // one synced and written in the background. Returns what the batch waited for came to.
  WriteResults Seal();
  // Waits until the batch being written is written, and returns what it came to.
  WriteResults WaitForSealed();

  // Writes page's new text, head followed by tail, over it now, after the caller made its
  // record durable; for a page too large to queue.
  WriteResults WriteNow(const QueuedPage& page, std::string_view head, std::string_view tail) const;

  // From now on, keeps the signature each page has right after its write. Waits for the batch
  // being written first, and returns what it came to.
  WriteResults RememberWrittenPages();

  // Stops the background writer, once the batch being written is written; returns what it
  // came to.
  WriteResults Stop();

 private:
  struct BackgroundWriter;

  // Makes the journal durable, then writes every page of batch.
  void WriteBatch(const std::map<FileId, QueuedPage>& batch, WriteResults& results) const;
  // Writes page's new text, head followed by tail, over the page.
  void WritePage(const QueuedPage& page, std::string_view head, std::string_view tail,
                 WriteResults& results) const;
  // Writes the new text over a page with other hard links, through a temporary file.
  void WriteThroughTemporary(const QueuedPage& page, std::string_view head,
                             std::string_view tail, WriteResults& results) const;
  // Gives a page whose write was cut short (a full disk) its bytes from before the command
  // back, rebuilt from its new text and the bytes the journal keeps. Returns an empty text on
  // success, else what failed.
  std::string RestoreCutShort(int fd, const QueuedPage& page, std::string_view head,
                              std::string_view tail) const;

  const JournalFile& journal_;
  const SiteTop& top_;
  std::map<FileId, QueuedPage> pending_;
  std::int64_t pending_bytes_ = 0;
  // The batch before: journaled, being synced and written in the background. Lookups still
  // take its pages from here: until the batch is written, they are not all on disk.
  std::map<FileId, QueuedPage> sealed_;
  std::unique_ptr<BackgroundWriter> background_;
  bool remember_written_ = false;
};

}  // namespace ts2
