/*
 * Owns descriptors and folder streams, and repeats partial reads and writes until the whole range
 * is done. A FolderHandle holds either reach_ or list_, and Fd gives the descriptor of whichever
 * is in use. The transfer functions retry after EINTR, advance by what the system reports, and
 * return an empty text once nothing is left. On failure, part of the bytes may already have been
 * transferred.
 */
#include "platform/descriptor.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

#include "platform/error_text.h"

namespace ts2 {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  // Without this check, a self-move would close the descriptor it is meant to keep.
  if (this != &other) {
    (void)Close();
    fd_ = other.Release();
  }
  return *this;
}

int Descriptor::Close() {
  if (fd_ < 0) return 0;
  // Release sets fd_ to -1 before close runs, so the destructor does not close the same number
  // again, which by then may belong to another file. A failed close is not retried for that reason
  // too.
  const int result = close(Release());
  return result == 0 ? 0 : errno;
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : reach_(std::move(other.reach_)), list_(std::exchange(other.list_, nullptr)) {}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  if (this != &other) {
    if (list_ != nullptr) closedir(list_);
    reach_ = std::move(other.reach_);
    // The source is left with nullptr, so that one owner calls closedir on the stream.
    list_ = std::exchange(other.list_, nullptr);
  }
  return *this;
}

FolderHandle::~FolderHandle() {
  if (list_ != nullptr) closedir(list_);
}

FolderHandle FolderHandle::ToReach(const std::string& folder) {
  FolderHandle handle;
  handle.reach_ =
      Descriptor(open(folder.empty() ? "/" : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return handle;
}

FolderHandle FolderHandle::ToReach(Descriptor folder) {
  FolderHandle handle;
  handle.reach_ = std::move(folder);
  return handle;
}

FolderHandle FolderHandle::ToList(const std::string& folder) {
  FolderHandle handle;
  handle.list_ = opendir(folder.empty() ? "/" : folder.c_str());
  return handle;
}

FolderHandle FolderHandle::ToList(Descriptor folder) {
  FolderHandle handle;
  if (!folder.IsOpen()) return handle;
  // The stream owns the descriptor once it exists; until then the descriptor's owner does.
  handle.list_ = fdopendir(folder.Get());
  // closedir on the stream also closes its descriptor, so folder must give it up here. If
  // fdopendir failed, folder still owns it and closes it on return.
  if (handle.list_ != nullptr) (void)folder.Release();
  return handle;
}

int FolderHandle::Fd() const { return list_ != nullptr ? dirfd(list_) : reach_.Get(); }

const dirent* FolderHandle::Next() {
  if (list_ == nullptr) return nullptr;
  // readdir returns nullptr both at the end and on failure, and leaves errno alone at the end;
  // clearing it first tells the two apart.
  errno = 0;
  return readdir(list_);
}

std::string WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorText(errno);
    }
    // write may take fewer bytes than asked; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::string WriteAllAt(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    ssize_t n = pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorText(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return {};
}

std::string WritePartsAt(int fd, std::initializer_list<std::string_view> parts, off_t offset) {
  return WritePartsAt(fd, std::span<const std::string_view>(parts.begin(), parts.size()), offset);
}

std::string WritePartsAt(int fd, std::span<const std::string_view> parts, off_t offset) {
  std::vector<iovec> left;
  left.reserve(parts.size());
  for (std::string_view part : parts) {
    // iovec has no const form, but pwritev just reads from the parts. Empty parts are dropped, so
    // an empty list returns success without a call.
    if (!part.empty()) left.push_back({const_cast<char*>(part.data()), part.size()});
  }
  std::size_t first = 0;
  while (first < left.size()) {
    // A call takes at most IOV_MAX parts.
    const std::size_t count = std::min<std::size_t>(left.size() - first, IOV_MAX);
    ssize_t n = pwritev(fd, left.data() + first, static_cast<int>(count), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorText(errno);
    }
    offset += n;
    // With parts of 5 and 10 bytes and n = 8, done passes the first part and becomes 3; the second
    // then starts 3 bytes further on with 7 left.
    auto done = static_cast<std::size_t>(n);
    while (first < left.size() && done >= left[first].iov_len) done -= left[first++].iov_len;
    if (first < left.size()) {
      left[first].iov_base = static_cast<char*>(left[first].iov_base) + done;
      left[first].iov_len -= done;
    }
  }
  return {};
}

std::string ReadAllInto(int fd, char* out, std::int64_t offset, std::int64_t length,
                        std::string_view what_ends) {
  const auto size = static_cast<std::size_t>(length);
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = pread(fd, out + got, size - got, static_cast<off_t>(offset) +
                                                    static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorText(errno);
    }
    // pread gives 0 at the end of the file; without this return the loop would not end.
    if (n == 0) return std::string(what_ends) + " ends early";
    got += static_cast<std::size_t>(n);
  }
  return {};
}

std::string ReadAllAt(int fd, std::string& out, std::int64_t offset, std::int64_t length,
                      std::string_view what_ends) {
  // On failure out keeps this size, with its contents partly read, so the caller must check the
  // returned text first.
  out.resize(static_cast<std::size_t>(length));
  return ReadAllInto(fd, out.data(), offset, length, what_ends);
}

}  // namespace ts2
