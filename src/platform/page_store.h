#pragma once

#include <cstddef>
#include <string>

namespace ts2 {

// A change of bytes [at, at + length) of a text into text.
struct TextEdit {
  std::size_t at = 0;
  std::size_t length = 0;
  std::string text;
};

// A problem met with a file that the caller no longer has at hand: a page written in the
// background, a file that a roll-back or an undo could not put back.
struct PageProblem {
  std::string path;
  std::string what;
};

}  // namespace ts2
