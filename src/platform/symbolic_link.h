#pragma once

#include <string>

namespace ts2 {

// Reads the target of the symbolic link at path into target. Returns an empty text on
// success, else what failed.
std::string ReadLinkTarget(const std::string& path, std::string& target);

// The same for the symbolic link name in the folder open at dir_fd (O_PATH will do).
std::string ReadLinkTargetAt(int dir_fd, const std::string& name, std::string& target);

// Points the symbolic link at path to target instead, in one step: a new link made under the
// name temporary beside it (which must be free) is renamed over it, so that a crash leaves the
// old link or the new one, never none. A path that is no symbolic link is refused. Returns an
// empty text on success, else what failed; the link then leads where it did.
std::string RepointLink(const std::string& path, const std::string& target,
                        const std::string& temporary);

// The same for the symbolic link name in the folder open at dir_fd, the new link made there
// under the name temporary: nothing on the way to the folder is looked up again.
std::string RepointLinkAt(int dir_fd, const std::string& name, const std::string& target,
                          const std::string& temporary);

}  // namespace ts2
