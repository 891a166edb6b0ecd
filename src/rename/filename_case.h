#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "walk/job_host.h"
#include "walk/operation.h"
#include "walk/path_list.h"
#include "walk/tool.h"

namespace ts2 {

// The per-file routines of the three renames: rename the file to UPPER, lower or Proper case.
void UpperFilename(Tool& tool, JobHost& host, const std::string& path);
void LowerFilename(Tool& tool, JobHost& host, const std::string& path);
void ProperFilename(Tool& tool, JobHost& host, const std::string& path);

// Renames each file of paths (full paths, in the order given) as the rename that operation
// does, counting each in the job caption as the walk's routines do: a batch of renames at a
// time through the command's store, which journals a batch with one sync. Sets renamed[i]
// (sized as paths) for each file renamed; a rename refused is reported.
void RenameFiles(Tool& tool, JobHost& host, const PathList& paths,
                 Operation operation, std::vector<bool>& renamed);

// Returns the text of path after its last separator (all of path when it has none).
std::string LeafName(const std::string& path);

// Returns name with every ASCII letter in upper case; other bytes are kept.
std::string UpperName(std::string_view name);

// Returns name with every ASCII letter in lower case; other bytes are kept.
std::string LowerName(std::string_view name);

// Returns name in lower case with only its first character raised, when that is a letter.
std::string ProperName(std::string_view name);

// Returns name as the rename that operation does leaves it; name itself for an operation that
// renames nothing.
std::string RenamedName(Operation operation, std::string_view name);

}  // namespace ts2
