#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/descriptor.h"

namespace ts2 {

// How a file is moved to a name that must not exist yet.
enum class MoveMethod {
  kAuto,            // renameat2 with RENAME_NOREPLACE; link then unlink where it is missing
  kLinkThenUnlink,  // only link then unlink, as on a file system without RENAME_NOREPLACE
};

// Moves the entry at path from to path to, never replacing an existing to.
// Returns 0 on success or the errno value: EEXIST when to already exists.
int MoveNoReplace(const std::string& from, const std::string& to,
                  MoveMethod method = MoveMethod::kAuto);

// Renames the entry old_name in folder to new_name, the entry itself: a symbolic link is
// renamed as a link and its target is left alone. Another file of the new name is never
// replaced; where the new name is the same file (a case-insensitive file system) the rename
// goes through a hidden temporary name in the folder. A folder without any write bit is
// refused, also when running as root. Returns an empty text on success, else what failed;
// the entry then keeps its old name.
std::string RenameInFolder(const std::string& folder, const std::string& old_name,
                           const std::string& new_name, MoveMethod method = MoveMethod::kAuto);

// A rename of one entry of a folder, checked whole before it is made, so that a journal can
// record it in between: the same checks and the same move as RenameInFolder.
class FolderRename {
 public:
  // Checks that old_name in folder may become new_name (see RenameInFolder).
  FolderRename(const std::string& folder, const std::string& old_name,
               const std::string& new_name);
  // The same, in the folder open at dir (O_PATH will do), which folder names: the folder as a
  // caller reached it beneath the site's top folder. A dir not open is refused with refusal.
  FolderRename(const std::string& folder, Descriptor dir, const std::string& old_name,
               const std::string& new_name, const std::string& refusal);

  // The same, in the folder open at dir_fd whose status is folder_status, both as a caller
  // reached them beneath the site's top folder and keeps them for several renames: dir_fd
  // stays the caller's, and must stay open until Make.
  FolderRename(const std::string& folder, int dir_fd, const struct stat& folder_status,
               const std::string& old_name, const std::string& new_name);

  // Why the rename may not be made, or an empty text.
  const std::string& Refusal() const { return refusal_; }
  // False when there is nothing to rename: the two names are the same.
  bool Needed() const { return needed_; }
  // True when the refusal is only that another file holds the new name.
  bool NameTaken() const { return taken_; }

  // Makes the rename that was checked and found allowed. Returns an empty text on success,
  // else what failed; the entry then keeps its old name.
  std::string Make(MoveMethod method = MoveMethod::kAuto) const;

 private:
  // The checks of a rename in a folder of that status that fd_ reaches.
  void Check(const struct stat& folder_status);

  std::string folder_;
  std::string old_name_;
  std::string new_name_;
  FolderHandle dir_;
  int fd_ = -1;  // dir_'s, or the caller's
  std::string refusal_;
  bool needed_ = false;
  bool taken_ = false;
};

// The refusal of a rename to new_name that another file holds.
std::string NameTakenText(const std::string& new_name);

// Renames old_name to new_name in folder in two steps through a fresh hidden temporary name,
// each step without replacing. Returns an empty text on success, else what failed; the entry
// then has its old name again, or the text names where it was left.
std::string RenameThroughTemporary(const std::string& folder, const std::string& old_name,
                                   const std::string& new_name,
                                   MoveMethod method = MoveMethod::kAuto);

// Returns true if and only if name has the form of the temporary names of a two-step rename.
bool IsRenameTemporaryName(const std::string& name);

}  // namespace ts2
