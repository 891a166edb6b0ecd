#pragma once

#include <string>

namespace ts2 {

// Reads the target of the symbolic link at path into target. Returns an empty text on
// success, else what failed.
std::string ReadLinkTarget(const std::string& path, std::string& target);

// Points the symbolic link at path to target instead, in one step: a new link made under the
// name temporary beside it (which must be free) is renamed over it, so that a crash leaves the
// old link or the new one, never none. A path that is no symbolic link is refused. Returns an
// empty text on success, else what failed; the link then leads where it did.
std::string RepointLink(const std::string& path, const std::string& target,
                        const std::string& temporary);

}  // namespace ts2
