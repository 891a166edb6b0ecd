#include "walk/caption.h"

#include "platform/file_system.h"

namespace ts2 {

std::string SignedNumber(std::int64_t value) {
  std::string digits = std::to_string(value);
  return value < 0 ? digits : " " + digits;
}

std::string CountingCaption(const JobState& job) {
  return job.CaptionPfx + "(" + SignedNumber(job.FileTotal) + " )";
}

std::string JobCaption(const JobState& job) {
  return job.CaptionPfx + " (" + SignedNumber(job.FileCount) + " /" + SignedNumber(job.FileTotal) +
         " )";
}

std::string ParentFolder(const std::string& path) {
  if (path.empty()) return path;
  std::string folder = path.substr(0, path.size() - 1);
  while (!folder.empty() && folder.back() != kSeparator) folder.pop_back();
  if (!folder.empty()) folder.pop_back();
  return folder;
}

}  // namespace ts2
