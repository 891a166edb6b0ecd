#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "links/page_links.h"
#include "walk/job_host.h"
#include "walk/tool.h"

namespace ts2 {

struct LinkCheckOptions {
  bool anchors = false;  // a #fragment must name an anchor of the page it leads to
};

// One local link that does not lead where it should.
struct BrokenLink {
  std::string page;    // below the site folder, with "/"
  std::int64_t line = 0;
  std::string target;  // as the page writes it
  // "no such file", "letter case differs from FILE", "leads out of the site", or
  // "no anchor NAME in FILE"; FILE below the site folder as the disk spells it.
  std::string reason;
};

// Returns the line "PAGE:LINE: TARGET: REASON"; a line break or tab inside the target is
// shown as a space, so that every broken link takes one line.
std::string BrokenLinkLine(const BrokenLink& link);

// One check of a site's links, fed one page at a time by the walk.
class LinkCheck {
 public:
  LinkCheck(std::string site_root, LinkCheckOptions options);
  ~LinkCheck();
  LinkCheck(const LinkCheck&) = delete;
  LinkCheck& operator=(const LinkCheck&) = delete;

  // Checks the links of the page at path (full path, inside the site folder), whose text is
  // text. A folder that a link leads into and that cannot be listed is reported, once.
  void CheckPage(JobHost& host, const std::string& path, std::string_view text);

  // Checks the fragments that name pages not yet read, reading those pages through the
  // command's store (a page that cannot be read is reported), and returns every broken link:
  // pages in the order they were checked, each page's links in the order it writes them.
  std::vector<BrokenLink> Finish(Tool& tool, JobHost& host);

 private:
  struct Anchors {
    std::unordered_set<std::string> names;
    bool readable = true;
  };
  struct Found {
    std::size_t page = 0;  // in the order checked
    std::size_t link = 0;  // in page order
    BrokenLink broken;
  };
  struct FragmentToCheck {
    Found where;           // reason still empty
    std::string file;      // the page it names, below the site folder
    std::string fragment;  // as written
  };

  void CheckFile(JobHost& host, const ResolvedLink& link, Found& found);
  Anchors& AnchorsOf(Tool& tool, JobHost& host, const std::string& file);
  void CheckFragment(const Anchors& anchors, FragmentToCheck& check);
  Anchors& NoteAnchors(const std::string& file, std::string_view text, const PageScan& scan);

  SiteFiles files_;
  LinkCheckOptions options_;
  std::size_t pages_ = 0;
  std::vector<Found> found_;
  std::vector<FragmentToCheck> fragments_;
  std::unordered_map<std::string, std::unique_ptr<Anchors>> anchors_;
  std::unordered_set<std::string> unlisted_;  // the folders reported as not listed
  PageScan scan_;                             // reused from page to page
  // The links written in pages of the folder fine_folder_ that were found to lead to a file
  // (or out of the site by a scheme, unchecked), by their text.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  std::unordered_set<std::string, TextHash, std::equal_to<>> fine_links_;
  std::string fine_folder_;
};

// The per-file routine of code 14: checks the links of a .htm or .html page into
// tool.job.Links. A .txt page is plain text and holds no links; it is only counted.
void CheckPageLinks(Tool& tool, JobHost& host, const std::string& path);

}  // namespace ts2
