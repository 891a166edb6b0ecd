/*
 * Keeps page changes in memory by file identity and rebuilds a page's new text on demand from its
 * bytes on disk. Making a text also leaves those bytes cached for OriginalOf, until the next text
 * replaces them.
 */
#include "platform/held_pages.h"

#include <utility>

namespace ts2 {

const HeldPage* HeldPages::Find(const FileId& id) const {
  auto found = held_.find(id);
  return found == held_.end() ? nullptr : &found->second;
}

void HeldPages::Hold(const FileId& id, HeldPage page) { held_[id] = std::move(page); }

std::optional<HeldPage> HeldPages::Take(const FileId& id) {
  auto found = held_.find(id);
  if (found == held_.end()) return std::nullopt;
  HeldPage page = std::move(found->second);
  held_.erase(found);
  return page;
}

HeldPage HeldPages::TakeFirst() {
  HeldPage page = std::move(held_.begin()->second);
  held_.erase(held_.begin());
  return page;
}

std::string HeldPages::TextOf(const HeldPage& page, std::string& error, int fd,
                              const struct stat* st, ReadAhead* pace) {
  // Cleared first, so that after any failure below OriginalOf does not match the held page's path
  // to bytes that were refused.
  original_path_.clear();
  std::string failed;
  if (fd >= 0 && st != nullptr) {
    failed = ReadOpenFile(fd, *st, original_, pace);
    original_signature_ = SignatureOfStat(*st);
  } else {
    failed = ReadWholeFile(page.path, original_, &original_signature_);
  }
  if (!failed.empty()) {
    error = failed;
    return {};
  }
  if (original_signature_ != page.disk || original_.size() < page.cut) {
    error = "changed by another program during the command";
    return {};
  }
  original_path_ = page.path;
  std::string text;
  text.reserve(static_cast<std::size_t>(page.length));
  std::size_t copied = 0;
  // Offsets count in the original bytes, so edits must be ascending and not overlap. With
  // "abcdef", an edit at 2 of length 3 to "X", cut 6 and tail "!", the result is "abXf!".
  for (const TextEdit& edit : page.edits) {
    text.append(original_, copied, edit.at - copied);
    text.append(edit.text);
    copied = edit.at + edit.length;
  }
  text.append(original_, copied, page.cut - copied);
  text.append(page.tail);
  return text;
}

const std::string* HeldPages::OriginalOf(const std::string& path,
                                         const FileSignature& disk) const {
  return original_path_ == path && original_signature_ == disk ? &original_ : nullptr;
}

}  // namespace ts2
