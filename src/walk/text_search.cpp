#include "walk/text_search.h"

#include <string.h>

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ts2 {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

#if defined(__SSE2__)
// Looks for needle (two bytes or more) in text from from on, sixteen places at a time: a place
// is a candidate when it holds the needle's first byte and the needle's length further on its
// last, and only candidates are compared whole. Returns kNone, or text.size() + 1 when the
// candidates cost more comparing than the bytes passed over, where the caller must go on with
// a search whose time cannot grow with the needle's length; *stopped is where to go on.
std::size_t FindByEnds(std::string_view text, std::string_view needle, std::size_t from,
                       std::size_t* stopped) {
  const std::size_t n = needle.size();
  const __m128i first = _mm_set1_epi8(needle.front());
  const __m128i last = _mm_set1_epi8(needle.back());
  const char* base = text.data();
  const std::size_t places = text.size() - n + 1;  // positions where a match may start
  std::size_t compared = 0;
  std::size_t at = from;
  for (; at + 16 <= places; at += 16) {
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at));
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at + n - 1));
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(head, first), _mm_cmpeq_epi8(tail, last))));
    while (mask != 0) {
      const auto bit = static_cast<std::size_t>(__builtin_ctz(mask));
      if (std::memcmp(base + at + bit + 1, needle.data() + 1, n - 2) == 0) return at + bit;
      compared += n;
      mask &= mask - 1;
    }
    if (compared > 4 * (at - from) + 4096) {
      *stopped = at;
      return text.size() + 1;
    }
  }
  for (; at < places; ++at) {
    if (base[at] == needle.front() && base[at + n - 1] == needle.back() &&
        std::memcmp(base + at + 1, needle.data() + 1, n - 2) == 0) {
      return at;
    }
  }
  return kNone;
}
#endif

}  // namespace

std::size_t FindText(std::string_view text, std::string_view needle, std::size_t from) {
  if (from > text.size()) return kNone;
  if (needle.empty()) return from;
  if (needle.size() == 1) return text.find(needle.front(), from);
  if (needle.size() > text.size() - from) return kNone;
#if defined(__SSE2__)
  std::size_t stopped = from;
  const std::size_t quick = FindByEnds(text, needle, from, &stopped);
  if (quick != text.size() + 1) return quick;
  from = stopped;
#endif
  const void* hit =
      memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
  if (hit == nullptr) return kNone;
  return static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

}  // namespace ts2
