#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "preview/diff_sink.h"
#include "preview/unified_diff.h"

namespace ts2 {

// The summary of a preview as `diffstat -p1` prints it for the preview's text (not on a
// terminal, in a UTF-8 locale): one line per page that adds or removes lines, sorted by the
// bytes of its path, with the number of lines and a bar of "+" and "-" scaled to 80 columns,
// then " N files changed, X insertions(+), Y deletions(-)". Paths are padded by UTF-8
// characters, a byte that is not part of one counting as one; a wide or zero-width character
// also counts as one, where diffstat would pad by its width.
// A rename alone adds and removes no line and is not listed, as diffstat does not list it.
// It keeps a path and two numbers per page, since the columns depend on every page.
class DiffStat {
 public:
  // Adds a page's counts; a page with none is not listed.
  void Add(std::string_view path, const DiffCounts& counts);

  // Writes the lines and the summary.
  void Write(DiffSink& sink) const;

 private:
  struct Entry {
    std::string path;
    std::int64_t insertions = 0;
    std::int64_t deletions = 0;
  };
  std::vector<Entry> entries_;
};

}  // namespace ts2
