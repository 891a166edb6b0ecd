#include "stamps/edit_in_place.h"

#include <cstring>

namespace ts2 {

std::size_t EditedSize(std::string_view text, const std::vector<TextEdit>& edits) {
  std::size_t size = text.size();
  for (const TextEdit& edit : edits) size = size - edit.length + edit.text.size();
  return size;
}

void EditInPlace(std::string& text, const std::vector<TextEdit>& edits) {
  if (edits.empty()) return;
  const std::size_t old_size = text.size();
  const std::size_t new_size = EditedSize(text, edits);
  if (new_size > old_size) text.resize(new_size);
  char* data = text.data();
  // The kept spans between edits: span i runs from the end of edit i - 1 to edit i (the last
  // one to the end of the text) and moves by the sum of the edits before it. A span moving
  // towards the start can only land on text that lies before it, which the spans before it
  // have left already, so those move first to last; a span moving towards the end can only
  // land on the spans after it, so those move last to first. The edits' texts go into the
  // gaps once every span stands where it belongs.
  struct Span {
    std::size_t from = 0;
    std::size_t length = 0;
    std::ptrdiff_t shift = 0;
  };
  std::vector<Span> spans;
  spans.reserve(edits.size() + 1);
  std::size_t start = 0;
  std::ptrdiff_t shift = 0;
  for (const TextEdit& edit : edits) {
    spans.push_back({start, edit.at - start, shift});
    shift += static_cast<std::ptrdiff_t>(edit.text.size()) -
             static_cast<std::ptrdiff_t>(edit.length);
    start = edit.at + edit.length;
  }
  spans.push_back({start, old_size - start, shift});
  auto move = [&](const Span& span) {
    if (span.length == 0 || span.shift == 0) return;
    std::memmove(data + static_cast<std::ptrdiff_t>(span.from) + span.shift, data + span.from,
                 span.length);
  };
  for (const Span& span : spans) {
    if (span.shift < 0) move(span);
  }
  for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
    if (span->shift > 0) move(*span);
  }
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const Span& before = spans[i];
    const auto at = static_cast<std::size_t>(
        static_cast<std::ptrdiff_t>(before.from + before.length) + before.shift);
    std::memcpy(data + at, edits[i].text.data(), edits[i].text.size());
  }
  if (new_size < old_size) text.resize(new_size);
}

bool EqualsEdited(std::string_view text, std::string_view base,
                  const std::vector<TextEdit>& edits) {
  if (text.size() != EditedSize(base, edits)) return false;
  std::size_t at = 0;  // in text
  std::size_t copied = 0;  // in base
  auto same = [&](std::string_view part) {
    const bool equal = text.compare(at, part.size(), part) == 0;
    at += part.size();
    return equal;
  };
  for (const TextEdit& edit : edits) {
    if (!same(base.substr(copied, edit.at - copied)) || !same(edit.text)) return false;
    copied = edit.at + edit.length;
  }
  return same(base.substr(copied));
}

}  // namespace ts2
