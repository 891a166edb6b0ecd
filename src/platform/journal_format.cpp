/*
 * Turns journal records into bytes and back. A record is a kind byte, its payload's length in
 * eight bytes, the payload, and eight bytes of content hash over the payload; RecordFields builds
 * the fields at the payload's start, and the field readers take them off in the same order, so the
 * two sides must change together. ReadJournal walks from the magic record by record and stops at
 * the first one that is cut, fails its hash, has an unknown kind or has malformed fields, keeping
 * what came before. EndsWithItsEnd answers from the header and the last bytes alone, while
 * AppendRecordAt and AppendEnd cut the file at a given offset before writing there.
 */
#include "platform/journal_format.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/content_hash.h"
#include "platform/descriptor.h"
#include "platform/error_text.h"

namespace ts2 {
namespace {

constexpr std::string_view kJournal = "the journal";

// Takes fields off the front of a view it does not own, so the bytes must outlive it. A read that
// fails returns false, and callers chain reads with && so that nothing is read after the first
// failure.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : rest_(bytes) {}
  bool Number(std::int64_t& value) {
    if (rest_.size() < 8) return false;
    // Copied rather than cast, since a text of any length may come before and leave the number
    // unaligned. The byte order is the machine's own, as PutNumber writes it.
    std::memcpy(&value, rest_.data(), 8);
    rest_.remove_prefix(8);
    return true;
  }
  bool Hash(std::uint64_t& value) {
    std::int64_t number = 0;
    if (!Number(number)) return false;
    value = static_cast<std::uint64_t>(number);
    return true;
  }
  bool Text(std::string& text) {
    std::int64_t length = 0;
    // The length is checked against the bytes left because substr would quietly shorten a text
    // that runs past the end, and a cut path would then pass for a whole one.
    if (!Number(length) || length < 0 || static_cast<std::uint64_t>(length) > rest_.size()) {
      return false;
    }
    text.assign(rest_.substr(0, static_cast<std::size_t>(length)));
    rest_.remove_prefix(static_cast<std::size_t>(length));
    return true;
  }
  // total must be the size of the view the reader was made with. A text of 5 bytes and one number
  // use 8 + 5 + 8 = 21 bytes.
  std::size_t Used(std::size_t total) const { return total - rest_.size(); }

 private:
  std::string_view rest_;
};

// Reads the record at offset at of a journal of size bytes into its kind and its fields (at
// most the first ones of a page's record), after checking its hash over the whole record.
// False when no whole record starts there.
bool ReadWholeRecord(int fd, std::int64_t at, std::int64_t size, char& kind,
                     std::int64_t& length, std::string& fields, std::string& chunk) {
  std::string frame;
  if (at + kRecordFrameSize > size ||
      !ReadAllAt(fd, frame, at, kRecordFrameSize, kJournal).empty()) {
    return false;
  }
  kind = frame[0];
  std::memcpy(&length, frame.data() + 1, 8);
  // The length comes from the file and is not yet covered by any hash, so it is held against the
  // file's size before anything is read by it. A record whose tail never reached the disk ends
  // here.
  if (length < 0 || at + kRecordFrameSize + length + kRecordSumSize > size) return false;
  // The fields come first; page bytes, when the record has them, fill the rest.
  std::int64_t field_length = std::min<std::int64_t>(length, 4096 + PATH_MAX * 3);
  if (!ReadAllAt(fd, fields, at + kRecordFrameSize, field_length, kJournal).empty()) {
    return false;
  }
  ContentHasher hasher;
  hasher.Add(fields);
  // The rest is only hashed, a piece of at most 1 MiB at a time, so a large page never sits in
  // memory whole. With PATH_MAX at 4096, a payload of 3000000 bytes gives 16384 bytes of fields,
  // then pieces of 1048576, 1048576 and 886464.
  for (std::int64_t done = field_length; done < length;) {
    std::int64_t piece = std::min<std::int64_t>(length - done, 1 << 20);
    if (!ReadAllAt(fd, chunk, at + kRecordFrameSize + done, piece, kJournal).empty()) {
      return false;
    }
    hasher.Add(chunk);
    done += piece;
  }
  std::string sum;
  if (!ReadAllAt(fd, sum, at + kRecordFrameSize + length, kRecordSumSize, kJournal).empty()) {
    return false;
  }
  std::uint64_t stored = 0;
  std::memcpy(&stored, sum.data(), 8);
  // Comparing the length as well refuses a payload of which fewer bytes were hashed than the frame
  // promises.
  return hasher.Length() == length && stored == hasher.Value();
}

// Reads the fields of the header record into data.
bool ReadHeader(std::string_view fields, JournalData& data) {
  FieldReader reader(fields);
  bool ok = reader.Text(data.site) && reader.Text(data.command) && reader.Number(data.started_ns);
  // The token is optional: a header that stops after the start time is still accepted, and
  // EndsWithItsEnd then finds no token to compare.
  if (ok && reader.Used(fields.size()) < fields.size()) ok = reader.Number(data.token);
  return ok;
}

// Reads the fields of a record that holds a file's original; its bytes (from keep on) follow
// the fields and fill the record, which begins at at and whose payload holds length bytes.
bool ReadOriginalFields(std::string_view fields, std::int64_t at, std::int64_t length,
                        Record& record) {
  FieldReader reader(fields);
  bool ok = reader.Text(record.path) && reader.Number(record.original_length) &&
            reader.Hash(record.original_hash) && reader.Number(record.mode) &&
            reader.Number(record.mtime_sec) && reader.Number(record.mtime_nsec);
  // A list page's new length and hash are not known before it is written; they come in a later
  // kListPageWritten record.
  if (ok && record.kind != RecordKind::kListPageBefore) {
    ok = reader.Number(record.new_length) && reader.Hash(record.new_hash);
  }
  // The first keep bytes are the same in the old and new text and are not in the journal, so keep
  // can exceed neither length.
  if (ok && record.kind == RecordKind::kPageFromKept) {
    ok = reader.Number(record.keep) && record.keep > 0 &&
         record.keep <= record.original_length && record.keep <= record.new_length;
  }
  // This is where the original's byte number keep sits in the journal, not its byte 0. The stored
  // bytes must end exactly where the payload does: with a path of 10 bytes, a kPageFromKept record
  // has 82 bytes of fields, so an original of 1000 bytes with keep 200 needs a payload of 82 + 800
  // = 882.
  record.original_offset =
      at + kRecordFrameSize + static_cast<std::int64_t>(reader.Used(fields.size()));
  return ok && record.original_offset + record.original_length - record.keep ==
                   at + kRecordFrameSize + length;
}

// Reads the fields of a record that holds runs of a page's blocks (kPageBlocks, kPageAgain);
// the runs' bytes follow the fields, one after the other, and fill the record.
bool ReadRunFields(std::string_view fields, std::int64_t at, std::int64_t length,
                   Record& record) {
  FieldReader reader(fields);
  std::int64_t count = 0;
  bool ok = reader.Text(record.path) && reader.Number(record.original_length) &&
            reader.Hash(record.original_hash) && reader.Number(record.mode) &&
            reader.Number(record.mtime_sec) && reader.Number(record.mtime_nsec) &&
            reader.Number(record.new_length) && reader.Hash(record.new_hash) &&
            reader.Number(count) && count >= 0 &&
            count <= static_cast<std::int64_t>(kMaxRunsPerRecord);
  std::int64_t offset = 0;
  // end is the last page byte of the run before, and -1 lets the first run start at 0. Runs must
  // ascend without overlapping but may touch: after a run at 0 of 4096 bytes, end is 4095, so a
  // next run at 4096 passes and one at 4000 fails.
  std::int64_t end = -1;
  for (std::int64_t i = 0; ok && i < count; ++i) {
    KeptRun run;
    ok = reader.Number(run.at) && reader.Number(run.length) && run.at > end &&
         run.length > 0 && run.length <= length;
    if (!ok) break;
    // Counted from the first run's bytes for now: where those begin is known only once all the run
    // fields are read, and the loop below then adds it. Runs of 4096 and 100 bytes get 0 and 4096
    // here.
    run.journal_offset = offset;
    offset += run.length;
    end = run.at + run.length - 1;
    record.runs.push_back(run);
  }
  if (!ok) return false;
  record.original_offset =
      at + kRecordFrameSize + static_cast<std::int64_t>(reader.Used(fields.size()));
  for (KeptRun& run : record.runs) run.journal_offset += record.original_offset;
  return record.original_offset + offset == at + kRecordFrameSize + length;
}

// Reads the fields of a record of any kind but the header into record, or into data for the
// end record. False when they are not those of its kind.
bool ReadRecordFields(std::string_view fields, std::int64_t at, std::int64_t length,
                      Record& record, JournalData& data) {
  FieldReader reader(fields);
  // Fields are checked for presence, not for leftovers, except in the kinds whose page bytes must
  // fill the payload exactly.
  switch (record.kind) {
    case RecordKind::kHeader:
      return ReadHeader(fields, data);
    case RecordKind::kPage:
    case RecordKind::kPageFromKept:
    case RecordKind::kListPageBefore:
      return ReadOriginalFields(fields, at, length, record);
    case RecordKind::kPageBlocks:
    case RecordKind::kPageAgain:
      return ReadRunFields(fields, at, length, record);
    case RecordKind::kListPageCreated:
    case RecordKind::kTemporary:
      return reader.Text(record.path);
    case RecordKind::kListPageWritten:
      return reader.Text(record.path) && reader.Number(record.new_length) &&
             reader.Hash(record.new_hash);
    case RecordKind::kRename:
      return reader.Text(record.path) && reader.Text(record.from) && reader.Text(record.to);
    case RecordKind::kLinkTarget:
      return reader.Text(record.path) && reader.Text(record.from) && reader.Text(record.to) &&
             reader.Text(record.temporary);
    case RecordKind::kFolderTimes:
      return reader.Text(record.path) && reader.Number(record.mtime_sec) &&
             reader.Number(record.mtime_nsec) && reader.Number(record.after_sec) &&
             reader.Number(record.after_nsec);
    case RecordKind::kEnd:
      // The token in the payload is not compared here; EndsWithItsEnd does that.
      data.ended = true;
      return true;
  }
  return false;
}

// A kind added to the enum must be listed here too, or ReadJournal stops at its first record and
// drops all that follow.
bool IsKnownKind(char kind) {
  switch (static_cast<RecordKind>(kind)) {
    case RecordKind::kHeader:
    case RecordKind::kPage:
    case RecordKind::kPageFromKept:
    case RecordKind::kListPageBefore:
    case RecordKind::kPageBlocks:
    case RecordKind::kPageAgain:
    case RecordKind::kListPageCreated:
    case RecordKind::kListPageWritten:
    case RecordKind::kRename:
    case RecordKind::kLinkTarget:
    case RecordKind::kFolderTimes:
    case RecordKind::kTemporary:
    case RecordKind::kEnd:
      return true;
  }
  return false;
}

}  // namespace

void PutNumber(std::string& out, std::int64_t value) {
  char bytes[8];
  std::memcpy(bytes, &value, sizeof bytes);
  out.append(bytes, sizeof bytes);
}

// The length goes first and no terminator follows, so a text may hold any byte, and an empty one
// still takes eight bytes.
void PutText(std::string& out, std::string_view text) {
  PutNumber(out, static_cast<std::int64_t>(text.size()));
  out.append(text);
}

// length counts the payload alone, without the frame or the hash behind it.
std::string RecordFrame(RecordKind kind, std::int64_t length) {
  std::string frame(1, static_cast<char>(kind));
  PutNumber(frame, length);
  return frame;
}

// The same token gives the same bytes each time, which lets EndsWithItsEnd compare the file's tail
// with a fresh copy. A token takes 9 + 8 + 8 = 25 bytes; token 0 leaves the payload empty, for 17.
std::string EndRecord(std::int64_t token) {
  std::string payload;
  if (token != 0) PutNumber(payload, token);
  std::string record = RecordFrame(RecordKind::kEnd, static_cast<std::int64_t>(payload.size()));
  record.append(payload);
  PutNumber(record, static_cast<std::int64_t>(ContentHash(payload)));
  return record;
}

namespace {

// The fields every record of a page's bytes from before the command starts with: its path,
// and the length, hash, mode and time it had.
void PutPageBefore(std::string& fields, const Record& record) {
  PutText(fields, record.path);
  PutNumber(fields, record.original_length);
  PutNumber(fields, static_cast<std::int64_t>(record.original_hash));
  PutNumber(fields, record.mode);
  PutNumber(fields, record.mtime_sec);
  PutNumber(fields, record.mtime_nsec);
}

}  // namespace

// Gives the fields only: the original's or the runs' bytes must be appended behind them by the
// caller, in the amount the fields state, or the readers refuse the record.
std::string RecordFields(const Record& record) {
  std::string fields;
  switch (record.kind) {
    case RecordKind::kPage:
    case RecordKind::kPageFromKept:
    case RecordKind::kListPageBefore:
      PutPageBefore(fields, record);
      if (record.kind == RecordKind::kListPageBefore) break;
      PutNumber(fields, record.new_length);
      PutNumber(fields, static_cast<std::int64_t>(record.new_hash));
      if (record.kind == RecordKind::kPageFromKept) PutNumber(fields, record.keep);
      break;
    case RecordKind::kPageBlocks:
    case RecordKind::kPageAgain:
      PutPageBefore(fields, record);
      PutNumber(fields, record.new_length);
      PutNumber(fields, static_cast<std::int64_t>(record.new_hash));
      PutNumber(fields, static_cast<std::int64_t>(record.runs.size()));
      // The runs' places in the journal are not stored; ReadRunFields works them out from the
      // order and lengths, so the bytes must follow in this same order.
      for (const KeptRun& run : record.runs) {
        PutNumber(fields, run.at);
        PutNumber(fields, run.length);
      }
      break;
    case RecordKind::kListPageCreated:
    case RecordKind::kTemporary:
      PutText(fields, record.path);
      break;
    case RecordKind::kListPageWritten:
      PutText(fields, record.path);
      PutNumber(fields, record.new_length);
      PutNumber(fields, static_cast<std::int64_t>(record.new_hash));
      break;
    case RecordKind::kRename:
      PutText(fields, record.path);
      PutText(fields, record.from);
      PutText(fields, record.to);
      break;
    case RecordKind::kLinkTarget:
      PutText(fields, record.path);
      PutText(fields, record.from);
      PutText(fields, record.to);
      PutText(fields, record.temporary);
      break;
    case RecordKind::kFolderTimes:
      PutText(fields, record.path);
      PutNumber(fields, record.mtime_sec);
      PutNumber(fields, record.mtime_nsec);
      PutNumber(fields, record.after_sec);
      PutNumber(fields, record.after_nsec);
      break;
    // These two are built elsewhere, the header in JournalFile::Create and the end in EndRecord,
    // so they come back empty here.
    case RecordKind::kHeader:
    case RecordKind::kEnd:
      break;
  }
  return fields;
}

// kPageAgain is left out although it has the same layout as kPageBlocks and carries runs too.
bool HoldsOriginal(const Record& record) {
  return record.kind == RecordKind::kPage || record.kind == RecordKind::kPageFromKept ||
         record.kind == RecordKind::kListPageBefore || record.kind == RecordKind::kPageBlocks;
}

// Unlike HoldsOriginal, this counts kPageAgain and leaves list pages out.
bool IsPageChange(const Record& record) {
  return record.kind == RecordKind::kPage || record.kind == RecordKind::kPageFromKept ||
         record.kind == RecordKind::kPageBlocks || record.kind == RecordKind::kPageAgain;
}

JournalData ReadJournal(int fd) {
  JournalData data;
  struct stat st {};
  if (fstat(fd, &st) != 0) return data;
  std::int64_t size = st.st_size;
  std::string head;
  const auto magic_size = static_cast<std::int64_t>(kJournalMagic.size());
  if (size < magic_size) {
    // A file shorter than the magic counts as cut in it only when all its bytes are the magic's
    // beginning; any other short file is left unmarked.
    data.cut_in_its_magic = ReadAllAt(fd, head, 0, size, kJournal).empty() &&
                            kJournalMagic.starts_with(head);
    return data;
  }
  if (!ReadAllAt(fd, head, 0, magic_size, kJournal).empty() || head != kJournalMagic) {
    return data;
  }
  // Set before any record is read, so a journal with nothing whole behind its magic is readable
  // with no records.
  data.readable = true;
  std::int64_t at = static_cast<std::int64_t>(kJournalMagic.size());
  std::string fields;
  std::string chunk;
  char kind = 0;
  std::int64_t length = 0;
  while (ReadWholeRecord(fd, at, size, kind, length, fields, chunk) && IsKnownKind(kind)) {
    Record record;
    record.kind = static_cast<RecordKind>(kind);
    if (!ReadRecordFields(fields, at, length, record, data)) break;
    // The header's and the end's contents are already in data; records holds only what the command
    // did, in the order it was journaled.
    if (record.kind != RecordKind::kHeader && record.kind != RecordKind::kEnd) {
      data.records.push_back(std::move(record));
    }
    at += kRecordFrameSize + length + kRecordSumSize;
    // Moves only past a record that was read in full, so it is an offset at which the file can be
    // cut without losing a whole record.
    data.whole_end = at;
  }
  return data;
}

bool EndsWithItsEnd(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  std::string fields;
  std::string chunk;
  char kind = 0;
  std::int64_t length = 0;
  JournalData header;
  if (!ReadWholeRecord(fd, static_cast<std::int64_t>(kJournalMagic.size()), st.st_size, kind,
                       length, fields, chunk) ||
      kind != static_cast<char>(RecordKind::kHeader) || !ReadHeader(fields, header) ||
      header.token == 0) {
    return false;
  }
  const std::string end = EndRecord(header.token);
  std::string tail;
  // The size check comes first so that the offset read from cannot be negative. With a token, the
  // last 25 bytes must match.
  return st.st_size >= static_cast<std::int64_t>(end.size()) &&
         ReadAllAt(fd, tail, st.st_size - static_cast<std::int64_t>(end.size()),
                   static_cast<std::int64_t>(end.size()), kJournal)
             .empty() &&
         tail == end;
}

std::string AppendRecordAt(int fd, std::int64_t& at, RecordKind kind, std::string_view fields) {
  std::string record = RecordFrame(kind, static_cast<std::int64_t>(fields.size()));
  record.append(fields);
  PutNumber(record, static_cast<std::int64_t>(ContentHash(fields)));
  // Whatever a record cut short left behind the last whole one goes first.
  if (ftruncate(fd, at) != 0) return ErrorText(errno);
  if (std::string error = WriteAllAt(fd, record, at); !error.empty()) return error;
  if (fdatasync(fd) != 0) return ErrorText(errno);
  // Moves only once the record is durable. After a failure at still marks the end of the last
  // whole record, and the next call cuts off whatever was left there.
  at += static_cast<std::int64_t>(record.size());
  return {};
}

// Cutting first makes the end record the file's very last bytes, where EndsWithItsEnd looks. A
// failure is not reported: a journal whose end could not be written simply reads as unended.
void AppendEnd(int fd, std::int64_t whole_end, std::int64_t token) {
  if (ftruncate(fd, whole_end) == 0 && WriteAllAt(fd, EndRecord(token), whole_end).empty()) {
    fdatasync(fd);
  }
}

}  // namespace ts2
