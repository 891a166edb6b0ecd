#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/journal_format.h"
#include "platform/kept_runs.h"

// A page's bytes from before the command, as the command's journal keeps them: only the bytes
// that some change of the command alters, each once however many jobs change it. A byte no
// change alters holds its value from before the command in every state the command gives the
// page, cut short or not (a write puts each byte either as it was or as it becomes), so that
// those bytes and the kept ones together are the page before the command.
namespace ts2 {

struct PageBefore {
  std::string path;
  std::int64_t length = 0;
  std::int64_t mode = 0;
  std::int64_t mtime_sec = 0;
  std::int64_t mtime_nsec = 0;
  KeptRuns kept;  // in the journal, with their offsets there
};

// Starts what the command keeps of a page whose bytes before it are length bytes long.
PageBefore StartPageBefore(const std::string& path, std::int64_t length, std::int64_t mode,
                           std::int64_t mtime_sec, std::int64_t mtime_nsec);

// Returns the runs of before's bytes that a change from now (now1 followed by now2, the page
// as the command has made it so far) to the new text (new1 followed by new2) alters and that
// before keeps none of yet, in the order of their place. The bytes that before does not keep
// hold their values from before the command in now; error says so when they cannot.
//
// A run is a stretch of bytes that differ, joined with the next when fewer bytes than its
// fields in the journal lie between them; a block of kJournalBlock bytes with more than a few
// runs is kept whole, so that a page changed on every line is kept in a few long runs.
std::vector<KeptRun> ChangedRuns(const PageBefore& before, std::string_view now1,
                                 std::string_view now2, std::string_view new1,
                                 std::string_view new2, std::string& error);

// Takes bytes, a state that the command gave the page (a write of it cut short too), back to
// the page before the command, in the same buffer: the kept runs are read from the journal at
// journal_fd. Returns an empty text on success, else what failed.
std::string TakeBackToBefore(int journal_fd, const PageBefore& before, std::string& bytes);

// Reads the bytes of runs from the journal at journal_fd into bytes, each at its place there;
// runs whose bytes follow one another in the journal are read in one go. Returns an empty text
// on success, else what failed.
std::string ReadRunsInto(int journal_fd, const std::vector<KeptRun>& runs, std::string& bytes);

}  // namespace ts2
