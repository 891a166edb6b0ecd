#pragma once

#include <cstdint>
#include <string_view>

namespace ts2 {

// How many links lead to files whose names a rename changes.
struct LinkUse {
  std::int64_t names = 0;           // the files renamed that the links name
  std::int64_t links = 0;           // links in pages
  std::int64_t pages = 0;           // the pages that hold them
  std::int64_t symbolic_links = 0;  // symbolic links that lead to them
  bool Any() const { return links > 0 || symbolic_links > 0; }
};

// The answer to the question before a rename that would leave links naming old names.
enum class LinkUpdate {
  kUpdate,      // rename, and update the links
  kRenameOnly,  // rename, and leave the links as they are
  kCancel,      // rename nothing
};

// Everything a job needs from the front end: the window, the command line, or a test fake.
class JobHost {
 public:
  virtual ~JobHost() = default;
  virtual void SetTitle(std::string_view caption) = 0;  // the progress caption
  virtual bool ConfirmDeletion() = 0;                    // the one question Process asks
  // The one question a rename asks, before it renames anything, when use says that links
  // lead to files it renames.
  virtual LinkUpdate AskLinkUpdate(const LinkUse& use) = 0;
  virtual void ReportProblem(std::string_view path, std::string_view what) = 0;
  // One line of what a command did ("undid the process of …"); not a problem.
  virtual void ReportSummary(std::string_view line) = 0;
};

}  // namespace ts2
