#include "walk/caption.h"

#include <charconv>

namespace ts2 {
namespace {

// Appends value as SignedNumber gives it, without a string of its own: a caption is made for
// every file of every walk.
void AppendSignedNumber(std::string& text, std::int64_t value) {
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  if (value >= 0) text += ' ';
  text.append(digits, end.ptr);
}

}  // namespace

std::string SignedNumber(std::int64_t value) {
  std::string text;
  AppendSignedNumber(text, value);
  return text;
}

std::string CountingCaption(const JobState& job) {
  std::string caption;
  caption.reserve(job.CaptionPfx.size() + 24);
  caption += job.CaptionPfx;
  caption += '(';
  AppendSignedNumber(caption, job.FileTotal);
  caption += " )";
  return caption;
}

std::string JobCaption(const JobState& job) {
  std::string caption;
  caption.reserve(job.CaptionPfx.size() + 48);
  caption += job.CaptionPfx;
  caption += " (";
  AppendSignedNumber(caption, job.FileCount);
  caption += " /";
  AppendSignedNumber(caption, job.FileTotal);
  caption += " )";
  return caption;
}

}  // namespace ts2
