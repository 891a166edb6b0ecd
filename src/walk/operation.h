#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace ts2 {

struct Tool;
class JobHost;

// What a walk does with each file it meets: one per per-file routine. The numbers are the
// operation codes that the captions and tests have always used.
enum class Operation : int {
  kFindReplace = 0,
  kTagCase = 1,
  kAltText = 2,
  kNewLines = 3,
  kSizeStamps = 4,
  kValidationLink = 5,
  kFileListEntry = 6,
  kUpperName = 7,
  kLowerName = 8,
  kProperName = 9,
  kDateStamps = 10,
  kCount = 11,
  kFileStats = 12,
  kIndex = 13,
  kLinkCheck = 14,
  kLinkNames = 15,  // a rename's first walk: the names it changes and the links that use them
  kNewestDate = 101,  // the nested walk of a folder's date stamp
};

// Returns true for the operations that advance the walk's file count: all but the nested walk.
constexpr bool IsCounted(Operation operation) { return static_cast<int>(operation) < 100; }

// A per-file routine: handed one file's full path.
using PerFileRoutine = void (*)(Tool& tool, JobHost& host, const std::string& path);

// What the readers look for in each page they read ahead of a walk, on their own threads:
// true when the bytes hold nothing the routine acts on, which the routine may then take from
// ReadAhead::TakenClear instead of looking again; and what it notes of them for the routine
// (ReadAhead::TakenNotes), which the routine then need not find again.
using PageSurvey = std::function<bool(std::string_view bytes, std::string& notes)>;
// Makes a walk's survey out of the command's state as the walk begins. What it captures it
// copies: the survey runs beside the walk.
using SurveyMaker = PageSurvey (*)(const Tool& tool);

// One operation as the commands and the walker know it.
struct OperationRow {
  Operation operation;
  PerFileRoutine routine;     // nullptr for the counting pass, which the walker does itself
  std::string_view caption;   // the caption prefix of its walk, "Tessarine 2: Find and replace"
  std::string_view command;   // its command's name where it is one ("upper"), else empty
  bool reads_pages;           // reads each page whole: the walk may read ahead from the disk
  bool changes_pages;         // may change pages: each page is handed on once, by one name
  bool markup_only;           // rewrites markup: only ".htm" and ".html" pages are handed on
  SurveyMaker survey = nullptr;  // for a walk with readers: their look at each page ahead
  bool reads_markup = false;  // of the files handed on, reads only the ".htm" and ".html" pages
};

// Every operation, one row each; the one place that knows every job (process/) fills it.
struct OperationTable {
  std::span<const OperationRow> rows;

  // Returns the row of operation, or nullptr when the table has none.
  const OperationRow* Find(Operation operation) const;
};

}  // namespace ts2
