#include "process/preview.h"

#include <functional>

#include "platform/journal_home.h"
#include "platform/preview_store.h"
#include "walk/caption.h"
#include "walk/page_io.h"

namespace ts2 {
namespace {

// The preview's store is the command's for as long as the jobs run, also when one throws.
class StoreInUse {
 public:
  StoreInUse(Tool& tool, PageStore& store) : tool_(tool), previous_(tool.store) {
    tool.store = &store;
  }
  StoreInUse(const StoreInUse&) = delete;
  StoreInUse& operator=(const StoreInUse&) = delete;
  ~StoreInUse() { tool_.store = previous_; }

 private:
  Tool& tool_;
  PageStore* previous_;
};

// The walks of the request that may change pages.
int PageWalksOf(const ProcessRequest& request) {
  // DSSChk weighs 3 for its size walk and two date walks, so it never passes for a single walk.
  // HTMLTags alone gives 1; HTMLTags with DSSChk gives 4.
  return (request.RepDta.empty() ? 0 : 1) + (request.HTMLTags ? 1 : 0) + (request.ALTText ? 1 : 0) +
         (request.NewLines ? 1 : 0) + (request.DSSChk ? 3 : 0);
}

std::optional<PreviewSummary> RunPreview(Tool& tool, JobHost& host,
                                         const std::string& folder_label,
                                         const std::function<std::int64_t()>& run,
                                         PreviewSink& sink, bool one_page_walk) {
  // Only this exit skips the idle title at the end; nothing has been touched or reported yet.
  if (folder_label.empty()) return std::nullopt;
  tool.job.SiteRoot = SiteRootOf(host, folder_label);
  std::optional<PreviewSummary> summary;
  std::int64_t matches = 0;
  Descriptor lock;
  if (!tool.job.SiteRoot.empty()) {
    if (std::string error = ShareSiteLock(tool.job.SiteRoot, lock); !error.empty()) {
      host.ReportProblem(tool.job.SiteRoot, error);
    } else {
      PreviewStore store(tool.job.SiteRoot);
      if (!store.Error().empty()) {
        host.ReportProblem(tool.job.SiteRoot, "cannot preview: " + store.Error());
      } else {
        // With one page-changing walk, no later walk can change the page again, so its entry can
        // be made at once.
        if (one_page_walk) {
          // Each page's entry is made as the walk changes it, from the bytes in hand.
          store.MakeEntriesAtFirstChange(
              [root = tool.job.SiteRoot](const std::string& path, std::string_view before,
                                         std::string_view after, PreviewStore::Entry& entry) {
                MakePageEntry(root, path, before, after, entry);
              });
        }
        {
          // This block ends before WritePreview, so the tool has its former store back by then,
          // while the preview's store lives on to be read.
          StoreInUse in_use(tool, store);
          matches = run();
          ReportStoreProblems(tool, host);
        }
        summary = WritePreview(store, tool.job.SiteRoot, host, sink);
        summary->matches = matches;
      }
    }
  }
  host.SetTitle(kIdleTitle);
  return summary;
}

}  // namespace

std::optional<PreviewSummary> PreviewProcess(Tool& tool, JobHost& host,
                                             const ProcessRequest& request, PreviewSink& sink) {
  return RunPreview(
      tool, host, request.FldrData, [&] { return RunProcessJobs(tool, host, request); }, sink,
      PageWalksOf(request) == 1);
}

std::optional<PreviewSummary> PreviewAllFilesJob(Tool& tool, JobHost& host,
                                                 const std::string& folder_label,
                                                 Operation operation, PreviewSink& sink) {
  return RunPreview(
      tool, host, folder_label, [&] {
        RunAllFilesWalks(tool, host, operation, true);
        // Renames replace no text, so there are no matches to count.
        return std::int64_t{0};
      }, sink, false);
}

}  // namespace ts2
