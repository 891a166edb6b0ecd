#pragma once

#include <string>
#include <string_view>

// The last line of a command that changes a site: what went wrong, and how to take it back.
namespace ts2 {

// Returns word as a POSIX shell reads it back as one word: itself when it holds only
// characters no shell treats specially, else in single quotes (a quote in it as '\'').
std::string ShellQuoted(std::string_view word);

// "no problems; undo with: tessarine2-cli undo SITE", with "1 problem", "3 problems", and
// "nothing to undo" when the command left nothing that undo takes back. site is the SITE the
// user typed.
std::string ClosingLine(long problems, bool undoable, std::string_view site);

}  // namespace ts2
