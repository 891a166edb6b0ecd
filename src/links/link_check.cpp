/*
 * Checks the links of a site's pages and collects the broken ones. CheckPage scans a page, notes
 * its anchors if asked, resolves the links and passes the doubtful ones to CheckFile, which
 * records a fault or, for a fragment of a page not yet read, puts the link by in fragments_.
 * Finish settles those, reading pages as needed, and sorts found_, so it has to come after the
 * last CheckPage. Both phases share anchors_, which spares a page a second reading for its
 * anchors.
 */
#include "links/link_check.h"

#include <algorithm>
#include <optional>

#include "platform/file_system.h"
#include "walk/caption.h"
#include "walk/page_io.h"

namespace ts2 {
namespace {

// A fragment that names no anchor still leads somewhere: "#" and "#top" go to the top of
// the page.
bool NeedsNoAnchor(std::string_view fragment) {
  if (fragment.empty()) return true;
  if (fragment.size() != 3) return false;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  return lower(fragment[0]) == 't' && lower(fragment[1]) == 'o' && lower(fragment[2]) == 'p';
}

}  // namespace

std::string BrokenLinkLine(const BrokenLink& link) {
  std::string target = link.target;
  for (char& c : target) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return link.page + ":" + std::to_string(link.line) + ": " + target + ": " + link.reason;
}

LinkCheck::LinkCheck(std::string site_root, LinkCheckOptions options)
    : files_(std::move(site_root)), options_(options) {}

LinkCheck::~LinkCheck() = default;

LinkCheck::Anchors& LinkCheck::NoteAnchors(const std::string& file, std::string_view text,
                                           const PageScan& scan) {
  auto anchors = std::make_unique<Anchors>();
  for (const AnchorSpan& anchor : scan.anchors) {
    anchors->names.insert(DecodeCharacterReferences(SpanText(text, anchor.offset, anchor.length)));
  }
  auto& slot = anchors_[file];
  slot = std::move(anchors);
  return *slot;
}

LinkCheck::Anchors& LinkCheck::AnchorsOf(Tool& tool, JobHost& host, const std::string& file) {
  if (auto known = anchors_.find(file); known != anchors_.end()) return *known->second;
  std::string text;
  if (!ReadPage(tool, host, JoinPath(files_.Root(), file), text)) {
    // The failure is remembered too, so the page is tried once here and the fragments that name it
    // are not called broken.
    auto& slot = anchors_[file];
    slot = std::make_unique<Anchors>();
    slot->readable = false;
    return *slot;
  }
  PageScan scan;
  ScanOptions options;
  options.anchors = true;
  options.lines = false;
  ScanPage(text, options, scan);
  return NoteAnchors(file, text, scan);
}

void LinkCheck::CheckFragment(const Anchors& anchors, FragmentToCheck& check) {
  if (!anchors.readable) return;
  const std::string name = PercentDecode(check.fragment);
  // Either spelling counts: the fragment "a%20b" fits an anchor named "a%20b" or "a b".
  if (anchors.names.contains(check.fragment) || anchors.names.contains(name)) return;
  check.where.broken.reason = "no anchor " + name + " in " + check.file;
  found_.push_back(std::move(check.where));
}

// Moves found away when it records or defers the link, so the caller must not use it afterwards.
// The null test comes before the other reads of link.file.
void LinkCheck::CheckFile(JobHost& host, const ResolvedLink& link, Found& found) {
  const LinkTarget& target = link.target;
  if (target.kind == TargetKind::kOutOfSite) {
    found.broken.reason = "leads out of the site";
  } else if (link.file == nullptr || link.file->status == FileStatus::kMissing) {
    found.broken.reason = "no such file";
  } else if (link.file->status == FileStatus::kUnlisted) {
    // A folder that cannot be listed proves nothing about the link, so it goes to the host as a
    // problem and not into found_; insert succeeds the first time only, which keeps it to one
    // report.
    if (unlisted_.insert(link.file->name).second) {
      host.ReportProblem(link.file->name, "cannot list the folder: " + link.file->error);
    }
    return;
  } else if (link.file->status == FileStatus::kCaseDiffers) {
    found.broken.reason = "letter case differs from " + link.file->name;
  } else {
    // Found: only its fragment can still be wrong.
    if (!options_.anchors || !target.has_fragment || NeedsNoAnchor(target.fragment) ||
        link.file->kind != PathKind::kFile || !IsMarkupPage(link.file->name)) {
      return;
    }
    FragmentToCheck check{std::move(found), link.file->name, target.fragment};
    // Anchors already noted settle the fragment at once; the rest wait for Finish, as the walk may
    // still read their pages.
    if (auto known = anchors_.find(check.file); known != anchors_.end()) {
      CheckFragment(*known->second, check);
    } else {
      fragments_.push_back(std::move(check));
    }
    return;
  }
  found_.push_back(std::move(found));
}

void LinkCheck::CheckPage(JobHost& host, const std::string& path, std::string_view text) {
  const std::size_t page = pages_++;
  const std::string& root = files_.Root();
  // Cuts off the root and one separator: with root "/www/site", "/www/site/a/b.htm" becomes
  // "a/b.htm".
  const std::string page_path =
      path.size() > root.size() + 1 ? path.substr(root.size() + 1) : std::string();
  ScanOptions scan_options;
  scan_options.anchors = options_.anchors;
  scan_options.lines = false;  // counted below for the few links that are reported
  ScanPage(text, scan_options, scan_);
  // Comes before the links, so that a "#part" into this same page finds its anchors.
  if (options_.anchors) NoteAnchors(page_path, text, scan_);
  const LinkBase own_base = PageBase(page_path);
  const bool has_base = std::any_of(scan_.links.begin(), scan_.links.end(),
                                    [](const LinkSpan& span) { return span.kind == LinkKind::kBase; });
  const LinkBase base = has_base ? PageLinkBase(text, scan_, page_path) : own_base;
  // The pages of a folder come one after another in the walk, and most of them write the same
  // links, which lead to the same files from any page of the folder.
  if (own_base.folder != fine_folder_) {
    fine_links_.clear();
    fine_folder_ = own_base.folder;
  }
  std::optional<LineCounter> lines;
  for (std::size_t i = 0; i < scan_.links.size(); ++i) {
    const LinkSpan& span = scan_.links[i];
    // The base is where the other links start from; its own faults show in theirs.
    if (span.kind == LinkKind::kBase) continue;
    const std::string_view written = SpanText(text, span.offset, span.length);
    // With a BASE the same text can lead elsewhere, so such a page neither uses nor fills
    // fine_links_.
    if (!has_base && fine_links_.contains(written)) continue;
    const ResolvedLink link = ResolvePageLink(text, span, base, own_base, files_);
    const LinkTarget& target = link.target;
    // When anchors are checked, a link with a fragment is not remembered as fine: "#part" means
    // another page's anchor in each page that writes it.
    const bool fine = target.kind == TargetKind::kNotLocal ||
                      (target.kind == TargetKind::kInSite && link.file != nullptr &&
                       link.file->status == FileStatus::kFound &&
                       (!options_.anchors || !target.has_fragment));
    if (fine) {
      if (!has_base) fine_links_.emplace(written);
      continue;
    }
    // Made at the first link that needs a line number, so a page without such links does no
    // counting.
    if (!lines) lines.emplace(text);
    Found found{page, i, BrokenLink{page_path, lines->LineAt(span.offset), std::string(written), {}}};
    CheckFile(host, link, found);
  }
}

std::vector<BrokenLink> LinkCheck::Finish(Tool& tool, JobHost& host) {
  for (FragmentToCheck& check : fragments_) {
    CheckFragment(AnchorsOf(tool, host, check.file), check);
  }
  fragments_.clear();
  // Deferred fragments were added last; here page 0, link 4 goes back ahead of page 2, link 1.
  std::stable_sort(found_.begin(), found_.end(), [](const Found& a, const Found& b) {
    return a.page != b.page ? a.page < b.page : a.link < b.link;
  });
  std::vector<BrokenLink> broken;
  broken.reserve(found_.size());
  for (Found& found : found_) broken.push_back(std::move(found.broken));
  found_.clear();
  return broken;
}

void CheckPageLinks(Tool& tool, JobHost& host, const std::string& path) {
  // Set before the tests, so the title moves on for skipped pages too.
  host.SetTitle(JobCaption(tool.job));
  if (tool.job.Links == nullptr || !IsMarkupPage(path)) return;
  std::string& text = tool.job.PageBuffer;
  if (!ReadPage(tool, host, path, text)) return;
  tool.job.Links->CheckPage(host, path, text);
}

}  // namespace ts2
