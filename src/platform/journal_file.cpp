#include "platform/journal_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include "platform/content_hash.h"
#include "platform/error_text.h"
#include "platform/file_system.h"
#include "platform/journal_home.h"

namespace ts2 {
namespace {

std::int64_t NowNs() {
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

std::string JournalFile::Create(const std::string& folder, const std::string& site_root,
                                std::string_view command) {
  std::int64_t started = NowNs();
  path_ = JoinPath(folder, JournalName(started));
  fd_ = Descriptor(open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd_.IsOpen()) return "cannot create the journal " + path_ + ": " + ErrorText(errno);
  // Held for the command's whole life: a free lock on an unfinished journal means a crash.
  if (flock(fd_.Get(), LOCK_EX) != 0) return "cannot lock the journal: " + ErrorText(errno);
  if (std::string error = WriteAllAt(fd_.Get(), kJournalMagic, 0); !error.empty()) {
    return "cannot write the journal: " + error;
  }
  size_ = static_cast<std::int64_t>(kJournalMagic.size());
  std::string header;
  PutText(header, site_root);
  PutText(header, command);
  PutNumber(header, started);
  std::random_device random;
  while (token_ == 0) {
    token_ = static_cast<std::int64_t>((std::uint64_t{random()} << 32) | random());
  }
  PutNumber(header, token_);
  if (std::string error = Append(RecordKind::kHeader, header); !error.empty()) return error;
  records_ = 0;
  folder_ = folder;
  return {};
}

std::string JournalFile::Append(RecordKind kind, std::string_view payload, std::string_view body,
                                std::string_view body_end) {
  const std::string_view bodies[] = {body, body_end};
  return Append(kind, payload, bodies);
}

std::string JournalFile::Append(RecordKind kind, std::string_view payload,
                                std::span<const std::string_view> bodies) {
  if (!fd_.IsOpen()) return "the journal is not open";
  std::size_t bytes = payload.size();
  for (std::string_view body : bodies) bytes += body.size();
  const auto length = static_cast<std::int64_t>(bytes);
  std::vector<std::string_view> parts;
  parts.reserve(bodies.size() + 3);
  const std::string frame = RecordFrame(kind, length);
  parts.push_back(frame);
  parts.push_back(payload);
  // Hashed and written in its parts: the body may be a page of any size, never copied.
  ContentHasher hasher;
  hasher.Add(payload);
  for (std::string_view body : bodies) {
    hasher.Add(body);
    parts.push_back(body);
  }
  std::string sum;
  PutNumber(sum, static_cast<std::int64_t>(hasher.Value()));
  parts.push_back(sum);
  std::string error = WritePartsAt(fd_.Get(), parts, size_);
  if (!error.empty()) {
    // A cut record would hide every record behind it from a reader.
    (void)ftruncate(fd_.Get(), size_);
    return "cannot write the journal: " + error;
  }
  size_ += kRecordFrameSize + length + kRecordSumSize;
  ++records_;
  return {};
}

std::string JournalFile::AppendEach(RecordKind kind, std::span<const std::string> payloads) {
  if (!fd_.IsOpen()) return "the journal is not open";
  if (payloads.empty()) return {};
  std::string bytes;
  for (const std::string& payload : payloads) {
    bytes += RecordFrame(kind, static_cast<std::int64_t>(payload.size()));
    bytes += payload;
    ContentHasher hasher;
    hasher.Add(payload);
    PutNumber(bytes, static_cast<std::int64_t>(hasher.Value()));
  }
  if (std::string error = WriteAllAt(fd_.Get(), bytes, size_); !error.empty()) {
    // A cut record would hide every record behind it from a reader.
    (void)ftruncate(fd_.Get(), size_);
    return "cannot write the journal: " + error;
  }
  size_ += static_cast<std::int64_t>(bytes.size());
  records_ += static_cast<std::int64_t>(payloads.size());
  return {};
}

std::string JournalFile::Sync() const {
  if (!fd_.IsOpen()) return "the journal is not open";
  // Only for measuring what durability costs: a crash may then lose pages.
  static const bool kNoSync = [] {
    const char* text = std::getenv("TESSARINE2_JOURNAL_NO_SYNC");
    return text != nullptr && std::string_view(text) == "1";
  }();
  if (kNoSync) return {};
  if (fdatasync(fd_.Get()) != 0) return "cannot make the journal durable: " + ErrorText(errno);
  // The journal's own name must survive a crash as much as its bytes, from before the first
  // page is overwritten; a command that changes nothing never waits for it.
  std::call_once(name_durable_, [this] {
    Descriptor folder(open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.IsOpen()) fsync(folder.Get());
  });
  return {};
}

void JournalFile::End() {
  AppendEnd(fd_.Get(), size_, token_);
  Close();
}

void JournalFile::Remove() {
  unlink(path_.c_str());
  Close();
}

}  // namespace ts2
