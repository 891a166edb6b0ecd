#pragma once

#include <string>
#include <string_view>

#include "platform/content_hash.h"
#include "platform/descriptor.h"
#include "platform/page_store.h"

namespace ts2 {

// A list page being written. It exists under its own name from Open on, as the walk that
// follows must find it; writes are buffered and Close reports the first failure. Where the
// store keeps the old page at hand, the page is overwritten in place and cut to its length
// only once it is whole, and a failure gives the old page back: emptied first, its blocks
// would be free for anything else on a full disk, and the old page lost. A store that writes
// nothing is handed the text instead, and no file is made.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Creates target, or empties the file of that name, once store knows of it; store hears of
  // the page again when it is closed. Returns an empty text on success, else what failed. A
  // symbolic link, a folder, a file or folder without write permission are refused.
  std::string Open(PageStore& store, const std::string& target);

  const std::string& Target() const { return target_; }

  // Appends text; a failure is kept and returned by Close.
  void Write(std::string_view text);

  // Writes what is buffered and closes the file. Returns an empty text on success; on a
  // failure the old page is given back where the store keeps it.
  std::string Close();

 private:
  void Flush();

  Descriptor fd_;
  PageStore* store_ = nullptr;
  std::string target_;
  std::string buffer_;
  bool in_place_ = false;
  bool kept_ = false;  // the store takes the text: no file is open
  std::int64_t written_ = 0;  // bytes of the new text on disk
  std::string error_;
  ContentHasher hasher_;
};

}  // namespace ts2
