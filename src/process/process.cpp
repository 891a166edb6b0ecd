#include "process/process.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "links/link_check.h"
#include "links/link_renames.h"
#include "lists/index.h"
#include "lists/list_pages.h"
#include "lists/validation_page.h"
#include "platform/file_system.h"
#include "platform/free_memory.h"
#include "platform/journal_home.h"
#include "platform/journaled_store.h"
#include "process/job_summary.h"
#include "rename/filename_case.h"
#include "stamps/stamps.h"
#include "stats/statistics.h"
#include "text/alt_text.h"
#include "text/case.h"
#include "text/encodings.h"
#include "text/find_replace.h"
#include "text/new_lines.h"
#include "text/tag_case.h"
#include "walk/caption.h"
#include "walk/page_io.h"

namespace ts2 {
namespace {

void SizeStamps(Tool& tool, JobHost& host, const std::string& path) {
  UpdatePageStamps(tool, host, path, Operation::kSizeStamps);
}
void DateStamps(Tool& tool, JobHost& host, const std::string& path) {
  UpdatePageStamps(tool, host, path, Operation::kDateStamps);
}

// Tag case and ALT text rewrite markup: a ".txt" page quotes "<img ...>" or "<name@host>" as
// text. Find and replace, line breaks and stamps are for every page.
constexpr bool kReads = true;
constexpr bool kChanges = true;
constexpr bool kMarkup = true;
using enum Operation;
constexpr OperationRow kRows[] = {
    // operation, routine, caption prefix, command, reads pages, changes pages, markup only,
    // the readers' survey
    {kFindReplace, FindReplacePage, "Tessarine 2: Find and replace", "", kReads, kChanges, false,
     FindReplaceSurvey},
    {kTagCase, ConvertTagCase, "Tessarine 2: HTML Tag Case Conversion", "", kReads, kChanges,
     kMarkup},
    {kAltText, CheckAltText, "Tessarine 2: ALT Text Checking/Insertion", "", kReads, kChanges,
     kMarkup},
    {kNewLines, ConvertNewLines, "Tessarine 2: NewLine Code Conversion", "", kReads, kChanges,
     false},
    {kSizeStamps, SizeStamps, "Tessarine 2: File Size Checking", "", kReads, kChanges, false},
    {kValidationLink, AddValidationLink, "Tessarine 2: Creating Validation Links", "", false,
     false, false},
    {kFileListEntry, AddFileListEntry, "Tessarine 2: Creating File List", "", false, false,
     false},
    {kUpperName, UpperFilename, "Tessarine 2: Uppercase Filenames", "upper", false, false, false},
    {kLowerName, LowerFilename, "Tessarine 2: Lowercase Filenames", "lower", false, false, false},
    {kProperName, ProperFilename, "Tessarine 2: Propercase Filenames", "proper", false, false,
     false},
    {kDateStamps, DateStamps, "Tessarine 2: File Datestamp Checking", "", kReads, kChanges, false},
    {kCount, nullptr, "Tessarine 2: Counting Files", "", false, false, false},
    {kFileStats, AddFileStats, "Tessarine 2: Getting File Stats", "stats", false, false, false},
    {kIndex, CollectPageIndex, "Tessarine 2: Creating Index", "", kReads, false, false},
    // The link walks read only the markup pages among the files they are handed.
    {kLinkCheck, CheckPageLinks, "Tessarine 2: Checking Links", "", kReads, false, false, nullptr,
     kMarkup},
    {kLinkNames, NoteLinkNames, "Tessarine 2: Reading Links", "", kReads, false, false,
     LinkNamesSurvey, kMarkup},
    {kNewestDate, NoteNewestDate, "", "", false, false, false},
};
constexpr OperationTable kOperations{kRows};

const OperationRow& RowOf(Operation operation) { return *kOperations.Find(operation); }

// The name the summary line gives a rename.
std::string_view RenameJobName(Operation operation) {
  switch (operation) {
    case kUpperName:
      return "UPPER case names";
    case kLowerName:
      return "lower case names";
    default:
      return "Proper case names";
  }
}

// One job walk: its caption prefix, the counter from zero, the whole site.
void RunWalk(Tool& tool, JobHost& host, Operation operation, bool all_files = false) {
  tool.job.CaptionPfx = std::string(RowOf(operation).caption);
  tool.job.FileCount = 0;
  WalkFolder(tool, host, tool.job.SiteRoot, operation, all_files);
}

// A job starts with nothing counted yet.
void StartTally(Tool& tool, bool count_once = false) {
  GiveBackFreeMemory();
  tool.job.Tally = JobTally{};
  tool.job.Tally.count_once = count_once;
}

// One page job's walk, and its summary line.
void RunPageJob(Tool& tool, JobHost& host, Operation operation, std::string_view job) {
  StartTally(tool);
  RunWalk(tool, host, operation);
  host.ReportSummary(PagesChangedLine(job, tool.job.Tally));
}

void CountPass(Tool& tool, JobHost& host, bool all_files) {
  tool.job.CaptionPfx = std::string(RowOf(Operation::kCount).caption);
  tool.job.FileTotal = 0;
  WalkFolder(tool, host, tool.job.SiteRoot, Operation::kCount, all_files);
}

// Returns true when find and replace is to run, with FindTxt and ReplTxt prepared.
bool PrepareFindReplace(Tool& tool, JobHost& host, const ProcessRequest& request) {
  if (request.RepDta.empty()) return false;
  tool.job.FindTxt = ExpandSearchCodes(request.RepDta);
  if (!request.RpWDta.empty()) {
    tool.job.ReplTxt = ExpandSearchCodes(request.RpWDta);
  } else {
    if (!host.ConfirmDeletion()) return false;
    tool.job.ReplTxt.clear();
  }
  // A lone bar expands to nothing; an empty pattern would match everywhere without end.
  if (tool.job.FindTxt.empty()) {
    host.ReportProblem("Replace", "the find text is empty once its | codes are expanded; "
                                  "find and replace skipped");
    return false;
  }
  // The walk counts the matches of the other encoding's form too, to tell a text typed in
  // UTF-8 from pages in Latin-1, or the other way round.
  std::optional<OtherEncoding> other = OtherEncodingOf(tool.job.FindTxt);
  tool.job.FindTxtOther = other ? std::move(other->text) : std::string();
  tool.job.FindTxtOtherIsUtf8 = other && other->is_utf8;
  return true;
}

// Returns the matches replaced.
std::int64_t RunFindReplace(Tool& tool, JobHost& host, const ProcessRequest& request) {
  StartTally(tool);
  RunWalk(tool, host, Operation::kFindReplace);
  // A text typed in Latin-1 is shown in UTF-8, as the lines are shown.
  std::string shown = request.RepDta;
  if (tool.job.FindTxtOtherIsUtf8) {
    if (std::optional<OtherEncoding> utf8 = OtherEncodingOf(shown)) shown = std::move(utf8->text);
  }
  host.ReportSummary(FindReplaceLine(tool.job.Tally, shown, tool.job.FindTxtOtherIsUtf8));
  tool.job.FindTxtOther.clear();
  return tool.job.Tally.matches;
}

}  // namespace

const OperationTable& Operations() { return kOperations; }

SiteRoot ResolveSiteRoot(const std::string& folder_label) {
  if (folder_label.find(kSeparator) == std::string::npos) {
    return {{}, folder_label, "not a path of a page in a site folder"};
  }
  // "FOLDER/." is how a site given as a folder reaches here; any other label must name an
  // existing page, or the folder itself: a typo would otherwise walk its parent folder.
  std::string root;
  if (folder_label.size() >= 2 && folder_label.ends_with(std::string{kSeparator} + ".")) {
    root = ParentFolder(folder_label);
  } else {
    switch (KindOf(folder_label)) {
      case PathKind::kFile:
        root = ParentFolder(folder_label);
        break;
      case PathKind::kFolder:
        root = folder_label;
        while (root.size() > 1 && root.back() == kSeparator) root.pop_back();
        break;
      case PathKind::kMissing:
        return {{}, folder_label, "no such page or folder"};
      case PathKind::kOther:
        return {{}, folder_label, "neither a page nor a folder"};
    }
  }
  if (root.empty() || root == std::string{kSeparator}) {
    return {{}, "/", "the file system's top folder is not walked as a site"};
  }
  if (KindOf(root) != PathKind::kFolder) return {{}, root, "the site folder does not exist"};
  return {root, {}, {}};
}

std::string SiteRootOf(JobHost& host, const std::string& folder_label) {
  SiteRoot site = ResolveSiteRoot(folder_label);
  if (site.root.empty()) host.ReportProblem(site.problem_path, site.problem);
  return site.root;
}

bool LockSiteForCommand(JobHost& host, const std::string& root, Descriptor& lock) {
  std::string error = LockSite(root, lock);
  if (error.empty()) {
    // A limit that cannot be read is named; the command still runs, under the default.
    if (std::string problem = JournalLimitProblem(); !problem.empty()) {
      host.ReportProblem("TESSARINE2_JOURNAL_LIMIT", problem);
    }
    return true;
  }
  host.ReportProblem(root, error);
  return false;
}

// The journal of one command over the site, and so the command's store: started before the
// first change, ended (and its last problems reported) when the command is over.
class CommandJournal {
 public:
  CommandJournal(Tool& tool, JobHost& host, const std::string& site_root,
                 std::string_view command)
      : tool_(tool),
        host_(host),
        journal_(StartJournal(site_root, command)),
        previous_(tool.store) {
    tool.store = journal_.get();
  }
  CommandJournal(const CommandJournal&) = delete;
  CommandJournal& operator=(const CommandJournal&) = delete;
  ~CommandJournal() {
    for (const PageProblem& problem : journal_->Finish()) {
      host_.ReportProblem(problem.path, problem.what);
    }
    tool_.job.CommandUndoable = journal_->Kept();
    for (const std::string& line : journal_->TakeNotices()) host_.ReportSummary(line);
    tool_.store = previous_;
  }

 private:
  Tool& tool_;
  JobHost& host_;
  std::unique_ptr<JournaledStore> journal_;
  PageStore* previous_;
};

namespace {

// The four page jobs, each checked before its walk.
// Returns the matches that find and replace replaced.
std::int64_t RunPageJobs(Tool& tool, JobHost& host, const ProcessRequest& request) {
  std::int64_t matches = 0;
  if (PrepareFindReplace(tool, host, request)) matches = RunFindReplace(tool, host, request);
  if (request.HTMLTags) {
    if (tool.prefs.TagCase == "Upper" || tool.prefs.TagCase == "Lower") {
      RunPageJob(tool, host, Operation::kTagCase, "tag case");
    } else {
      host.ReportProblem("TagCase", "neither \"Upper\" nor \"Lower\"; tag case skipped");
    }
  }
  if (request.ALTText) RunPageJob(tool, host, Operation::kAltText, "ALT text");
  if (request.NewLines) {
    if (tool.prefs.NuLine >= 0 && tool.prefs.NuLine <= 3) {
      RunPageJob(tool, host, Operation::kNewLines, "line breaks");
    } else {
      host.ReportProblem("NuLine", "not a new line format from 0 to 3; new lines skipped");
    }
  }
  return matches;
}

// The size walk, then the date walk twice.
void RunStamps(Tool& tool, JobHost& host) {
  // Each stamp walk's pages are written before the next walk starts, so that it can tell
  // them unchanged from their signatures without reading them. Only the pages with date
  // stamps that the size walk changed wait for the first date walk, which changes most of
  // them again: both changes then cost one write.
  auto write_queued = [&](bool held_too) {
    if (held_too) tool.Store().WriteHeld();
    tool.Store().Flush();
    ReportStoreProblems(tool, host);
  };
  tool.job.DateStamps.clear();
  // The three walks are one job: a page that more than one of them changes counts once.
  StartTally(tool, true);
  RunWalk(tool, host, Operation::kSizeStamps);
  const std::int64_t pages = tool.job.Tally.pages;
  write_queued(false);
  tool.job.FolderDates.clear();
  tool.job.AnotherDateWalkFollows = true;
  RunWalk(tool, host, Operation::kDateStamps);
  tool.job.AnotherDateWalkFollows = false;
  write_queued(true);
  // The second date walk keeps the first one's caption prefix.
  tool.job.FileCount = 0;
  tool.job.FolderDates.clear();
  WalkFolder(tool, host, tool.job.SiteRoot, Operation::kDateStamps, false);
  tool.job.FolderDates.clear();
  tool.job.DateStamps.clear();
  tool.job.Tally.pages = pages;
  host.ReportSummary(PagesChangedLine("stamps", tool.job.Tally));
  tool.job.Tally = JobTally{};
}

void RunValidationPage(Tool& tool, JobHost& host) {
  tool.job.CaptionPfx = std::string(RowOf(Operation::kValidationLink).caption);
  tool.job.FileCount = 0;
  StartTally(tool);
  const bool opened = OpenValidationPage(tool, host);
  if (opened) {
    WalkFolder(tool, host, tool.job.SiteRoot, Operation::kValidationLink, false);
    CloseValidationPage(tool, host);
  }
  host.ReportSummary(ListPageLine("validation page", tool.prefs.FilNam + ".html", opened,
                                  tool.job.Tally.pages));
}

// The file list, then the index page, each when its preferences ask for it.
void RunIndexPages(Tool& tool, JobHost& host) {
  const Prefs& prefs = tool.prefs;
  if (!prefs.FilFil.empty()) {
    tool.job.CaptionPfx = std::string(RowOf(Operation::kFileListEntry).caption);
    tool.job.FileCount = 0;
    StartTally(tool);
    std::string list_template = LoadListTemplate(tool, host);
    const bool opened = OpenFileListPage(tool, host, list_template, tool.job.SiteRoot);
    if (opened) {
      WalkFolder(tool, host, tool.job.SiteRoot, Operation::kFileListEntry, false);
      CloseListPage(tool, host, list_template);
    }
    host.ReportSummary(
        ListPageLine("file list", prefs.FilFil + ".html", opened, tool.job.Tally.pages));
  }
  if (prefs.IdxAnc == 1 || prefs.IdxIdx == 1 || prefs.IdxMet == 1) {
    tool.job.CaptionPfx = std::string(RowOf(Operation::kIndex).caption);
    tool.job.FileCount = 0;
    tool.job.RootLen = static_cast<std::int64_t>(tool.job.SiteRoot.size());
    ResetIndex(tool.job.Index);
    GiveBackFreeMemory();
    WalkFolder(tool, host, tool.job.SiteRoot, Operation::kIndex, false);
    std::string list_template = LoadListTemplate(tool, host);
    const bool opened = OpenIndexPage(tool, host, list_template, tool.job.SiteRoot);
    if (opened) {
      WriteIndexEntries(tool, host);
      CloseListPage(tool, host, list_template);
    }
    host.ReportSummary(ListPageLine("index page", prefs.IdxFil + ".html", opened, 0,
                                    tool.job.Index.Count));
  }
}

}  // namespace

void Process(Tool& tool, JobHost& host, const ProcessRequest& request) {
  tool.job.CommandUndoable = false;
  if (request.FldrData.empty()) return;
  tool.job.Operations = &Operations();
  tool.job.SiteRoot = SiteRootOf(host, request.FldrData);
  Descriptor lock;
  if (!tool.job.SiteRoot.empty() && LockSiteForCommand(host, tool.job.SiteRoot, lock)) {
    CommandJournal journal(tool, host, tool.job.SiteRoot, "process");
    RunProcessJobs(tool, host, request);
  }
  host.SetTitle(kIdleTitle);
}

std::int64_t RunProcessJobs(Tool& tool, JobHost& host, const ProcessRequest& request) {
  tool.job.Operations = &Operations();
  CountPass(tool, host, false);
  const std::int64_t matches = RunPageJobs(tool, host, request);
  if (request.DSSChk) RunStamps(tool, host);
  if (request.ValChk) RunValidationPage(tool, host);
  if (request.IdxChk) RunIndexPages(tool, host);
  return matches;
}

std::optional<std::vector<BrokenLink>> CheckSiteLinks(Tool& tool, JobHost& host,
                                                      const std::string& folder_label,
                                                      const LinkCheckOptions& options) {
  if (folder_label.empty()) return std::nullopt;
  tool.job.Operations = &Operations();
  tool.job.SiteRoot = SiteRootOf(host, folder_label);
  std::optional<std::vector<BrokenLink>> broken;
  if (!tool.job.SiteRoot.empty()) {
    CountPass(tool, host, false);
    LinkCheck check(tool.job.SiteRoot, options);
    {
      // The check lives only here: the job state never keeps it past the walk.
      struct Feeding {
        JobState& job;
        ~Feeding() { job.Links = nullptr; }
      } feeding{tool.job};
      tool.job.Links = &check;
      RunWalk(tool, host, Operation::kLinkCheck);
    }
    broken = check.Finish(tool, host);
  }
  host.SetTitle(kIdleTitle);
  return broken;
}

namespace {

LinkRenames::NewName NewNameOf(Operation operation) {
  switch (operation) {
    case Operation::kUpperName:
      return UpperName;
    case Operation::kLowerName:
      return LowerName;
    default:
      return ProperName;
  }
}

std::string Count(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// "3 links in 2 pages", with the symbolic links when there are any.
std::string LinksText(const LinkUse& use) {
  std::string text = Count(use.links, "link", "links") + " in " + Count(use.pages, "page", "pages");
  if (use.symbolic_links > 0) {
    text += " and " + Count(use.symbolic_links, "symbolic link", "symbolic links");
  }
  return text;
}

// A rename of every file, which reads the site's links first: the question whether to update
// them comes before anything is renamed, and the names renamed are those the links are
// updated for.
void RunRename(Tool& tool, JobHost& host, Operation operation) {
  LinkRenames links(tool.job.SiteRoot, NewNameOf(operation));
  struct Feeding {
    JobState& job;
    ~Feeding() { job.LinkNames = nullptr; }
  } feeding{tool.job};
  tool.job.LinkNames = &links;
  RunWalk(tool, host, Operation::kLinkNames, true);
  tool.job.LinkNames = nullptr;
  links.DoneNoting();
  const LinkUse use = links.Planned();
  const LinkUpdate answer = use.Any() ? host.AskLinkUpdate(use) : LinkUpdate::kRenameOnly;
  if (answer == LinkUpdate::kCancel) return;
  // Which of the files listed were renamed, by their place in the list.
  std::vector<bool> renamed;
  StartTally(tool);
  // The files as the first walk listed them: a symbolic link to a file renamed before it
  // leads nowhere for a while, and a listing made then would leave it out.
  tool.job.CaptionPfx = std::string(RowOf(operation).caption);
  tool.job.FileCount = 0;
  RenameFiles(tool, host, links.Files(), operation, renamed);
  host.ReportSummary(RenamedLine(RenameJobName(operation), tool.job.Tally));
  if (!use.Any() || std::find(renamed.begin(), renamed.end(), true) == renamed.end()) return;
  if (answer == LinkUpdate::kRenameOnly) {
    const LinkUse broken = links.Broken(renamed);
    if (broken.Any()) {
      host.ReportSummary(LinksText(broken) +
                         " now name files by their old names; undo, then run again with "
                         "--fix-links");
    }
    return;
  }
  tool.job.CaptionPfx = "Tessarine 2: Updating Links";
  const LinkUse fixed = links.Fix(tool, host, renamed);
  if (fixed.Any()) host.ReportSummary("updated " + LinksText(fixed) + " to the new names");
}

}  // namespace

void RunAllFilesWalks(Tool& tool, JobHost& host, Operation operation, bool all_files) {
  tool.job.Operations = &Operations();
  CountPass(tool, host, all_files);
  if (operation != Operation::kFileStats) {
    RunRename(tool, host, operation);
  } else {
    StartTally(tool);
    RunWalk(tool, host, operation, all_files);
  }
}

bool RunAllFilesJob(Tool& tool, JobHost& host, const std::string& folder_label,
                    Operation operation, bool all_files) {
  tool.job.CommandUndoable = false;
  if (folder_label.empty()) return false;
  tool.job.Operations = &Operations();
  tool.job.SiteRoot = SiteRootOf(host, folder_label);
  // Statistics change nothing and need no lock: they may look at a site another command
  // changes.
  const bool changes = operation != Operation::kFileStats;
  Descriptor lock;
  if (!tool.job.SiteRoot.empty() && changes &&
      !LockSiteForCommand(host, tool.job.SiteRoot, lock)) {
    host.SetTitle(kIdleTitle);
    return false;
  }
  if (!tool.job.SiteRoot.empty()) {
    std::optional<CommandJournal> journal;
    if (changes) journal.emplace(tool, host, tool.job.SiteRoot, RowOf(operation).command);
    RunAllFilesWalks(tool, host, operation, all_files);
  }
  host.SetTitle(kIdleTitle);
  return !tool.job.SiteRoot.empty();
}

}  // namespace ts2
