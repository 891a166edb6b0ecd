#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/page_store.h"

// Pages held back. The size stamp walk changes most pages that hold date stamps, and the first
// date walk right after it changes most of them again. Written at once, each such page would
// be journaled and written twice, a journal record of the whole page each time. So the size
// walk only holds its change back: from then on every lookup sees the page as changed (its new
// length, dated when held), but nothing is journaled or written until the command changes the
// page again, when both changes cost one record and one write, or until the holds are written
// once the date walk is over. A held change is kept as edits of the bytes on disk, not as a
// new text: it costs the memory of the stamps it changes, not of the page, and it stands only
// while the page on disk is still the one it was made from.
namespace ts2 {

// A change held back: the new text is the page's bytes on disk (while they are still those of
// disk) up to cut with edits made, followed by tail.
struct HeldPage {
  std::string path;
  FileSignature disk;
  std::size_t cut = 0;
  std::vector<TextEdit> edits;
  std::string tail;
  std::int64_t length = 0;  // of the new text
  // When it was held: the page's time for every lookup, and its time once written.
  std::int64_t mtime_sec = 0;
  std::int64_t mtime_nsec = 0;
};

class HeldPages {
 public:
  bool empty() const { return held_.empty(); }
  // Returns the held change of the file id, or nullptr.
  const HeldPage* Find(const FileId& id) const;
  // Holds page, the file id, which must not be held yet.
  void Hold(const FileId& id, HeldPage page);
  // Takes the held change of the file id out, or nothing when it has none.
  std::optional<HeldPage> Take(const FileId& id);
  // Takes the held change that comes first out; the pages must not be empty.
  HeldPage TakeFirst();

  // Returns the new text of page; error tells when the page changed on disk since it was held.
  // The bytes on disk are read through fd, whose fstat is st, when one is given, else from
  // page.path; they stay, as OriginalOf gives them, until the next text is made. pace, when
  // given, hears how long the read took.
  std::string TextOf(const HeldPage& page, std::string& error, int fd = -1,
                     const struct stat* st = nullptr, ReadAhead* pace = nullptr);
  // Returns the bytes on disk that the text of the held page at path was made from last, when
  // those were the bytes of disk, or nullptr.
  const std::string* OriginalOf(const std::string& path, const FileSignature& disk) const;

 private:
  std::map<FileId, HeldPage> held_;
  // The bytes on disk of the held page whose text was made last, for its journal record.
  std::string original_;
  std::string original_path_;  // empty when original_ holds no held page's bytes
  FileSignature original_signature_;  // the file's as original_ was read
};

}  // namespace ts2
