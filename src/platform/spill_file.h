#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/descriptor.h"

namespace ts2 {

// A file without a name, outside every site, that holds texts a command needs again but may
// not keep in memory all at once: a preview's new pages. It goes when it is closed, also when
// the process is killed, and is never synced: nothing depends on it after the command.
class SpillFile {
 public:
  // Where a text lies in the file.
  struct Place {
    std::int64_t offset = 0;
    std::int64_t length = 0;
    std::int64_t room = 0;  // bytes there that a later text of the same page may reuse
  };

  // Makes the file in folder (the system's temporary folder when empty). Returns an empty text
  // on success, else what failed.
  std::string Open(const std::string& folder = {});

  bool IsOpen() const { return fd_.IsOpen(); }

  // Puts head followed by tail into the file: over place when it has room for them, else at
  // the end; place then says where they lie. Returns an empty text on success, else what
  // failed, with place as it was.
  std::string Put(std::string_view head, std::string_view tail, Place& place);

  // Appends bytes to the text at place (none yet when its length is 0), which then says where
  // the longer text lies: in place where it ends the file, else moved to the end first.
  // Returns an empty text on success, else what failed, with place as it was.
  std::string Extend(Place& place, std::string_view bytes);

  // Reads the text at place into out. Returns an empty text on success, else what failed.
  std::string Read(const Place& place, std::string& out) const;

 private:
  Descriptor fd_;
  std::int64_t end_ = 0;
};

// The folder that temporary files go to: $TMPDIR when it is set and not empty, else /tmp.
std::string TemporaryFolder();

}  // namespace ts2
