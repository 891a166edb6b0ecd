#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// Open files and folders, each owned by one object that closes it on every path, and the reads
// and writes at a given offset that pages and journals are written and read with. Nothing in
// the platform layer closes a descriptor by hand.
namespace ts2 {

// An open file descriptor, closed when its owner ends; moved, never copied.
class Descriptor {
 public:
  Descriptor() = default;
  // Takes over fd, which may be -1 (an open that failed).
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { (void)Close(); }

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }

  // Closes the descriptor now. Returns 0, or the errno value when the close failed (some file
  // systems report a failed write only there); either way it is closed.
  int Close();

  // Gives the descriptor up to the caller, who closes it from then on.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// A folder held open: by a descriptor to reach its entries by name (the *at calls), and when
// opened for listing, as a stream of its entries too. Closed when its owner ends; moved, never
// copied.
class FolderHandle {
 public:
  FolderHandle() = default;
  FolderHandle(FolderHandle&& other) noexcept;
  FolderHandle& operator=(FolderHandle&& other) noexcept;
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  ~FolderHandle();

  // Opens folder ("" is the top folder) to reach its entries by name; needs no read
  // permission on it. IsOpen() is false when that fails, and errno says why.
  static FolderHandle ToReach(const std::string& folder);
  // Reaches the entries of the folder open at folder (O_PATH will do), whose descriptor it
  // takes over.
  static FolderHandle ToReach(Descriptor folder);
  // Opens folder ("" is the top folder) to list its entries. IsOpen() is false when that
  // fails, and errno says why.
  static FolderHandle ToList(const std::string& folder);
  // Lists the folder open at folder, whose descriptor it takes over (closed also on failure).
  static FolderHandle ToList(Descriptor folder);

  bool IsOpen() const { return Fd() >= 0; }
  // The folder's descriptor, for the calls that name an entry in it.
  int Fd() const;
  // Returns the next entry of a folder opened for listing; nullptr at the end, where errno is
  // left 0, or on a failure, where errno says what failed.
  const dirent* Next();

 private:
  Descriptor reach_;
  DIR* list_ = nullptr;
};

// Writes all of bytes at the descriptor's current offset. Returns an empty text on success,
// else what failed.
std::string WriteAll(int fd, std::string_view bytes);

// Writes all of bytes from offset on. Returns an empty text on success, else what failed.
std::string WriteAllAt(int fd, std::string_view bytes, off_t offset);

// Writes the parts one after the other from offset on, in as few calls as the system allows.
// Returns an empty text on success, else what failed.
std::string WritePartsAt(int fd, std::initializer_list<std::string_view> parts, off_t offset);
std::string WritePartsAt(int fd, std::span<const std::string_view> parts, off_t offset);

// Reads length bytes at offset into out, which has room for them. Returns an empty text on
// success, else what failed; a file that ends first gives what_ends + " ends early".
std::string ReadAllInto(int fd, char* out, std::int64_t offset, std::int64_t length,
                        std::string_view what_ends);

// Reads length bytes at offset into out, sized to them; failures as ReadAllInto's.
std::string ReadAllAt(int fd, std::string& out, std::int64_t offset, std::int64_t length,
                      std::string_view what_ends);

}  // namespace ts2
