#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "platform/descriptor.h"
#include "platform/journal_format.h"

namespace ts2 {

// The journal of one running command on disk: made with its header and locked for the
// command's whole life (a free lock on an unfinished journal means a crash), appended to
// record by record, made durable in batches, then ended or removed.
class JournalFile {
 public:
  JournalFile() = default;
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;

  // Makes the journal of command over site_root (a real path) in folder, which exists.
  // Returns an empty text on success, else what failed; the journal is then not open.
  std::string Create(const std::string& folder, const std::string& site_root,
                     std::string_view command);

  bool IsOpen() const { return fd_.IsOpen(); }
  int Fd() const { return fd_.Get(); }
  const std::string& Path() const { return path_; }
  // Where the next record will begin.
  std::int64_t Size() const { return size_; }
  // The records appended after the header.
  std::int64_t Records() const { return records_; }

  // Appends one record of kind whose payload is payload followed by body and body_end.
  // Returns an empty text on success, else what failed; the journal then ends as it did.
  std::string Append(RecordKind kind, std::string_view payload, std::string_view body = {},
                     std::string_view body_end = {});
  // Appends one record of kind whose payload is payload followed by each of bodies.
  std::string Append(RecordKind kind, std::string_view payload,
                     std::span<const std::string_view> bodies);

  // Appends one record of kind for each of payloads, all in one write: all of them, or none
  // and what failed.
  std::string AppendEach(RecordKind kind, std::span<const std::string> payloads);

  // Makes every record appended so far durable, and the journal's name with them. Returns an
  // empty text on success, else what failed. Safe to call from one other thread while no
  // record is appended.
  std::string Sync() const;

  // Ends the journal behind its last record and closes it.
  void End();

  // Removes the journal, while it is still locked so that no other start takes it for a
  // crashed command's, and closes it.
  void Remove();

  // Closes the journal as it is.
  void Close() { (void)fd_.Close(); }

 private:
  Descriptor fd_;
  std::string path_;
  std::string folder_;
  std::int64_t size_ = 0;
  std::int64_t records_ = 0;
  std::int64_t token_ = 0;  // repeated by the end record
  mutable std::once_flag name_durable_;
};

}  // namespace ts2
