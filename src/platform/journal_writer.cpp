#include "platform/journal_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <span>

#include "platform/beneath.h"
#include "platform/content_hash.h"
#include "platform/descriptor.h"
#include "platform/error_text.h"
#include "platform/journal_home.h"
#include "platform/page_names.h"
#include "platform/replace_file.h"
#include "platform/two_part_text.h"
#include "platform/write_checks.h"

namespace ts2 {

std::unique_ptr<JournaledStore> StartJournal(const std::string& site_root,
                                             std::string_view command) {
  return std::make_unique<JournalWriter>(site_root, command);
}

JournalWriter::JournalWriter(const std::string& site_root, std::string_view command)
    : site_root_(RealPath(site_root)), top_(site_root) {
  std::string folder = SiteJournalFolder(site_root_);
  if (!MakeFolders(folder)) {
    error_ = "cannot make the journal folder " + folder + ": " + ErrorText(errno);
    return;
  }
  error_ = file_.Create(folder, site_root_, command);
}

std::string JournalWriter::OutsideRefusal(const std::string& path, const struct stat& st) const {
  Descriptor page = top_.Open(path, O_PATH);
  struct stat beneath {};
  if (!page.IsOpen() || fstat(page.Get(), &beneath) != 0 || beneath.st_dev != st.st_dev ||
      beneath.st_ino != st.st_ino) {
    return OutsideText("not rewritten");
  }
  return {};
}

JournalWriter::~JournalWriter() {
  if (!finished_) Finish();
}

std::string JournalWriter::Refusal(const std::string& path, const struct stat& st,
                                   const PageWriteOptions* options, bool& through_temporary) {
  if (std::string refusal = WriteRefusal(path, st); !refusal.empty()) return refusal;
  // A file with several names is one page: overwritten in place, every name shows the new
  // text. Only a page whose other names all lie outside the site is replaced through a
  // temporary file instead, so that they keep their text, as a copy kept by hard links would;
  // with other names in the site as well, that would part the names of one page.
  through_temporary = false;
  if (st.st_nlink <= 1 || (options != nullptr && options->in_place)) return {};
  const std::int64_t in_site = NamesInTheSite(IdOfStat(st));
  if (in_site >= static_cast<std::int64_t>(st.st_nlink)) return {};
  if (in_site > 1) return "has other names both in the site and outside it; not rewritten";
  through_temporary = true;
  const std::string folder = FolderOfPath(path);
  if (std::string refusal = FolderWriteRefusal(folder); !refusal.empty()) return refusal;
  NoteFolderChange(folder);
  return {};
}

std::string JournalWriter::FindOriginal(const std::string& path, const struct stat& st,
                                        const TextAsRead* as_read, Original& original) {
  const FileId id = IdOfStat(st);
  // A page held back is journaled from its bytes on disk; lookups saw it dated when held.
  if (std::optional<HeldPage> held = held_.Take(id)) {
    original.held_time.emplace(held->mtime_sec, held->mtime_nsec);
    if (const std::string* bytes = held_.OriginalOf(path, held->disk)) {
      original.text = *bytes;
      return {};
    }
    FileSignature read;
    if (std::string error = ReadWholeFile(path, original.read_back, &read); !error.empty()) {
      return "cannot read before writing: " + error;
    }
    if (read != held->disk) return std::string(kChangedByAnotherProgram);
    original.text = original.read_back;
    return {};
  }
  if (const QueuedPage* queued = batches_.Queued(id)) {
    original.text = queued->content;
    return {};
  }
  if (as_read != nullptr && as_read->read.disk) {
    // The job's new text comes from the bytes it read: a page that another program changed
    // since (or put a new file under its name) keeps that program's change.
    if (*as_read->read.disk != SignatureOfStat(st)) return std::string(kChangedByAnotherProgram);
    if (as_read->text.size() + as_read->ending.size() == static_cast<std::size_t>(st.st_size)) {
      // The page is as the job read it a moment ago, and the job hands its text back: no
      // second read.
      original.text = as_read->text;
      original.end = as_read->ending;
      return {};
    }
  }
  if (std::string error = ReadWholeFile(path, original.read_back); !error.empty()) {
    return "cannot read before writing: " + error;
  }
  original.text = original.read_back;
  return {};
}

std::string JournalWriter::JournalChange(const std::string& path, const struct stat& st,
                                         const Original& original, std::string_view head,
                                         std::string_view tail,
                                         std::pair<std::int64_t, std::int64_t> old_time,
                                         std::size_t& keep, bool& again) {
  ContentHasher new_hash;
  new_hash.Add(head);
  new_hash.Add(tail);
  ContentHasher original_hash;
  original_hash.Add(original.text);
  original_hash.Add(original.end);
  // A page still queued is written from where any of its queued texts first differs.
  keep = SharedStart(original.text, original.end, head, tail) / kJournalBlock * kJournalBlock;
  const FileId id = IdOfStat(st);
  if (const QueuedPage* queued = batches_.Queued(id)) keep = std::min(keep, queued->keep);
  // A page is journaled once a command: a later change keeps only the bytes from before the
  // command that no earlier change altered. A page under another name starts anew.
  auto known = before_.find(id);
  again = known != before_.end() && known->second.path == path;
  if (!again) {
    known = before_.insert_or_assign(id, StartPageBefore(path,
                                                         static_cast<std::int64_t>(original.Size()),
                                                         static_cast<std::int64_t>(st.st_mode),
                                                         old_time.first, old_time.second))
                .first;
  }
  PageBefore& before = known->second;
  std::string error;
  std::vector<KeptRun> runs = ChangedRuns(before, original.text, original.end, head, tail, error);
  if (!error.empty()) return error + "; not rewritten";
  Record record;
  record.kind = again ? RecordKind::kPageAgain : RecordKind::kPageBlocks;
  record.path = path;
  record.original_length = static_cast<std::int64_t>(original.Size());
  record.original_hash = original_hash.Value();
  record.mode = static_cast<std::int64_t>(st.st_mode);
  record.mtime_sec = old_time.first;
  record.mtime_nsec = old_time.second;
  record.new_length = static_cast<std::int64_t>(head.size() + tail.size());
  record.new_hash = new_hash.Value();
  // A change with more runs than a record holds goes on in records of the same fields.
  std::size_t done = 0;
  do {
    const std::size_t count = std::min(runs.size() - done, kMaxRunsPerRecord);
    record.runs.assign(runs.begin() + static_cast<std::ptrdiff_t>(done),
                       runs.begin() + static_cast<std::ptrdiff_t>(done + count));
    const std::string fields = RecordFields(record);
    std::int64_t offset =
        file_.Size() + kRecordFrameSize + static_cast<std::int64_t>(fields.size());
    std::vector<std::string_view> bodies;
    bodies.reserve(2 * count);
    for (const KeptRun& run : record.runs) {
      const auto [a, b] = PartsOf(original.text, original.end, static_cast<std::size_t>(run.at),
                                  static_cast<std::size_t>(run.length));
      bodies.push_back(a);
      bodies.push_back(b);
    }
    if (error = file_.Append(record.kind, fields, bodies); !error.empty()) {
      if (!again && done == 0) {
        before_.erase(known);
      } else {
        // The records written hold these.
        before.kept.Add(std::span(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(done)));
      }
      return error + "; not rewritten";
    }
    for (std::size_t i = done; i < done + count; ++i) {
      runs[i].journal_offset = offset;
      offset += runs[i].length;
    }
    record.kind = RecordKind::kPageAgain;
    done += count;
  } while (done < runs.size());
  before.kept.Add(runs);
  return {};
}

std::string JournalWriter::WriteAtOnce(const std::string& path, const FileSignature& expected,
                                       std::string_view head, std::string_view tail,
                                       std::size_t keep, bool disk_as_before, const timespec& now,
                                       Original& original, std::int64_t before_sec,
                                       PageTimes* times) {
  QueuedPage page;
  page.path = path;
  page.keep = keep;
  page.before = before_.at(expected.id);
  page.disk_as_before = disk_as_before;
  page.expected = expected;
  page.mtime_sec = now.tv_sec;
  page.mtime_nsec = now.tv_nsec;
  // A page of any size: its copy read back is not held while the page is written.
  original.text = original.end = {};
  original.read_back = std::string();
  Flush();
  if (std::string error = file_.Sync(); !error.empty()) return error + "; not rewritten";
  WriteResults results = batches_.WriteNow(page, head, tail);
  if (times != nullptr && results.problems.empty()) {
    *times = {true, before_sec, now.tv_sec, now.tv_nsec};
  }
  TakeResults(std::move(results));
  return {};
}

std::string JournalWriter::ReplacePage(const std::string& path, std::string_view head,
                                       std::string_view tail, const TextAsRead* as_read,
                                       PageTimes* times, const PageWriteOptions* options) {
  if (!error_.empty()) return "not rewritten: " + error_;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    return errno == ENOENT ? "the file no longer exists" : "cannot write: " + ErrorText(errno);
  }
  if (std::string refusal = OutsideRefusal(path, st); !refusal.empty()) return refusal;
  bool through_temporary = false;
  if (std::string refusal = Refusal(path, st, options, through_temporary); !refusal.empty()) {
    return refusal;
  }
  const FileId id = IdOfStat(st);
  if (batches_.IsSealed(id)) {
    // A page of the batch being written changes again: it is taken as that write leaves it.
    TakeResults(batches_.WaitForSealed());
    return ReplacePage(path, head, tail, as_read, times, options);
  }
  Original original;
  if (std::string error = FindOriginal(path, st, as_read, original); !error.empty()) {
    return error;
  }
  const std::size_t new_size = head.size() + tail.size();
  if (new_size == original.Size() && (options == nullptr || !options->even_if_same) &&
      SameParts(original.text, original.end, head, tail)) {
    return {};
  }
  const timespec now = ChangeTime(options);
  const QueuedPage* queued = batches_.Queued(id);
  const std::pair<std::int64_t, std::int64_t> old_time =
      queued != nullptr ? std::pair<std::int64_t, std::int64_t>(queued->mtime_sec,
                                                                queued->mtime_nsec)
                        : std::pair<std::int64_t, std::int64_t>(st.st_mtim.tv_sec,
                                                                st.st_mtim.tv_nsec);
  // A page replaced through a temporary file: the file's name is journaled before it is made,
  // so that a command cut short leaves none that the next start does not remove.
  std::string temporary;
  if (through_temporary && queued == nullptr) {
    temporary = TemporaryNameBeside(path);
    if (std::string error = NoteTemporary(temporary); !error.empty()) {
      return error + "; not rewritten";
    }
  }
  std::size_t keep = 0;
  bool again = false;
  if (std::string error = JournalChange(path, st, original, head, tail, old_time, keep, again);
      !error.empty()) {
    return error;
  }
  NoteFileSystem(st.st_dev, path);
  // Lookups see the page dated now from here on, written or still queued.
  const std::int64_t before_sec = original.held_time ? original.held_time->first : old_time.first;
  if (queued == nullptr && !through_temporary &&
      static_cast<std::int64_t>(new_size) >= kBatchBytes) {
    return WriteAtOnce(path, SignatureOfStat(st), head, tail, keep, !again, now, original,
                       before_sec, times);
  }
  std::string content;
  content.reserve(new_size);
  content.append(head);
  content.append(tail);
  if (times != nullptr) *times = {true, before_sec, now.tv_sec, now.tv_nsec};
  TakeResults(batches_.Queue(id, path, temporary, SignatureOfStat(st), keep, before_.at(id),
                             !again, std::move(content), now));
  return {};
}

std::string JournalWriter::NoteTemporary(const std::string& path) {
  if (!error_.empty()) return error_;
  Record record;
  record.kind = RecordKind::kTemporary;
  record.path = path;
  return file_.Append(RecordKind::kTemporary, RecordFields(record));
}

void JournalWriter::Flush() {
  TakeResults(batches_.Seal());
  TakeResults(batches_.WaitForSealed());
}

void JournalWriter::TakeResults(WriteResults results) {
  for (PageProblem& problem : results.problems) problems_.push_back(std::move(problem));
  for (auto& [path, signature] : results.written) written_[path] = signature;
}

bool JournalWriter::HoldPage(const std::string& path, const FileSignature& disk, std::size_t cut,
                             std::vector<TextEdit> edits, std::string_view tail,
                             PageTimes* times, std::string* refusal) {
  refusal->clear();
  if (!error_.empty()) return false;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  if (std::string why = WriteRefusal(path, st); !why.empty()) {
    *refusal = why;
    return false;
  }
  const FileId id = IdOfStat(st);
  // Only a page as it stands on disk, with no other name and no change queued, is held.
  if (st.st_nlink > 1 || batches_.Find(id) != nullptr || held_.Find(id) != nullptr ||
      disk != SignatureOfStat(st)) {
    return false;
  }
  HeldPage page;
  page.length = static_cast<std::int64_t>(cut + tail.size());
  for (const TextEdit& edit : edits) {
    page.length +=
        static_cast<std::int64_t>(edit.text.size()) - static_cast<std::int64_t>(edit.length);
  }
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  page.path = path;
  page.disk = disk;
  page.cut = cut;
  page.edits = std::move(edits);
  page.tail = std::string(tail);
  page.mtime_sec = now.tv_sec;
  page.mtime_nsec = now.tv_nsec;
  held_.Hold(id, std::move(page));
  if (times != nullptr) *times = {true, st.st_mtim.tv_sec, now.tv_sec, now.tv_nsec};
  return true;
}

void JournalWriter::WriteHeld() {
  while (!held_.empty()) {
    HeldPage page = held_.TakeFirst();
    std::string error;
    std::string text = held_.TextOf(page, error);
    if (error.empty()) {
      PageWriteOptions as_held;
      as_held.mtime_ns = page.mtime_sec * 1'000'000'000 + page.mtime_nsec;
      error = ReplacePage(page.path, text, {}, nullptr, nullptr, &as_held);
    }
    if (!error.empty()) problems_.push_back({page.path, error + "; not rewritten"});
  }
  Flush();
}

bool JournalWriter::RememberWrittenPages() {
  TakeResults(batches_.RememberWrittenPages());
  return true;
}

std::optional<FileSignature> JournalWriter::WrittenSignature(const std::string& path) const {
  auto known = written_.find(path);
  if (known == written_.end()) return std::nullopt;
  return known->second;
}

std::vector<PageProblem> JournalWriter::TakeProblems() {
  std::vector<PageProblem> taken;
  taken.swap(problems_);
  return taken;
}

void JournalWriter::NoteFileSystem(dev_t dev, const std::string& path) {
  if (file_systems_.count(dev) != 0) return;
  // Opened now, while the file is surely there.
  file_systems_.emplace(dev, Descriptor(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC |
                                                             O_NOCTTY | O_NONBLOCK)));
}

std::string JournalWriter::SyncPages() {
  // The list pages lie in the site's top folder.
  struct stat st {};
  if (stat(site_root_.c_str(), &st) == 0) NoteFileSystem(st.st_dev, site_root_);
  // Only for measuring what durability costs: a crash may then lose pages.
  static const bool kNoSync = [] {
    const char* text = std::getenv("TESSARINE2_JOURNAL_NO_SYNC");
    return text != nullptr &&
           (std::string_view(text) == "1" || std::string_view(text) == "pages");
  }();
  // One sync of each file system writes its pages' blocks out together and flushes the disk
  // once; a sync of each page would flush the disk once a page, many times slower.
  std::string error;
  for (const auto& [dev, fd] : file_systems_) {
    if (error.empty() && !kNoSync && (!fd.IsOpen() || syncfs(fd.Get()) != 0)) {
      error = "cannot make the pages durable: " +
              (!fd.IsOpen() ? std::string("no file on their disk could be opened")
                            : ErrorText(errno)) +
              "; the next start checks them against the journal";
    }
  }
  file_systems_.clear();
  return error;
}

std::vector<PageProblem> JournalWriter::Finish() {
  if (finished_) return TakeProblems();
  finished_ = true;
  if (file_.IsOpen()) {
    WriteHeld();
    TakeResults(batches_.Stop());
    if (file_.Records() == 0) {
      file_.Remove();
    } else if (std::string error = SyncPages(); !error.empty()) {
      // Left unended: the next start keeps each page that holds a state the journal knows.
      problems_.push_back({site_root_, error});
      file_.Close();
    } else {
      AppendFolderTimes();
      file_.End();
      kept_ = true;
      if (std::string notice = DropOldEntries(SiteJournalFolder(site_root_), file_.Path());
          !notice.empty()) {
        notices_.push_back(site_root_ + ": " + notice);
      }
    }
  }
  return TakeProblems();
}

std::vector<std::string> JournalWriter::TakeNotices() {
  std::vector<std::string> taken;
  taken.swap(notices_);
  return taken;
}

std::vector<PageProblem> JournalWriter::Discard() {
  if (finished_) return TakeProblems();
  finished_ = true;
  if (file_.IsOpen()) {
    WriteHeld();
    TakeResults(batches_.Stop());
    if (std::string error = file_.Records() > 0 ? SyncPages() : std::string(); !error.empty()) {
      problems_.push_back({site_root_, error});
    }
    // Removed while still locked, so that no other start takes it for a crashed command's.
    if (problems_.empty()) {
      file_.Remove();
    } else {
      file_.Close();
    }
  }
  return TakeProblems();
}

}  // namespace ts2
