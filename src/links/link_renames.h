#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "links/file_keys.h"
#include "links/link_scan.h"
#include "links/link_table.h"
#include "links/site_files.h"
#include "platform/file_system.h"
#include "walk/job_host.h"
#include "walk/operation.h"
#include "walk/path_list.h"
#include "walk/tool.h"

namespace ts2 {

// What renaming the files of a site does to its links, and the rewrite that keeps them
// leading where they led: fed every file of the site by one walk before anything is renamed,
// told afterwards which files were renamed, it rewrites the name in each link that named one
// of them, and points each symbolic link that led to one at its new name. A link is known by
// the folder it leads into (the folder itself, however the link reaches it) and the name in
// it, so that a link through a linked folder counts too. Links already broken, and links that
// name a folder, are left alone: folders keep their names.
class LinkRenames {
 public:
  using NewName = std::string (*)(std::string_view name);
  LinkRenames(std::string site_root, NewName new_name);

  // One file of the site, as the rename's walk will meet it: a name it will change, and, for a
  // .htm or .html page, the links it holds that name a file whose name changes.
  void NoteFile(Tool& tool, JobHost& host, const std::string& path);

  // Once every file is noted: lets go of what only the noting needed (the site's listings).
  void DoneNoting();

  // Every file noted, in the order the walk met them.
  const PathList& Files() const { return files_in_order_; }

  // Once every file is noted: what renaming them all does to the links.
  LinkUse Planned() const;

  // After the renames: renamed[i] tells whether Files()[i] was renamed. Returns the links that
  // now name files by their old names.
  LinkUse Broken(const std::vector<bool>& renamed) const;

  // After the renames: rewrites the links that name the files renamed, through the command's
  // store, each page changed only in the bytes of those names, and re-points the symbolic
  // links. Returns what it changed. A page changed since its links were read is left alone
  // and reported.
  LinkUse Fix(Tool& tool, JobHost& host, const std::vector<bool>& renamed);

 private:
  static constexpr std::uint32_t kNoFile = UINT32_MAX;
  struct PageFix {
    std::uint32_t file = 0;  // in files_in_order_
    LinkTable::Run links;    // each link's target a key of keys_
    std::uint64_t hash = 0;
    std::size_t length = 0;
    std::string ending;
  };
  struct SymbolicLinkFix {
    std::uint32_t file = 0;   // in files_in_order_
    std::uint32_t key = 0;    // in keys_
    std::size_t name_at = 0;  // where the target's last name starts
    std::string target;
  };

  std::optional<FileId> FolderId(const std::string& folder);
  void NotePage(Tool& tool, JobHost& host, std::uint32_t file);
  void NoteSymbolicLink(std::uint32_t file);
  // The key of a file by the identity of its folder and its name there.
  std::uint32_t KeyOf(const FileId& folder, std::string_view name);
  // For each key: true when it counts (renamed, or to be renamed when renamed is null).
  std::vector<bool> Counting(const std::vector<bool>* renamed) const;
  LinkUse Count(const std::vector<bool>& counting) const;
  // The path of Files()[file] after the renames.
  std::string PathNow(std::uint32_t file, const std::vector<bool>& renamed) const;

  std::string root_;
  NewName new_name_;
  std::optional<SiteFiles> files_;
  std::unordered_map<std::string, std::optional<FileId>> folder_ids_;
  PathList files_in_order_;
  // The files whose names change and the files that the links noted name, by one key each;
  // for each key, the first file of the walk that it names and whose name changes, or kNoFile.
  FileKeys keys_;
  std::vector<std::uint32_t> file_of_key_;
  // Grown a block at a time: a large site's tables are never copied whole into twice the room.
  std::deque<PageFix> pages_;
  // The links that name a file whose name changes, each page's together; a link's new text is
  // made from the page when it is rewritten, so that a large site costs little memory per link.
  LinkTable links_;
  std::vector<LinkTable::Link> page_links_;  // the page at hand's, while it is noted
  std::vector<SymbolicLinkFix> symbolic_links_;
  std::set<FileId> pages_seen_;  // pages with several names: read once
  // What each link text written in the pages of the folder cache_folder_ leads to (a key of
  // keys_, or -1), for pages without a <base href>.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  std::unordered_map<std::string, std::int64_t, TextHash, std::equal_to<>> link_targets_;
  std::string cache_folder_;
  PageScan scan_;
};

// The per-file routine of code 15: notes the file into tool.job.LinkNames.
void NoteLinkNames(Tool& tool, JobHost& host, const std::string& path);

// The readers' scan of each page ahead of that walk, which NoteLinkNames takes instead of its
// own.
PageSurvey LinkNamesSurvey(const Tool& tool);

}  // namespace ts2
