#include "platform/journal_undo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/beneath.h"
#include "platform/error_text.h"
#include "platform/file_system.h"
#include "platform/journal_format.h"
#include "platform/journal_home.h"
#include "platform/journaled_store.h"
#include "platform/rename.h"
#include "platform/replace_file.h"
#include "platform/symbolic_link.h"

namespace ts2 {
namespace {

// The newest finished journal of a site, held locked while it is undone.
struct ChosenJournal {
  Descriptor fd;
  JournalData data;
  std::string path;
};

// Finds the newest finished journal of the site. False, with the reason a problem, when there
// is none, or when a command over the site still runs.
bool ChooseJournal(const std::string& site_root, ChosenJournal& chosen, JournalReport& report) {
  std::vector<JournalEntry> entries = EntriesOf(SiteJournalFolder(site_root));
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    chosen.fd = LockIfIdle(entry->path);
    if (!chosen.fd.IsOpen()) {
      report.problems.push_back({site_root, "a command over this site is still running; "
                                            "nothing undone"});
      return false;
    }
    chosen.data = ReadJournal(chosen.fd.Get());
    if (chosen.data.readable && chosen.data.ended) {
      chosen.path = entry->path;
      return true;
    }
    (void)chosen.fd.Close();
  }
  report.problems.push_back({site_root, "nothing to undo"});
  return false;
}

// What the command did to one file: its first record (whose original is the state before the
// command), every state the command gave it, and the records of its changes, oldest first.
struct FilePlan {
  const Record* first = nullptr;
  std::vector<std::pair<std::int64_t, std::uint64_t>> states;
  std::vector<FileChange> changes;
  bool created = false;
};

// What the command did, file by file, name by name and folder by folder.
struct UndoPlan {
  std::map<std::string, FilePlan> files;
  std::vector<const Record*> renames;
  std::vector<const Record*> links;  // symbolic links re-pointed
  std::vector<const Record*> folders;
};

UndoPlan PlanOf(const JournalData& data) {
  UndoPlan plan;
  for (const Record& record : data.records) {
    if (record.kind == RecordKind::kRename) {
      plan.renames.push_back(&record);
      continue;
    }
    if (record.kind == RecordKind::kFolderTimes) {
      plan.folders.push_back(&record);
      continue;
    }
    if (record.kind == RecordKind::kLinkTarget) {
      plan.links.push_back(&record);
      continue;
    }
    // The command's temporary files are no files to give back.
    if (record.kind == RecordKind::kTemporary) continue;
    FilePlan& file = plan.files[record.path];
    if (file.first == nullptr && record.kind != RecordKind::kListPageWritten) {
      file.first = &record;
      file.created = record.kind == RecordKind::kListPageCreated;
    }
    if (HoldsOriginal(record) || record.kind == RecordKind::kPageAgain) {
      file.states.emplace_back(record.original_length, record.original_hash);
      AddToChanges(file.changes, record);
    }
    if (IsPageChange(record) || record.kind == RecordKind::kListPageWritten) {
      file.states.emplace_back(record.new_length, record.new_hash);
    }
  }
  return plan;
}

// A file to give back, and whether it holds what it had before the command already.
struct Restore {
  const FilePlan* file;
  bool as_before;
};

// Checks every file and name before anything changes, for all or nothing: a file the command
// gave a state it no longer holds, or a name taken since, is a problem. Returns the files to
// give back.
std::vector<Restore> CheckUndo(const UndoPlan& plan, const SiteTop& top, JournalReport& report) {
  std::vector<Restore> restores;
  for (const auto& [path, file] : plan.files) {
    if (file.first == nullptr) continue;
    // Reached beneath the site's top folder as path names it, or not at all.
    if (!top.Reaches(path)) {
      report.problems.push_back({path, OutsideText("nothing undone")});
      continue;
    }
    FileState now = StateOf(path);
    if (file.created && !now.exists) continue;
    bool ours = false;
    for (const auto& [length, hash] : file.states) ours = ours || Matches(now, length, hash);
    if (!ours) {
      report.problems.push_back(
          {path, now.exists ? "changed since the command; nothing undone"
                            : "no longer exists; nothing undone"});
      continue;
    }
    bool as_before = !file.created && Matches(now, file.first->original_length,
                                              file.first->original_hash);
    restores.push_back({&file, as_before});
  }
  for (const Record* link : plan.links) {
    // Read beneath the site's top folder, as it is re-pointed back.
    std::string name;
    const Descriptor folder = top.OpenFolderOf(link->path, name);
    std::string target;
    if (!folder.IsOpen() && LeavesTheFolder(errno)) {
      report.problems.push_back({link->path, OutsideText("nothing undone")});
    } else if (!folder.IsOpen() || !ReadLinkTargetAt(folder.Get(), name, target).empty()) {
      report.problems.push_back({link->path, "no longer exists; nothing undone"});
    } else if (target != link->to && target != link->from) {
      report.problems.push_back({link->path, "changed since the command; nothing undone"});
    }
  }
  for (const Record* rename : plan.renames) {
    std::string from = JoinPath(rename->path, rename->from);
    std::string to = JoinPath(rename->path, rename->to);
    if (!top.Reaches(from) || !top.Reaches(to)) {
      report.problems.push_back({to, OutsideText("nothing undone")});
      continue;
    }
    struct stat st {};
    bool from_there = lstat(from.c_str(), &st) == 0;
    bool to_there = lstat(to.c_str(), &st) == 0;
    if (from_there && !to_there) continue;  // it never happened
    if (!to_there) report.problems.push_back({to, "no longer exists; nothing undone"});
    if (from_there && to_there && rename->from != rename->to) {
      report.problems.push_back({from, "another file has this name now; nothing undone"});
    }
  }
  return restores;
}

// Has journal write bytes over the file of record in place, with record's time; the caller
// gives it record's mode once it is written.
std::string QueueInPlace(JournaledStore& journal, const SiteTop& top, const Record& record,
                         const std::string& bytes) {
  // The page as it stands keeps its place; write permission is ours to give back.
  (void)SetModeBeneath(top, record.path, static_cast<mode_t>(record.mode & 07777) | S_IWUSR);
  PageWriteOptions as_before;
  as_before.mtime_ns = record.mtime_sec * 1'000'000'000 + record.mtime_nsec;
  as_before.in_place = true;
  return journal.ReplacePage(record.path, bytes, {}, nullptr, nullptr, &as_before);
}

// What an undo did so far.
struct UndoCounts {
  std::int64_t restored = 0;
  std::int64_t removed = 0;
  std::int64_t renamed = 0;
  std::int64_t repointed = 0;
};

// The undo's own writes of the pages, which get their bytes in place as a command writes
// them: the file keeps its names, owner and inode, a folder that refuses new files is no
// obstacle, and on a nearly full disk only the blocks that change need room, never a whole
// copy of each page.
struct InPlaceWrites {
  // Through a journal of the undo's own, which the next start rolls back if the undo is cut
  // short: a page written in part would be a state that no undo knows.
  std::unique_ptr<JournaledStore> journal;
  std::vector<const Record*> queued;
  // The temporary file each other page is given back through, journaled there before it is
  // made.
  std::map<std::string, std::string> temporaries;
};

// Gives one file back the bytes, mode and time it had before the command, or removes the list
// page the command created.
void RestoreFile(int journal_fd, const SiteTop& top, const FilePlan& file,
                 InPlaceWrites& in_place, UndoCounts& counts, JournalReport& report) {
  const Record* record = file.first;
  std::string original;
  if (record->kind == RecordKind::kListPageCreated) {
    if (std::string error = RemoveBeneath(top, record->path, true); !error.empty()) {
      report.problems.push_back({record->path, error});
    } else {
      ++counts.removed;
    }
  } else if (std::string error = StateBeforeChanges(journal_fd, file.changes,
                                                    StateOf(record->path), original);
             !error.empty()) {
    report.problems.push_back({record->path, error});
  } else if (in_place.journal) {
    if (error = QueueInPlace(*in_place.journal, top, *record, original); !error.empty()) {
      report.problems.push_back({record->path, error});
    } else {
      in_place.queued.push_back(record);
    }
  } else if (error = RestoreBytes(top, *record, original, in_place.temporaries[record->path]);
             !error.empty()) {
    report.problems.push_back({record->path, error});
  } else {
    ++counts.restored;
  }
}

// Writes the pages queued in place, then gives each its mode.
void FinishInPlace(InPlaceWrites& in_place, const SiteTop& top, UndoCounts& counts,
                   JournalReport& report) {
  if (!in_place.journal) return;
  std::vector<PageProblem> problems = in_place.journal->Discard();
  for (const Record* record : in_place.queued) {
    bool failed = false;
    for (PageProblem& problem : problems) {
      if (problem.path != record->path) continue;
      failed = true;
      // The undo's own journal stays, and the next start gives back what the undo wrote in
      // place; the command's journal stays too.
      problem.what += "; not undone: the page stays as the command left it, and the undo can be "
                      "run again";
    }
    if (failed) continue;
    if (std::string error =
            SetModeBeneath(top, record->path, static_cast<mode_t>(record->mode & 07777));
        !error.empty()) {
      report.problems.push_back({record->path, error});
    } else {
      ++counts.restored;
    }
  }
  report.problems.insert(report.problems.end(), problems.begin(), problems.end());
}

// Points every symbolic link the command re-pointed back to its old target, the newest change
// first; a link that never got its new target is left alone.
void UndoLinkTargets(const UndoPlan& plan, const SiteTop& top, UndoCounts& counts,
                     JournalReport& report) {
  for (auto link = plan.links.rbegin(); link != plan.links.rend(); ++link) {
    const Record& record = **link;
    // In the folder as reached beneath the top folder without a link.
    std::string name;
    const Descriptor folder = top.OpenFolderOf(record.path, name);
    if (!folder.IsOpen()) {
      const int err = errno;
      report.problems.push_back(
          {record.path, LeavesTheFolder(err) ? OutsideText("not re-pointed")
                                             : "cannot reach the folder: " + ErrorText(err)});
      continue;
    }
    std::string target;
    if (!ReadLinkTargetAt(folder.Get(), name, target).empty() || target != record.to) continue;
    if (std::string error = RepointLinkAt(folder.Get(), name, record.from,
                                          NameOfPath(TemporaryNameBeside(record.path)));
        !error.empty()) {
      report.problems.push_back({record.path, error});
    } else {
      ++counts.repointed;
    }
  }
}

// Gives back every name the command changed, the newest change first.
void UndoRenames(const UndoPlan& plan, const SiteTop& top, UndoCounts& counts,
                 JournalReport& report) {
  for (auto rename = plan.renames.rbegin(); rename != plan.renames.rend(); ++rename) {
    const Record& record = **rename;
    std::string from = JoinPath(record.path, record.from);
    struct stat st {};
    if (lstat(from.c_str(), &st) == 0) continue;
    // In the folder as reached beneath the top folder without a link.
    Descriptor dir = top.Open(record.path, O_PATH | O_DIRECTORY);
    const int err = errno;
    const FolderRename back(record.path, std::move(dir), record.to, record.from,
                            LeavesTheFolder(err) ? OutsideText("not renamed")
                                                 : "cannot reach the folder: " + ErrorText(err));
    if (std::string error = back.Refusal().empty() ? back.Make() : back.Refusal(); !error.empty()) {
      report.problems.push_back({JoinPath(record.path, record.to), error});
    } else {
      ++counts.renamed;
    }
  }
}

}  // namespace

bool HasUndoEntry(const std::string& site_root) {
  for (const JournalEntry& entry : EntriesOf(SiteJournalFolder(site_root))) {
    if (IsFinished(entry.path)) return true;
  }
  return false;
}

JournalReport UndoLastCommand(const std::string& site_root) {
  JournalReport report;
  ChosenJournal chosen;
  if (!ChooseJournal(site_root, chosen, report)) return report;
  const UndoPlan plan = PlanOf(chosen.data);
  // Every file is reached beneath the site's top folder, opened at its real path without a
  // link: a folder swapped for a link since the command leads no undo out of the site.
  const SiteTop top = SiteTop::AtRealPath(chosen.data.site);
  const std::vector<Restore> restores = CheckUndo(plan, top, report);
  if (!report.problems.empty()) return report;

  // Folders get back the times they had before the command where it changed names in them
  // and nothing did since, and keep the times they have now where only the undo changes names
  // in them (a removal, a rename, a restore through a temporary file).
  FolderTimes folder_times;
  for (const Record* folder : plan.folders) folder_times.KeepFromBefore(*folder);
  for (const Record* rename : plan.renames) folder_times.Keep(rename->path);
  for (const Record* link : plan.links) folder_times.Keep(FolderOfPath(link->path));
  InPlaceWrites in_place;
  for (const Restore& restore : restores) {
    if (restore.as_before) continue;
    const Record& first = *restore.file->first;
    folder_times.Keep(FolderOfPath(first.path));
    if (!restore.file->created && !in_place.journal) {
      in_place.journal = StartJournal(site_root, kUndoCommand);
      if (!in_place.journal->Error().empty()) {
        report.problems.push_back({site_root, in_place.journal->Error() + "; nothing undone"});
        return report;
      }
    }
  }

  UndoCounts counts;
  for (const Restore& restore : restores) {
    if (!restore.as_before) {
      RestoreFile(chosen.fd.Get(), top, *restore.file, in_place, counts, report);
    }
  }
  FinishInPlace(in_place, top, counts, report);
  // A link re-pointed has its record under the name it had after the command's renames.
  UndoLinkTargets(plan, top, counts, report);
  UndoRenames(plan, top, counts, report);
  const bool undone = report.problems.empty();
  folder_times.GiveBack(top, report.problems);
  if (undone) unlink(chosen.path.c_str());
  report.lines.push_back((undone ? "undid the " : "undid in part the ") + chosen.data.command +
                         " of " + chosen.data.site +
                         " started " + TimeText(chosen.data.started_ns) + ": " +
                         Plural(counts.restored, "page") + " restored, " +
                         Plural(counts.removed, "list page") + " removed, " +
                         Plural(counts.renamed, "name") + " given back" +
                         (counts.repointed > 0
                              ? ", " + Plural(counts.repointed, "symbolic link") + " re-pointed"
                              : ""));
  return report;
}

}  // namespace ts2
