#include "platform/journal_rollback.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "platform/beneath.h"
#include "platform/error_text.h"
#include "platform/file_system.h"
#include "platform/journal_format.h"
#include "platform/journal_home.h"
#include "platform/replace_file.h"
#include "platform/symbolic_link.h"

namespace ts2 {
namespace {

// The records of one file of a journal, oldest first, and the state the command wrote a list
// page with.
struct FileRecords {
  std::vector<FileChange> changes;  // of its page changes, list page originals and creations
  const Record* written = nullptr;  // kListPageWritten
};

std::map<std::string, FileRecords> RecordsByFile(const JournalData& data) {
  std::map<std::string, FileRecords> files;
  for (const Record& record : data.records) {
    if (HoldsOriginal(record) || record.kind == RecordKind::kPageAgain ||
        record.kind == RecordKind::kListPageCreated) {
      AddToChanges(files[record.path].changes, record);
    }
    if (record.kind == RecordKind::kListPageWritten) files[record.path].written = &record;
  }
  return files;
}

// Returns true when the file holds a state that its records know: one it had before a change,
// one a change gave it, or the list page as written.
bool InAKnownState(const FileState& now, const FileRecords& file) {
  for (const FileChange& change : file.changes) {
    if (InAStateOf(now, change)) return true;
  }
  return file.written != nullptr && Matches(now, file.written->new_length, file.written->new_hash);
}

// What one roll-back did so far.
struct RollBackCounts {
  std::int64_t restored = 0;
  std::int64_t removed = 0;
  int saved = 0;
};

// Gives the file at path, which its command may have left cut short, what it had before the
// last of its changes (for a page changed in blocks, before the command); the bytes it has now
// are saved aside first. Returns false when the file is neither back nor its bytes before
// saved aside and named, or is left part written by a failed restore: the journal must then
// stay, for the next start to try again.
bool RollBackFile(int fd, std::int64_t& whole_end, const std::string& journal_name,
                  const SiteTop& top, const std::string& path, const FileChange& change,
                  const FileState& now, RollBackCounts& counts, FolderTimes& folder_times,
                  JournalReport& report) {
  const Record& first = change.First();
  const bool created = first.kind == RecordKind::kListPageCreated;
  // Only the last change can have been cut short: the page had what that change started from.
  std::string original;
  if (!created) {
    if (std::string error = StateBefore(fd, change, now.bytes, original); !error.empty()) {
      // Nothing a later try could do better: the journal cannot tell the bytes.
      report.problems.push_back({path, error + "; left as it is"});
      return true;
    }
  }
  std::string aside;
  if (now.exists && now.length >= 0) {
    aside = SaveAside(journal_name, now.bytes, ++counts.saved);
    if (aside.empty()) {
      report.problems.push_back({path, "cannot save its bytes aside; not restored"});
      return false;
    }
  }
  std::string error;
  folder_times.Keep(FolderOfPath(path));
  if (created) {
    error = RemoveBeneath(top, path, true);
    if (error.empty()) ++counts.removed;
  } else {
    // The temporary file a restore may go through is journaled first, in the journal being
    // rolled back: a roll-back cut short leaves none that the next one does not remove.
    Record note;
    note.kind = RecordKind::kTemporary;
    note.path = TemporaryNameBeside(path);
    error = AppendRecordAt(fd, whole_end, RecordKind::kTemporary, RecordFields(note));
    if (!error.empty()) error = "cannot journal a temporary file: " + error;
    if (error.empty()) error = RestoreBytes(top, first, original, note.path);
    if (error.empty()) ++counts.restored;
  }
  if (error.empty()) {
    if (!aside.empty()) {
      report.lines.push_back(path + ": restored; the bytes it had are in " + aside);
    }
    return true;
  }
  std::string problem = error + (aside.empty() ? "" : "; the bytes it had are in " + aside);
  if (created) {
    report.problems.push_back({path, problem});
    return true;
  }
  const std::string before = SaveAside(journal_name, original, ++counts.saved);
  if (before.empty()) {
    report.problems.push_back({path, problem + "; tried again at the next start"});
    return false;
  }
  problem += "; its bytes before the command are in " + before;
  // Said as the page stands: a restore through a new file leaves it as the command left it; one
  // in place (a read-only folder, several names) that failed half-way leaves it part written,
  // and the next start, which can still take it back, tries again.
  const FileState after = StateOf(path);
  if (Matches(after, now.length, now.hash)) {
    report.problems.push_back({path, problem + "; the page stays as the command left it"});
    return true;
  }
  report.problems.push_back(
      {path, problem + "; the page is left part written, and tried again at the next start"});
  return false;
}

// Removes the temporary files that the journal's command recorded before it made them and
// left behind; a file of another name, or one that is no regular file, is never touched.
void RemoveRecordedTemporaries(const SiteTop& top, const JournalData& data,
                               FolderTimes& folder_times) {
  for (const Record& record : data.records) {
    // The new link of a re-pointing, made and cut short before it took the old one's place;
    // a re-pointing is otherwise left as it is, as the command's renames are, for undo.
    if (record.kind == RecordKind::kLinkTarget) {
      // Looked at and removed beneath the top folder only.
      std::string name;
      const Descriptor folder = top.OpenFolderOf(record.temporary, name);
      std::string target;
      if (folder.IsOpen() && ReadLinkTargetAt(folder.Get(), name, target).empty() &&
          target == record.to) {
        folder_times.Keep(FolderOfPath(record.temporary));
        unlinkat(folder.Get(), name.c_str(), 0);
      }
      continue;
    }
    if (record.kind != RecordKind::kTemporary) continue;
    struct stat st {};
    if (lstat(record.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    folder_times.Keep(FolderOfPath(record.path));
    (void)RemoveBeneath(top, record.path, true);
  }
}

// Rolls back one unfinished journal, held locked by fd, whose last whole record ends at
// whole_end; records it adds move whole_end on. The caller ends or removes it when this returns
// true, and keeps it for the next start when a file is neither back nor saved.
bool RollBack(int fd, std::int64_t& whole_end, const std::string& name, const JournalData& data,
              JournalReport& report) {
  RollBackCounts counts;
  FolderTimes folder_times;
  bool done = true;
  // Every file is reached beneath the site's top folder, opened at its real path without a link:
  // a folder swapped for a link since the crash leads no restore out of the site.
  const SiteTop top = SiteTop::AtRealPath(data.site);
  RemoveRecordedTemporaries(top, data, folder_times);
  for (const auto& [path, file] : RecordsByFile(data)) {
    if (file.changes.empty()) continue;
    if (!top.Reaches(path)) {
      report.problems.push_back(
          {path, OutsideText("not restored; tried again at the next start")});
      done = false;
      continue;
    }
    const FileState now = StateOf(path);
    const Record& last = file.changes.back().Last();
    if (InAKnownState(now, file)) {
      // A write cut short before its first byte may still have dated the page (the truncation
      // to its length does): a page that holds what its last change started from gets that
      // change's time and mode back as well.
      if (IsPageChange(last) && Matches(now, last.original_length, last.original_hash)) {
        if (std::string error = RestoreModeAndTime(top, last); !error.empty()) {
          report.problems.push_back({path, error});
        }
      }
      continue;
    }
    if (last.kind == RecordKind::kListPageCreated && !now.exists) continue;
    if (!RollBackFile(fd, whole_end, name, top, path, file.changes.back(), now, counts,
                      folder_times, report)) {
      done = false;
    }
  }
  folder_times.GiveBack(top, report.problems);
  const std::string rolled = done ? "rolled back the unfinished " : "rolled back in part the unfinished ";
  report.lines.push_back(rolled + data.command + " of " + data.site + " started " +
                         TimeText(data.started_ns) + ": " + Plural(counts.restored, "page") +
                         " restored" +
                         (counts.removed > 0 ? ", " + Plural(counts.removed, "list page") +
                                                   " removed"
                                             : "") +
                         (done ? "" : "; the rest is tried again at the next start"));
  return done;
}

}  // namespace

JournalReport RecoverUnfinishedJournals() {
  JournalReport report;
  for (const std::string& folder : SiteJournalFolders()) {
    for (const JournalEntry& entry : EntriesOf(folder)) {
      Descriptor journal = LockIfIdle(entry.path);
      if (!journal.IsOpen()) continue;  // its command still runs
      if (EndsWithItsEnd(journal.Get())) continue;
      JournalData data = ReadJournal(journal.Get());
      if (!data.readable) {
        // A command killed as it made its journal changed nothing yet; left, the journal
        // would stand unfinished for ever.
        if (data.cut_in_its_magic) unlink(entry.path.c_str());
        continue;
      }
      if (data.ended) continue;
      if (data.records.empty()) {
        unlink(entry.path.c_str());
        continue;
      }
      std::int64_t whole_end = data.whole_end;
      if (!RollBack(journal.Get(), whole_end, entry.name, data, report)) continue;
      // The journal of an undo only guards the undo's writes; rolled back, it is no command to
      // undo, and the command it was undoing can be undone again.
      if (data.command == kUndoCommand) {
        unlink(entry.path.c_str());
      } else {
        AppendEnd(journal.Get(), whole_end, data.token);
      }
    }
  }
  return report;
}

}  // namespace ts2
