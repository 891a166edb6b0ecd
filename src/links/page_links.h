#pragma once

#include <string_view>
#include <vector>

#include "links/link_scan.h"
#include "links/link_target.h"
#include "links/site_files.h"

namespace ts2 {

// One link of a page and where it leads: what a check reports on, and what a rewrite of the
// link would change (the span) and to what it leads now (the file).
struct ResolvedLink {
  LinkSpan span;      // where its text stands in the page
  LinkTarget target;  // where its text leads, character references decoded
  // What the site holds there, for a target in the site; owned by the SiteFiles.
  const FileLookup* file = nullptr;
};

// Returns the base of the page at page_path below the site folder: the first <base href> that
// scan found in page, resolved against the page, or else the page itself. It counts for every
// link of the page, also those before it.
LinkBase PageLinkBase(std::string_view page, const PageScan& scan, std::string_view page_path);

// Resolves one link that a scan found in page against base (a <base href> against the page's
// own base, own_base) and looks it up in files when it stays in the site.
ResolvedLink ResolvePageLink(std::string_view page, const LinkSpan& span, const LinkBase& base,
                             const LinkBase& own_base, SiteFiles& files);

// Resolves every link that scan found in page, which lies at page_path below the site folder
// of files, against the page's base (its first <base href>, or the page itself), and looks
// up each one that stays in the site. links gets one entry per link of the scan, in page
// order; it is cleared first.
void ResolvePageLinks(std::string_view page, const PageScan& scan, std::string_view page_path,
                      SiteFiles& files, std::vector<ResolvedLink>& links);

}  // namespace ts2
