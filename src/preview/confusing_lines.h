#pragma once

#include <vector>

#include "preview/line_classes.h"

namespace ts2 {

// Per version, per compared line, true when the matching leaves the line out as changed: a
// line that no line of the other version equals, and a line that many lines of the other
// version equal when it stands inside a run of such lines. Leaving them out keeps the matching
// fast and keeps it from pairing stray blank lines across two rewritten blocks; the rule and
// its thresholds are GNU diff's, so that the same lines come out as changed.
struct ConfusingLines {
  std::vector<char> old_lines;
  std::vector<char> new_lines;
};

// Returns the lines of both versions that the matching leaves out.
ConfusingLines FindConfusingLines(const LineClasses& classes);

}  // namespace ts2
