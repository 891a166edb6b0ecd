#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ts2 {

// The part of two versions of a page that a line diff must look at, found on bytes before any
// line is split: the equal prefix and the equal suffix are skipped but for `horizon` lines on
// each side (and one more line behind the middle when the suffix starts inside a line), which
// the matching needs to slide a change into. Offsets count in each text as if a text that is
// not empty and does not end in LF had one more LF at its end; the middle then holds whole
// lines of that form.
//
// The rule is GNU diff's own (its horizon and its suffix limits), since which lines are looked
// at decides, through the rare-line rule, which of several shortest diffs comes out.
struct IdenticalEnds {
  std::size_t prefix_end = 0;  // the same in both texts, at the start of a line
  std::size_t old_suffix_begin = 0;
  std::size_t new_suffix_begin = 0;
};

// The old version's bytes as the search reads them: in memory, or read piece by piece from a
// file when the page is too large to hold beside its new version.
class OldBytes {
 public:
  virtual ~OldBytes() = default;
  virtual std::size_t Size() const = 0;
  // Returns the byte at offset, which is below Size().
  virtual char At(std::size_t offset) = 0;
  // Returns the number of bytes from offset on that equal those of other, at most length.
  virtual std::size_t EqualForward(std::size_t offset, const char* other, std::size_t length) = 0;
  // Returns the number of bytes just before end that equal those just before other_end, at
  // most length.
  virtual std::size_t EqualBackward(std::size_t end, const char* other_end,
                                    std::size_t length) = 0;
};

// Returns the middle of old_text and new_text as described above.
IdenticalEnds FindIdenticalEnds(std::string_view old_text, std::string_view new_text,
                                std::int64_t horizon);
IdenticalEnds FindIdenticalEnds(OldBytes& old_text, std::string_view new_text,
                                std::int64_t horizon);

// Returns text's byte at offset, counting the LF that ends a text with no final LF.
inline char ByteWithFinalBreak(std::string_view text, std::size_t offset) {
  return offset < text.size() ? text[offset] : '\n';
}

// Returns text's length counting the LF that ends a text with no final LF.
inline std::size_t SizeWithFinalBreak(std::string_view text) {
  return text.empty() || text.back() == '\n' ? text.size() : text.size() + 1;
}

}  // namespace ts2
