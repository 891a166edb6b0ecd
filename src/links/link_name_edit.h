#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ts2 {

// Returns the text of a link as a page writes it (written, character references still in it)
// with the name of the file it leads to changed from old_name to new_name, a name of the same
// length: only the bytes of that last name change, each byte that changes in the form it had
// (a letter as a letter, %4A as %6A with the hex digits' letter case kept); the folders before
// it, the ?query and #fragment after it and every byte that stays keep their spelling.
// Nothing when the last name of written's path does not read as old_name.
std::optional<std::string> RenameLinkName(std::string_view written, std::string_view old_name,
                                          std::string_view new_name);

// Returns true when written (character references still in it) has a path before its ?query
// and #fragment; false for a link such as "#top", which names the page it stands in (or its
// base) by no name.
bool WritesAPath(std::string_view written);

}  // namespace ts2
