#pragma once

#include <string>
#include <string_view>

#include "platform/page_store.h"

namespace ts2 {

// Pages straight on disk, for the work that keeps no journal: each page is read as it stands
// and replaced at once through a temporary file renamed over it (ReplaceThroughTemporary), so
// that a crash leaves the old page or the new one. It holds and queues nothing, and a write
// ignores what it may be asked for beyond the plain replacement.
class DirectPageStore final : public PageStore {
 public:
  std::string ReadPage(const std::string& path, std::string& out, PageRead* read,
                       ReadAhead* ahead) override;
  std::optional<std::int64_t> FileLength(const std::string& path) override;
  std::optional<LocalDate> ModificationDate(const std::string& path,
                                            FolderStatScope* through) override;
  PathInfo InfoOf(const std::string& path) override;
  std::string ReplacePage(const std::string& path, std::string_view head, std::string_view tail,
                          const TextAsRead* as_read, PageTimes* times,
                          const PageWriteOptions* options) override;
  std::string RenameInFolder(const std::string& folder, const std::string& old_name,
                             const std::string& new_name) override;
  std::string RepointLink(const std::string& path, const std::string& old_target,
                          const std::string& new_target) override;
  std::string NoteListPageOpen(const std::string& path) override;
  void NoteListPageClosed(const std::string& path, std::int64_t length,
                          std::uint64_t hash) override;
};

}  // namespace ts2
