#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/page_store.h"

// The crash-safe replacement of a whole file: its new bytes go to a fresh temporary file
// beside it, which gets the old file's mode, owner and group, is made durable, and is renamed
// over it; a crash leaves the old file or the new one, never a cut one.
namespace ts2 {

// Returns a name for a temporary file beside path, hidden (".ts2-" and six letters or digits)
// and taken by no file now: a journal records it before the file is made.
std::string TemporaryNameBeside(const std::string& path);

// Replaces the file at path by head followed by tail through a temporary file: the one named
// temporary, which must not exist (a name a journal recorded, made only if it is still free),
// or, when temporary is empty, a fresh one that nothing records. A file that is not there is
// refused when page_must_exist, else made with mode 0666 less the umask; a symbolic link, a
// file without write permission and a folder without write bit are refused. Returns an empty
// text on success, else what failed; the file is then left as it was. times, when given and
// the file was replaced, gets its times before and after.
std::string ReplaceThroughTemporary(const std::string& path, std::string_view head,
                                    std::string_view tail, bool page_must_exist,
                                    PageTimes* times, const std::string& temporary);

// Replaces the existing file at path by content through the temporary file named temporary
// (see ReplaceThroughTemporary).
std::string ReplaceByRename(const std::string& path, std::string_view content,
                            const std::string& temporary);

// Replaces the file name (whose status is old) in the folder open at dir, which a caller reached
// beneath the site's top folder, by head followed by tail through the temporary file named
// temporary beside it (a name a journal recorded, made only if it is still free): written,
// given old's owner and mode, made durable, and renamed over name, all in that folder. Returns
// an empty text on success, else what failed; the file is then left as it was.
std::string ReplaceInFolder(int dir, const std::string& name, const struct stat& old,
                            std::string_view head, std::string_view tail,
                            const std::string& temporary);

// Creates or replaces the file at path with content through a temporary file.
std::string WriteWholeFile(const std::string& path, std::string_view content);

}  // namespace ts2
