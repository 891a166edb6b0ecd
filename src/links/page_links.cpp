/*
 * Takes the links of a scan from their bytes in the page to what the site holds for them. The base
 * is worked out once per page, then each span is decoded, resolved and looked up on its own. Each
 * ResolvedLink only points to its lookup, so ResolvePageLinks, which gathers many of them, needs a
 * SiteFiles that keeps its lookups.
 */
#include "links/page_links.h"

#include <string>

namespace ts2 {

LinkBase PageLinkBase(std::string_view page, const PageScan& scan, std::string_view page_path) {
  LinkBase own_base = PageBase(page_path);
  for (const LinkSpan& span : scan.links) {
    if (span.kind == LinkKind::kBase) {
      return BaseOf(DecodeCharacterReferences(SpanText(page, span.offset, span.length)),
                    own_base);
    }
  }
  return own_base;
}

ResolvedLink ResolvePageLink(std::string_view page, const LinkSpan& span, const LinkBase& base,
                             const LinkBase& own_base, SiteFiles& files) {
  ResolvedLink link;
  link.span = span;
  // A base is taken from the page, not from another base.
  link.target = ResolveLink(DecodeCharacterReferences(SpanText(page, span.offset, span.length)),
                            span.kind == LinkKind::kBase ? own_base : base);
  // Links that leave the site, or hold a name no file can have, are not looked up and keep a null
  // file.
  if (link.target.kind == TargetKind::kInSite && !link.target.no_such_name) {
    link.file = &files.Find(link.target.path, link.target.names_folder);
  }
  return link;
}

void ResolvePageLinks(std::string_view page, const PageScan& scan, std::string_view page_path,
                      SiteFiles& files, std::vector<ResolvedLink>& links) {
  links.clear();
  const LinkBase own_base = PageBase(page_path);
  const LinkBase base = PageLinkBase(page, scan, page_path);
  links.reserve(scan.links.size());
  for (const LinkSpan& span : scan.links) {
    links.push_back(ResolvePageLink(page, span, base, own_base, files));
  }
}

}  // namespace ts2
