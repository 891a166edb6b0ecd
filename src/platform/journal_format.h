#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The bytes of a journal on disk. A journal is kMagic followed by records; each record is
//
//   kind (1 byte) | payload length (8 bytes) | payload | ContentHash of the payload (8 bytes)
//
// with numbers as 8 little-endian bytes and texts as their length followed by their bytes. A
// record cut short by a crash fails its hash, and it and everything behind it is ignored.
namespace ts2 {

inline constexpr std::string_view kJournalMagic = "TS2J\x01\n";

// The command name of the journal that guards an undo's own writes: rolled back, it is no
// command to undo.
inline constexpr std::string_view kUndoCommand = "undo";

// The first byte of each record.
enum class RecordKind : char {
  // site, command, start time in ns, token (journals of old have none)
  kHeader = 'H',
  // a page about to be overwritten: path, original length and hash, mode, time, new length and
  // hash, then the original's bytes
  kPage = 'P',
  // as kPage, followed by keep: the first keep bytes of the original, whole blocks that the
  // change left as they were, are not in the journal; its bytes from keep on follow
  kPageFromKept = 'Q',
  // a page about to be overwritten for the first time in the command: path, original length
  // and hash, mode, time, new length and hash, the runs (see KeptRun), then the original's
  // bytes of those runs one after the other. Every byte of the original outside them is the
  // same in the new text and in every state the command's later changes give the page, but
  // for the runs of the kPageAgain records that follow
  kPageBlocks = 'B',
  // the page of an earlier kPageBlocks record, about to change again in the same command:
  // path, length and hash, mode and time of the page before this change, new length and hash,
  // the runs of bytes this change alters that no earlier record of the page holds, then the
  // bytes those runs had before the command. A change whose runs do not fit one record
  // goes on in another with the same fields
  kPageAgain = 'A',
  // an existing list page about to be emptied: path, length, hash, mode, time, then its bytes
  kListPageBefore = 'O',
  // a list page that the command creates: path
  kListPageCreated = 'C',
  // a list page as the command wrote it whole: path, length, hash
  kListPageWritten = 'L',
  // a name about to change: folder, old name, new name
  kRename = 'R',
  // a symbolic link about to lead elsewhere: its path, old target, new target, and the free
  // name beside it that the new link is made under before it takes the link's place
  kLinkTarget = 'S',
  // a folder in whose names the command made a change: path, its time before (s, ns), its
  // time when the command ended (s, ns)
  kFolderTimes = 'F',
  // a temporary file about to be made beside a page, under this name, which did not exist:
  // path. Only a temporary so recorded is ever removed, by a roll-back
  kTemporary = 'T',
  // the command ended: the header's token
  kEnd = 'E',
};

// The bytes of a record's kind and payload length, which come before its payload.
inline constexpr std::int64_t kRecordFrameSize = 9;
// The bytes of a record's hash, which come after its payload.
inline constexpr std::int64_t kRecordSumSize = 8;

// Appends value to out as 8 bytes.
void PutNumber(std::string& out, std::int64_t value);

// Appends text to out as its length and its bytes.
void PutText(std::string& out, std::string_view text);

// Returns the frame of a record of kind whose payload holds length bytes.
std::string RecordFrame(RecordKind kind, std::int64_t length);

// Returns the end record that repeats token (none in journals of old, token 0).
std::string EndRecord(std::int64_t token);

// Bytes of a page from before the command, a stretch that a change alters (journals of old
// hold whole blocks of kJournalBlock bytes): where they lie in the page, how many, and where
// they sit in the journal.
struct KeptRun {
  std::int64_t at = 0;
  std::int64_t length = 0;
  std::int64_t journal_offset = 0;  // read back only
};

// The blocks in which a page's record looks for what it keeps (page_before).
inline constexpr std::int64_t kJournalBlock = 4096;
// The most runs one record holds: its fields stay small enough to be read in one go.
inline constexpr std::size_t kMaxRunsPerRecord = 256;

// One record read back. Fields that its kind lacks keep their zero values.
struct Record {
  RecordKind kind = RecordKind::kHeader;
  std::string path;   // the file's; for kRename and kFolderTimes, the folder's
  std::string from;   // kRename; kLinkTarget: the old target
  std::string to;     // kRename; kLinkTarget: the new target
  std::string temporary;  // kLinkTarget
  std::int64_t original_length = 0;
  std::uint64_t original_hash = 0;
  std::int64_t original_offset = 0;  // where the original's bytes (from keep on) sit in the journal
  std::int64_t keep = 0;             // kPageFromKept
  std::int64_t mode = 0;
  std::int64_t mtime_sec = 0;  // the page's time before the change; kFolderTimes: the folder's
  std::int64_t mtime_nsec = 0;
  std::int64_t new_length = 0;  // kPage, kPageFromKept, kListPageWritten
  std::uint64_t new_hash = 0;
  std::int64_t after_sec = 0;  // kFolderTimes: the folder's time when the command ended
  std::int64_t after_nsec = 0;
  std::vector<KeptRun> runs;  // kPageBlocks, kPageAgain
};

// Returns the fields of record as its kind writes them, without the original's bytes that
// follow them in the records that hold one; nothing for the header and the end, which have
// fields of their own.
std::string RecordFields(const Record& record);

// Returns true for the records that begin a file's change: those that hold its original
// bytes (kPage, kPageFromKept, kListPageBefore) or the blocks of it that the command changes
// (kPageBlocks).
bool HoldsOriginal(const Record& record);

// Returns true for the records of a page overwritten in place: kPage, kPageFromKept,
// kPageBlocks and kPageAgain.
bool IsPageChange(const Record& record);

// A journal read back whole.
struct JournalData {
  bool readable = false;  // it begins with kJournalMagic
  // It is shorter than kJournalMagic and begins as it does: made, but cut off before its first
  // bytes were whole, so that it holds no record.
  bool cut_in_its_magic = false;
  bool ended = false;
  std::string site;
  std::string command;
  std::int64_t started_ns = 0;
  // Chosen at random by the command and repeated in its end record, so that no page's bytes
  // in a record cut short can pass for that end; 0 in journals that have none.
  std::int64_t token = 0;
  std::int64_t whole_end = 0;  // where the last whole record ends
  std::vector<Record> records;  // all but the header and the end
};

// Reads every whole record of the journal open at fd; a record cut short, and everything
// behind it, is left out.
JournalData ReadJournal(int fd);

// Returns true when the journal open at fd ends with its own end record; false when it does
// not, or when it has no token to tell it by (a reader must then read it whole).
bool EndsWithItsEnd(int fd);

// Appends a record of kind with fields to the journal open at fd at at, the end of its last
// whole record, makes it durable, and moves at behind it. Returns an empty text on success.
std::string AppendRecordAt(int fd, std::int64_t& at, RecordKind kind, std::string_view fields);

// Ends the journal open at fd right behind its last whole record, at whole_end, and makes that
// durable: a record cut short in between would hide the end from every reader.
void AppendEnd(int fd, std::int64_t whole_end, std::int64_t token);

}  // namespace ts2
