#include "preview/identical_ends.h"

#include <algorithm>
#include <cstring>

namespace ts2 {
namespace {

// Bytes compared per memcmp before the byte that differs is looked for.
constexpr std::size_t kBlock = 64;

// The number of equal bytes at the start of a and b, at most length.
std::size_t EqualForwardBytes(const char* a, const char* b, std::size_t length) {
  std::size_t at = 0;
  while (length - at >= kBlock && std::memcmp(a + at, b + at, kBlock) == 0) at += kBlock;
  while (at < length && a[at] == b[at]) ++at;
  return at;
}

// The number of equal bytes just before a_end and b_end, at most length.
std::size_t EqualBackwardBytes(const char* a_end, const char* b_end, std::size_t length) {
  std::size_t done = 0;
  while (length - done >= kBlock &&
         std::memcmp(a_end - done - kBlock, b_end - done - kBlock, kBlock) == 0) {
    done += kBlock;
  }
  while (done < length && a_end[-1 - static_cast<std::ptrdiff_t>(done)] ==
                              b_end[-1 - static_cast<std::ptrdiff_t>(done)]) {
    ++done;
  }
  return done;
}

// The old version in memory.
class OldInMemory final : public OldBytes {
 public:
  explicit OldInMemory(std::string_view text) : text_(text) {}
  std::size_t Size() const override { return text_.size(); }
  char At(std::size_t offset) override { return text_[offset]; }
  std::size_t EqualForward(std::size_t offset, const char* other, std::size_t length) override {
    return EqualForwardBytes(text_.data() + offset, other, length);
  }
  std::size_t EqualBackward(std::size_t end, const char* other_end, std::size_t length) override {
    return EqualBackwardBytes(text_.data() + end, other_end, length);
  }

 private:
  std::string_view text_;
};

char OldByte(OldBytes& text, std::size_t offset) {
  return offset < text.Size() ? text.At(offset) : '\n';
}

bool MissesFinalBreak(OldBytes& text) { return text.Size() != 0 && text.At(text.Size() - 1) != '\n'; }
bool MissesFinalBreak(std::string_view text) { return !text.empty() && text.back() != '\n'; }

std::size_t OldSizeWithFinalBreak(OldBytes& text) {
  return text.Size() + (MissesFinalBreak(text) ? 1 : 0);
}

bool AtLineStart(OldBytes& text, std::size_t offset) {
  return offset == 0 || OldByte(text, offset - 1) == '\n';
}

bool AtLineStart(std::string_view text, std::size_t offset) {
  return offset == 0 || ByteWithFinalBreak(text, offset - 1) == '\n';
}

// The offset of the first byte where the texts differ, or the shorter length, counting the
// added final LFs.
std::size_t FirstDifference(OldBytes& old_text, std::string_view new_text) {
  const std::size_t common = std::min(old_text.Size(), new_text.size());
  std::size_t at = old_text.EqualForward(0, new_text.data(), common);
  if (at < common) return at;
  const std::size_t limit = std::min(OldSizeWithFinalBreak(old_text), SizeWithFinalBreak(new_text));
  while (at < limit && OldByte(old_text, at) == ByteWithFinalBreak(new_text, at)) ++at;
  return at;
}

}  // namespace

IdenticalEnds FindIdenticalEnds(std::string_view old_text, std::string_view new_text,
                                std::int64_t horizon) {
  OldInMemory old_bytes(old_text);
  return FindIdenticalEnds(old_bytes, new_text, horizon);
}

IdenticalEnds FindIdenticalEnds(OldBytes& old_text, std::string_view new_text,
                                std::int64_t horizon) {
  const std::size_t old_size = OldSizeWithFinalBreak(old_text);
  const std::size_t new_size = SizeWithFinalBreak(new_text);
  const bool old_missing = MissesFinalBreak(old_text);
  const bool new_missing = MissesFinalBreak(new_text);

  std::size_t at = FirstDifference(old_text, new_text);
  // A final line without its LF never equals one with it: the added LF is not prefix.
  if ((old_size - (old_missing ? 1 : 0) < at) != (new_size - (new_missing ? 1 : 0) < at)) --at;
  // Back to the start of the line, then back `horizon` more lines.
  std::int64_t lines_left = horizon;
  while (at != 0) {
    if (OldByte(old_text, at - 1) == '\n' && lines_left-- == 0) break;
    --at;
  }
  IdenticalEnds ends;
  ends.prefix_end = at;
  ends.old_suffix_begin = old_size;
  ends.new_suffix_begin = new_size;
  // A suffix is only shared when both texts end alike, with or without a final LF.
  if (old_missing != new_missing) return ends;

  std::size_t old_at = old_size;
  std::size_t new_at = new_size;
  // The suffix never reaches into the prefix of the longer text.
  std::size_t stop = ends.prefix_end + (old_size < new_size ? 0 : old_size - new_size);
  if (old_missing && old_at != stop) {
    // The two added LFs.
    --old_at;
    --new_at;
  }
  const std::size_t equal = old_text.EqualBackward(old_at, new_text.data() + new_at, old_at - stop);
  old_at -= equal;
  new_at -= equal;
  stop = old_at;
  // The rest of a line the suffix starts inside goes to the middle, then `horizon` lines more.
  std::int64_t lines = horizon + (AtLineStart(old_text, old_at) && AtLineStart(new_text, new_at) ? 0 : 1);
  while (lines-- > 0 && old_at != old_size) {
    while (OldByte(old_text, old_at++) != '\n') {
    }
  }
  new_at += old_at - stop;
  ends.old_suffix_begin = old_at;
  ends.new_suffix_begin = new_at;
  return ends;
}

}  // namespace ts2
