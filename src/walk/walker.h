#pragma once

#include <array>
#include <string>

#include "walk/job_host.h"
#include "walk/tool.h"

namespace ts2 {

// A per-file routine: handed one file's full path.
using PerFileRoutine = void (*)(Tool& tool, JobHost& host, const std::string& path);

inline constexpr int kNewestDateCode = 101;
inline constexpr int kCountCode = 11;

// The per-file routine of every OperationCode; codes without one do nothing.
struct OperationTable {
  std::array<PerFileRoutine, 14> counted{};  // codes 0 to 13
  PerFileRoutine newest_date = nullptr;      // code 101
  // The codes whose routines read each page whole: their walks may read ahead from the disk.
  std::array<bool, 14> reads_pages{};
  // The codes whose routines may change pages: their walks hand each page on once, under the
  // first name they meet it by (see DoOperation).
  std::array<bool, 14> changes_pages{};
  // The codes whose routines rewrite markup: their walks hand them the ".htm" and ".html"
  // pages only. A plain-text page is still counted and shown in the job's caption.
  std::array<bool, 14> markup_only{};

  PerFileRoutine Find(int code) const;
  bool MarkupOnly(int code) const;
};

// Hands every file of folder that the mode lists to DoOperation, then walks each subfolder.
// Each listing is complete before its first name is handed on. A folder that cannot be
// listed is reported. A walk of a code below 100 starts afresh from folder (WalkTop).
void WalkFolder(Tool& tool, JobHost& host, const std::string& folder, int code, bool all_files);

// Counts the file for codes below 100, then calls the code's routine from tool.job.Operations.
// For a code marked markup_only and a plain-text page it shows the job caption instead. For a
// code that changes pages the routine is not called for a name of a page that the walk changes
// under another name: a second hard link of a file already handed on, or a symbolic link to a
// page below the walk's top folder that the walk visits itself.
void DoOperation(Tool& tool, JobHost& host, const std::string& path, int code);

// The per-file routine of the counting pass: one more file, shown in the counting caption.
void CountFile(Tool& tool, JobHost& host);

}  // namespace ts2
