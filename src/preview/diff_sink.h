#pragma once

#include <string>
#include <string_view>

namespace ts2 {

// Where a preview's text goes, piece by piece in output order: the command line writes each
// piece to stdout as it comes, so that a site's preview is never held whole. Write may be
// called with any split of the text, also with empty pieces; it must take the bytes as they
// are (they are a page's own bytes, in no known encoding).
class DiffSink {
 public:
  virtual ~DiffSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// A sink that appends everything to a string the caller owns.
class StringSink final : public DiffSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void Write(std::string_view bytes) override { out_.append(bytes); }

 private:
  std::string& out_;
};

}  // namespace ts2
