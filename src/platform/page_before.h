#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/journal_format.h"

// A page's bytes from before the command, as the command's journal keeps them: only the blocks
// that some change of the command alters, each block once however many jobs change it. A block
// no change alters holds its bytes from before the command in every state the command gives
// the page, cut short or not, so that those bytes and the kept blocks together are the page
// before the command.
namespace ts2 {

struct PageBefore {
  std::string path;
  std::int64_t length = 0;
  std::int64_t mode = 0;
  std::int64_t mtime_sec = 0;
  std::int64_t mtime_nsec = 0;
  std::vector<KeptRun> runs;  // in the journal, with their offsets there
  std::vector<bool> kept;     // for each block of the bytes before the command: among runs
};

// Starts what the command keeps of a page whose bytes before it are length bytes long.
PageBefore StartPageBefore(const std::string& path, std::int64_t length, std::int64_t mode,
                           std::int64_t mtime_sec, std::int64_t mtime_nsec);

// Returns the runs of blocks of before's bytes that a change from now (now1 followed by now2,
// the page as the command has made it so far) to the new text (new1 followed by new2) alters
// and that before keeps none of yet, adjacent blocks in one run. The blocks that before does
// not keep hold their bytes from before the command in now; error says so when they cannot.
std::vector<KeptRun> ChangedRuns(const PageBefore& before, std::string_view now1,
                                 std::string_view now2, std::string_view new1,
                                 std::string_view new2, std::string& error);

// Notes that the bytes from before the command of run now lie in the journal at
// run.journal_offset.
void Keep(PageBefore& before, const KeptRun& run);

// Takes bytes, a state that the command gave the page (a write of it cut short too), back to
// the page before the command, in the same buffer: the kept runs are read from the journal at
// journal_fd. Returns an empty text on success, else what failed.
std::string TakeBackToBefore(int journal_fd, const PageBefore& before, std::string& bytes);

}  // namespace ts2
