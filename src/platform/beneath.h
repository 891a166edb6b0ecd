#pragma once

#include <string>

#include "platform/descriptor.h"

// Opening a file beneath a folder held open, without following a link in any component of
// its path: a folder of the site swapped for a link while a command runs leads nowhere.
namespace ts2 {

// Opens relative (no leading '/') beneath the folder open at top_fd with flags, following no
// symbolic link and no "..": through openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where
// the kernel has it (asked once, at the first call), else one O_NOFOLLOW | O_DIRECTORY folder
// at a time. The descriptor is not open when that fails; errno says why (ELOOP or EXDEV for a
// path that leaves the folder or goes through a link).
Descriptor OpenBeneath(int top_fd, const std::string& relative, int flags);

}  // namespace ts2
