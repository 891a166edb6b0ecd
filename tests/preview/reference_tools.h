#pragma once

#include <string>
#include <string_view>

namespace ts2::testing {

// Returns true if and only if the named program is on PATH.
bool HaveProgram(std::string_view name);

// Runs command under /bin/sh in the C locale and returns what it wrote to stdout.
std::string ShellOutput(const std::string& command);

// Returns a shell word that stands for text as it is.
std::string ShellQuoted(std::string_view text);

// Returns the output of `diff -u` on the two texts, written to files in folder, without its
// two header lines (they name the files and their times).
std::string GnuDiffHunks(const std::string& folder, std::string_view old_text, std::string_view new_text);

}  // namespace ts2::testing
