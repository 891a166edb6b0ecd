#pragma once

#include <string_view>

namespace ts2 {

// Everything a job needs from the front end: the window, the command line, or a test fake.
class JobHost {
 public:
  virtual ~JobHost() = default;
  virtual void SetTitle(std::string_view caption) = 0;  // the progress caption
  virtual bool ConfirmDeletion() = 0;                    // the one question Process asks
  virtual void ReportProblem(std::string_view path, std::string_view what) = 0;
  // One line of what a command did ("undid the process of …"); not a problem.
  virtual void ReportSummary(std::string_view line) = 0;
};

}  // namespace ts2
