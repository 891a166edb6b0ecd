#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/descriptor.h"

// Opening a file beneath a folder held open, without following a link in any component of
// its path: a folder of the site swapped for a link while a command runs leads nowhere.
namespace ts2 {

// Opens relative (no leading '/') beneath the folder open at top_fd with flags (and mode, for
// a file O_CREAT makes), following no symbolic link and no "..": through openat2 with
// RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where the kernel has it (asked once, at the first
// call), else one O_NOFOLLOW | O_DIRECTORY folder at a time. An empty relative is the folder
// itself. The descriptor is not open when that fails; errno says why (ELOOP, EXDEV or ENOTDIR
// for a path that leaves the folder or goes through a link).
Descriptor OpenBeneath(int top_fd, const std::string& relative, int flags, mode_t mode = 0);

// Returns true when err is how OpenBeneath says that a path leaves its folder or goes through
// a link.
bool LeavesTheFolder(int err);

// The refusal of a file that is not reached beneath the site's top folder as it was opened;
// not_done says what was not done ("not rewritten").
std::string OutsideText(std::string_view not_done);

// The site's top folder, held open from the start of a command (or of a roll-back, or an
// undo): every file the tool writes, creates, renames or removes is reached beneath it, no
// link in any component.
class SiteTop {
 public:
  SiteTop() = default;
  // Opens the folder at root as given: a link in root itself is followed, it is the site.
  explicit SiteTop(const std::string& root);
  // Opens the folder at the real path root (a journal's record of the site), following no
  // link in any of its components: a folder on the way swapped for a link leaves it closed.
  static SiteTop AtRealPath(const std::string& root);

  bool IsOpen() const { return top_.IsOpen(); }
  const std::string& Root() const { return root_; }

  // Puts into relative the part of path below the top folder: path begins with the root as
  // opened, or with another name of the same folder (the name a command was given, which its
  // journal's paths begin with). False when path lies below neither.
  bool Relative(const std::string& path, std::string& relative) const;

  // Opens path beneath the top folder (see OpenBeneath); errno EXDEV when path does not lie
  // below the root at all.
  Descriptor Open(const std::string& path, int flags, mode_t mode = 0) const;
  // Opens the folder that holds path beneath the top folder (O_PATH), for the calls that name
  // an entry in it, and puts path's last name into name.
  Descriptor OpenFolderOf(const std::string& path, std::string& name) const;

  // Returns true when path, followed as a path is, names the same file as beneath the top
  // folder (or neither names a file, or its folder is gone either way): nothing on the way is
  // a link, or was moved.
  bool Reaches(const std::string& path) const;

 private:
  Descriptor top_;
  std::string root_;
  // The other name of the top folder that paths were last found to begin with.
  mutable std::string other_root_;
};

}  // namespace ts2
