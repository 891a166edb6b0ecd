#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/descriptor.h"

// Where the journals live: one folder per site beside the user's other state, never inside a
// site; in it one journal per command, named by its start, locked while its command runs; the
// newest kept, the oldest dropped.
namespace ts2 {

// Returns the folder of the journals: ${XDG_STATE_HOME:-$HOME/.local/state}/tessarine2.
std::string JournalHome();

// Returns path with every link and every "." and ".." resolved, or path itself when it has
// none.
std::string RealPath(const std::string& path);

// Returns the folder of the journals of the site whose real top folder is site_root.
std::string SiteJournalFolder(const std::string& site_root);

// Returns the journal folders of every site, sorted.
std::vector<std::string> SiteJournalFolders();

// Makes path and every missing folder above it, each 0700. Returns true if and only if path
// is a folder then; errno is ENOTDIR when a file stands where a folder must be.
bool MakeFolders(const std::string& path);

// Returns why journals over the site whose top folder is site_root cannot be kept, or an empty
// text: the folder of the journals lies inside the site (a rename of the site's files would
// take the journals along, and every command would walk them), or the site inside it.
std::string JournalPlacementRefusal(const std::string& site_root);

// Returns what is wrong with TESSARINE2_JOURNAL_LIMIT, or an empty text when it is unset or a
// number of bytes.
std::string JournalLimitProblem();

// Returns the name of the journal of a command started at started_ns by this process; names
// sort as their commands started.
std::string JournalName(std::int64_t started_ns);

// One journal on disk.
struct JournalEntry {
  std::string path;
  std::string name;
  std::int64_t size = 0;
};

// Returns the journals of one site folder, oldest first.
std::vector<JournalEntry> EntriesOf(const std::string& site_folder);

// Opens the journal at path and locks it. Returns a descriptor that is not open when the
// journal cannot be opened, or when another command holds its lock: that command still runs.
Descriptor LockIfIdle(const std::string& path);

// Takes the lock of the site whose real top folder is site_root: one command at a time per
// site, whichever front end started it. The lock lies beside the site's journals and is held
// for as long as lock stays open. Returns an empty text on success, else why not: "another
// command is running on SITE" while another command holds it.
std::string LockSite(const std::string& site_root, Descriptor& lock);

// For a command that reads the site whose real top folder is site_root and changes nothing (a
// preview): shares the site's lock while lock stays open, making no file or folder. Returns an
// empty text when no command changes the site meanwhile, else why not: another command holds
// the lock, or one was cut short and its changes are still to be rolled back.
std::string ShareSiteLock(const std::string& site_root, Descriptor& lock);

// Returns true if and only if the journal at path is idle and ended: its command finished.
bool IsFinished(const std::string& path);

// Keeps the newest finished journals of the site folder, then drops the oldest finished ones
// of every site while all journals together pass the size limit (TESSARINE2_JOURNAL_LIMIT, in
// bytes; 1 GB without it). The journal keep is never dropped: when it alone passes the limit,
// returns the line that says so; else an empty text.
std::string DropOldEntries(const std::string& site_folder, const std::string& keep);

// Puts bytes that the user may still want beside the journals, durably, as the n-th of the
// journal named journal_name. Returns where they went, or an empty text when they could not
// be put there.
std::string SaveAside(const std::string& journal_name, const std::string& bytes, int n);

}  // namespace ts2
