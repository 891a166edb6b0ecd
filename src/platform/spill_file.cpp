/*
 * Stores texts in one temporary file and finds them again through the Place that the caller keeps
 * for each. end_ is where the next new text goes; it moves only after a write succeeds, so a
 * failed append is simply written over. A text that outgrows its room goes to the end, and its old
 * space is not reclaimed. Open must succeed before the other calls.
 */
#include "platform/spill_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/error_text.h"

namespace ts2 {

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? std::string(folder) : std::string("/tmp");
}

std::string SpillFile::Open(const std::string& folder) {
  const std::string where = folder.empty() ? TemporaryFolder() : folder;
  fd_ = Descriptor(open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (!fd_.IsOpen()) {
    // A file system without unnamed files: a named one, removed at once.
    std::string name = where + "/.ts2-spill-XXXXXX";
    fd_ = Descriptor(mkostemp(name.data(), O_CLOEXEC));
    if (!fd_.IsOpen()) return "cannot make a temporary file in " + where + ": " + ErrorText(errno);
    (void)unlink(name.c_str());
  }
  end_ = 0;
  return {};
}

std::string SpillFile::Put(std::string_view head, std::string_view tail, Place& place) {
  if (!fd_.IsOpen()) return "no temporary file";
  const auto length = static_cast<std::int64_t>(head.size() + tail.size());
  // With room 100, a text of 60 bytes goes over the old one and room stays 100, so 90 still fit
  // later. A text of 120 goes to the end and gets room 120.
  const bool fits = place.room >= length;
  const std::int64_t at = fits ? place.offset : end_;
  if (std::string error = WritePartsAt(fd_.Get(), {head, tail}, static_cast<off_t>(at));
      !error.empty()) {
    return "cannot write the temporary file: " + error;
  }
  if (!fits) {
    end_ += length;
    place.room = length;
  }
  place.offset = at;
  place.length = length;
  return {};
}

std::string SpillFile::Extend(Place& place, std::string_view bytes) {
  if (place.length == 0) {
    Place fresh;
    if (std::string error = Put(bytes, {}, fresh); !error.empty()) return error;
    place = fresh;
    return {};
  }
  // Only the text that ends the file can grow where it lies. One of 60 bytes in a room of 100
  // stops short of end_, so it moves too.
  if (place.offset + place.length != end_) {
    std::string text;
    if (std::string error = Read(place, text); !error.empty()) return error;
    // A new Place has no room, which makes Put append, and place changes only once that has
    // worked.
    Place moved;
    if (std::string error = Put(text, bytes, moved); !error.empty()) return error;
    place = moved;
    return {};
  }
  if (std::string error = WriteAllAt(fd_.Get(), bytes, static_cast<off_t>(end_)); !error.empty()) {
    return "cannot write the temporary file: " + error;
  }
  const auto length = static_cast<std::int64_t>(bytes.size());
  end_ += length;
  place.length += length;
  place.room = place.length;
  return {};
}

std::string SpillFile::Read(const Place& place, std::string& out) const {
  if (std::string error = ReadAllAt(fd_.Get(), out, place.offset, place.length, "the temporary file");
      !error.empty()) {
    return "cannot read the temporary file: " + error;
  }
  return {};
}

}  // namespace ts2
