#include "platform/page_batches.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/descriptor.h"
#include "platform/error_text.h"
#include "platform/replace_file.h"
#include "platform/two_part_text.h"

namespace ts2 {

// One thread that makes each sealed batch durable and then writes its pages, while the command
// queues the next batch: the sync takes as long as the disk needs for the records, and the
// writes are a good part of what a page job costs. It reads the sealed batch and the batches'
// settings, and changes nothing of them but through its own results, which the command takes
// when it waits for the batch.
struct PageBatches::BackgroundWriter {
  explicit BackgroundWriter(const PageBatches& batches)
      : thread([this, &batches] { Run(batches); }) {}
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;
  ~BackgroundWriter() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_one();
    thread.join();
  }

  void Start() {
    {
      std::lock_guard lock(mutex);
      requested = true;
    }
    wake.notify_one();
  }

  // Waits until the batch started last is written, and returns what came of it.
  WriteResults Wait() {
    std::unique_lock lock(mutex);
    done.wait(lock, [this] { return !requested; });
    return std::move(results);
  }

  void Run(const PageBatches& batches) {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return requested || stopping; });
      if (!requested) return;
      lock.unlock();
      WriteResults written;
      batches.WriteBatch(batches.sealed_, written);
      lock.lock();
      results = std::move(written);
      requested = false;
      done.notify_all();
    }
  }

  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable done;
  bool requested = false;
  bool stopping = false;
  WriteResults results;
  std::thread thread;  // last: it starts once everything it uses is made
};

PageBatches::PageBatches(const JournalFile& journal, const SiteTop& top)
    : journal_(journal), top_(top) {}

PageBatches::~PageBatches() = default;

const QueuedPage* PageBatches::Find(const FileId& id) const {
  if (const QueuedPage* queued = Queued(id)) return queued;
  auto sealed = sealed_.find(id);
  return sealed == sealed_.end() ? nullptr : &sealed->second;
}

const QueuedPage* PageBatches::Queued(const FileId& id) const {
  auto found = pending_.find(id);
  return found == pending_.end() ? nullptr : &found->second;
}

WriteResults PageBatches::Queue(const FileId& id, const std::string& path,
                                const std::string& temporary, const FileSignature& expected,
                                std::size_t keep, const PageBefore& before,
                                bool disk_as_before, std::string content,
                                const timespec& when) {
  auto [place, added] = pending_.try_emplace(id);
  QueuedPage& page = place->second;
  if (added) {
    page.path = path;
    page.through_temporary = !temporary.empty();
    page.temporary = temporary;
    page.expected = expected;
    page.disk_as_before = disk_as_before;
  } else {
    pending_bytes_ -= static_cast<std::int64_t>(page.content.size());
  }
  page.keep = keep;
  page.before = before;
  page.content = std::move(content);
  page.mtime_sec = when.tv_sec;
  page.mtime_nsec = when.tv_nsec;
  pending_bytes_ += static_cast<std::int64_t>(page.content.size());
  if (pending_.size() >= kBatchPages || pending_bytes_ >= kBatchBytes) return Seal();
  return {};
}

WriteResults PageBatches::Seal() {
  WriteResults results = WaitForSealed();
  if (pending_.empty()) return results;
  sealed_.swap(pending_);
  pending_bytes_ = 0;
  if (background_ == nullptr) background_ = std::make_unique<BackgroundWriter>(*this);
  background_->Start();
  return results;
}

WriteResults PageBatches::WaitForSealed() {
  if (sealed_.empty()) return {};
  WriteResults results = background_->Wait();
  sealed_.clear();
  return results;
}

WriteResults PageBatches::WriteNow(const QueuedPage& page, std::string_view head,
                                   std::string_view tail) const {
  WriteResults results;
  WritePage(page, head, tail, results);
  return results;
}

WriteResults PageBatches::RememberWrittenPages() {
  if (remember_written_) return {};
  // The batch being written in the background is not asked to remember its pages halfway.
  WriteResults results = WaitForSealed();
  remember_written_ = true;
  return results;
}

WriteResults PageBatches::Stop() {
  WriteResults results = WaitForSealed();
  background_.reset();
  return results;
}

void PageBatches::WriteBatch(const std::map<FileId, QueuedPage>& batch,
                             WriteResults& results) const {
  std::string error = journal_.Sync();
  for (const auto& [id, page] : batch) {
    if (error.empty()) {
      WritePage(page, page.content, {}, results);
    } else {
      results.problems.push_back({page.path, error + "; not rewritten"});
    }
  }
}

void PageBatches::WriteThroughTemporary(const QueuedPage& page, std::string_view head,
                                        std::string_view tail, WriteResults& results) const {
  const timespec times[2] = {
      {0, UTIME_NOW}, {static_cast<time_t>(page.mtime_sec), static_cast<long>(page.mtime_nsec)}};
  std::string joined;
  std::string_view whole = head;
  if (!tail.empty()) {
    joined.append(head).append(tail);
    whole = joined;
  }
  // In the page's folder as reached beneath the top folder, and only over the very page
  // journaled: a folder swapped for a link, or a page another program changed, is left alone.
  std::string name;
  const Descriptor folder = top_.OpenFolderOf(page.path, name);
  struct stat old {};
  std::string error;
  if (!folder.IsOpen()) {
    error = LeavesTheFolder(errno) ? OutsideText("not rewritten")
                                   : "cannot reach the folder: " + ErrorText(errno);
  } else if (fstatat(folder.Get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
    error = "cannot write: " + ErrorText(errno);
  } else if (SignatureOfStat(old) != page.expected) {
    error = std::string(kChangedByAnotherProgram);
  } else {
    const std::size_t slash = page.temporary.rfind('/');
    error = ReplaceInFolder(folder.Get(), name, old, whole, {},
                            slash == std::string::npos ? page.temporary
                                                       : page.temporary.substr(slash + 1));
  }
  if (error.empty() && utimensat(folder.Get(), name.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    error = "cannot set the modification time: " + ErrorText(errno);
  }
  if (!error.empty()) {
    results.problems.push_back({page.path, error});
  } else if (remember_written_) {
    if (std::optional<FileSignature> signature = SignatureOf(page.path)) {
      results.written.emplace_back(page.path, *signature);
    }
  }
}

void PageBatches::WritePage(const QueuedPage& page, std::string_view head, std::string_view tail,
                            WriteResults& results) const {
  if (page.through_temporary) {
    WriteThroughTemporary(page, head, tail, results);
    return;
  }
  const timespec times[2] = {
      {0, UTIME_NOW}, {static_cast<time_t>(page.mtime_sec), static_cast<long>(page.mtime_nsec)}};
  Descriptor fd(open(page.path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.IsOpen()) {
    results.problems.push_back({page.path, "cannot write: " + ErrorText(errno)});
    return;
  }
  // Another program that changed the page since the job read it keeps its change: the
  // descriptor written through is compared, so that neither a new file under the name nor new
  // bytes in it are overwritten.
  struct stat now {};
  if (fstat(fd.Get(), &now) != 0) {
    results.problems.push_back({page.path, "cannot write: " + ErrorText(errno)});
    return;
  }
  if (SignatureOfStat(now) != page.expected) {
    results.problems.push_back({page.path, std::string(kChangedByAnotherProgram)});
    return;
  }
  const auto [written, written_end] = PartsFrom(head, tail, page.keep);
  std::string error =
      WritePartsAt(fd.Get(), {written, written_end}, static_cast<off_t>(page.keep));
  // Cutting a page to the length it already has still costs the file system a truncation.
  const auto new_size = static_cast<off_t>(head.size() + tail.size());
  struct stat st {};
  if (error.empty() && (fstat(fd.Get(), &st) != 0 || st.st_size != new_size) &&
      ftruncate(fd.Get(), new_size) != 0) {
    error = ErrorText(errno);
  }
  if (error.empty()) {
    if (futimens(fd.Get(), times) != 0) {
      results.problems.push_back(
          {page.path, "cannot set the modification time: " + ErrorText(errno)});
    } else if (remember_written_ && fstat(fd.Get(), &st) == 0) {
      results.written.emplace_back(page.path, SignatureOfStat(st));
    }
    // The disk starts on the page's new blocks now, while the command goes on, instead of on
    // all of them at the one sync at its end; that sync still makes them durable.
    (void)sync_file_range(fd.Get(), static_cast<off_t>(page.keep), 0, SYNC_FILE_RANGE_WRITE);
    return;
  }
  // A write cut short gives the page back its time and mode too (a write clears set-id bits),
  // or later date stamps would show the time of a change that never was.
  std::string restore = RestoreCutShort(fd.Get(), page, head, tail);
  if (restore.empty() && fchmod(fd.Get(), static_cast<mode_t>(page.before.mode & 07777)) != 0) {
    restore = "cannot give back its mode: " + ErrorText(errno);
  }
  const timespec time_before[2] = {
      {0, UTIME_OMIT},
      {static_cast<time_t>(page.before.mtime_sec), static_cast<long>(page.before.mtime_nsec)}};
  if (restore.empty() && futimens(fd.Get(), time_before) != 0) {
    restore = "cannot give back its time: " + ErrorText(errno);
  }
  const std::string_view restored = page.disk_as_before
                                        ? "; the page was restored"
                                        : "; the page was given back as it was before the command";
  results.problems.push_back({page.path, "cannot write: " + error +
                                             (restore.empty()
                                                  ? std::string(restored)
                                                  : "; the page could not be restored (" +
                                                        restore + "); its original is in " +
                                                        journal_.Path())});
}

std::string PageBatches::RestoreCutShort(int fd, const QueuedPage& page, std::string_view head,
                                         std::string_view tail) const {
  std::string original(head);
  original.append(tail);
  std::string restore = TakeBackToBefore(journal_.Fd(), page.before, original);
  // The bytes the write kept were never written; an earlier write of the command may have
  // changed kept bytes before them.
  std::size_t from = std::min(page.keep, original.size());
  if (!page.disk_as_before) {
    if (const std::optional<std::int64_t> first = page.before.kept.FirstAt()) {
      from = std::min(from, static_cast<std::size_t>(*first));
    }
  }
  if (restore.empty()) {
    restore = WriteAllAt(fd, std::string_view(original).substr(from), static_cast<off_t>(from));
  }
  if (restore.empty() && ftruncate(fd, static_cast<off_t>(original.size())) != 0) {
    restore = ErrorText(errno);
  }
  return restore;
}

}  // namespace ts2
