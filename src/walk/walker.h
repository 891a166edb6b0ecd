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

  PerFileRoutine Find(int code) const;
};

// Hands every file of folder that the mode lists to DoOperation, then walks each subfolder.
// Each listing is complete before its first name is handed on. A folder that cannot be
// listed is reported.
void WalkFolder(Tool& tool, JobHost& host, const std::string& folder, int code, bool all_files);

// Counts the file for codes below 100, then calls the code's routine from tool.job.Operations.
void DoOperation(Tool& tool, JobHost& host, const std::string& path, int code);

// The per-file routine of the counting pass: one more file, shown in the counting caption.
void CountFile(Tool& tool, JobHost& host);

}  // namespace ts2
