#include "walk/caption.h"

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

}  // namespace ts2
