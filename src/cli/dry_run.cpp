/*
 * Shows on stdout what a job would change and sums it up in one line through the host. Both entry
 * points go the same way: a StdoutPreview goes into the preview call and takes entries through
 * EntryText and EntryDone, then Finish closes the output and Summarize words the totals. The stat
 * flag decides whether the entries' text or only their counts reach stdout.
 */
#include "cli/dry_run.h"

#include <cstdio>
#include <optional>

#include "preview/diff_stat.h"
#include "process/preview.h"

namespace ts2 {
namespace {

// The bytes as they are: a page's own, in no known encoding.
class StdoutSink final : public DiffSink {
 public:
  void Write(std::string_view bytes) override {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  }
};

// Takes the bytes and drops them: with --stat only the counts are printed.
class DroppingSink final : public DiffSink {
 public:
  void Write(std::string_view) override {}
};

class StdoutPreview final : public PreviewSink {
 public:
  explicit StdoutPreview(bool stat) : stat_(stat) {}

  DiffSink& EntryText() override {
    if (stat_) return dropped_;
    return out_;
  }
  void EntryDone(const PreviewEntry& entry) override {
    if (stat_) counts_.Add(entry.path, entry.counts);
  }
  // Must come after the last entry, as the counts are whole only then; the flush puts the output
  // ahead of the summary line.
  void Finish() {
    if (stat_) counts_.Write(out_);
    std::fflush(stdout);
  }

 private:
  bool stat_;
  StdoutSink out_;
  DroppingSink dropped_;
  DiffStat counts_;
};

void Summarize(CliHost& host, const std::optional<PreviewSummary>& summary) {
  // Without a summary no line is printed, though entries already written stay on stdout.
  if (!summary) return;
  auto count = [](std::int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string line;
  auto add = [&](std::string part) { line += (line.empty() ? "" : ", ") + part; };
  // Zero pages are named only when nothing else would change, so the line still has a subject:
  // "preview: 0 pages would change; nothing was written".
  if (summary->pages_changed > 0 || (summary->pages_created == 0 && summary->renames == 0)) {
    add(count(summary->pages_changed, "page", "pages") + " would change");
  }
  if (summary->pages_created > 0) {
    add(count(summary->pages_created, "list page", "list pages") + " would be created");
  }
  if (summary->renames > 0) add(count(summary->renames, "file", "files") + " would be renamed");
  line = "preview: " + line;
  line += "; nothing was written";
  host.Warn(line);
}

}  // namespace

void DryRunProcess(Tool& tool, CliHost& host, const ProcessRequest& request,
                   const DryRunOutput& output) {
  StdoutPreview preview(output.stat);
  std::optional<PreviewSummary> summary = PreviewProcess(tool, host, request, preview);
  preview.Finish();
  Summarize(host, summary);
}

void DryRunRenames(Tool& tool, CliHost& host, const std::string& folder_label,
                   Operation operation, const DryRunOutput& output) {
  StdoutPreview preview(output.stat);
  std::optional<PreviewSummary> summary =
      PreviewAllFilesJob(tool, host, folder_label, operation, preview);
  preview.Finish();
  Summarize(host, summary);
}

}  // namespace ts2
