/*
 * Gathers a page's index entries into the table held in the job state and later turns that table
 * into link lines. CollectPageIndex handles one file: it reads the text and passes it to
 * CollectIndexOfText. WriteIndexEntries comes after the pages are collected and needs an open list
 * page, since WriteListLine drops its text without one.
 */
#include "lists/index.h"

#include "lists/index_collect.h"
#include "lists/links.h"
#include "lists/list_file.h"
#include "walk/caption.h"
#include "walk/page_io.h"

namespace ts2 {

void CollectIndexOfText(const Prefs& prefs, IndexTable& table, std::string_view page,
                        std::string_view page_link) {
  if (prefs.IdxAnc == 1) CollectAnchors(table, page, page_link);
  if (prefs.IdxMet == 1) CollectMetaKeywords(table, page, page_link);
  if (prefs.IdxIdx == 1) CollectRegions(table, page, page_link);
}

void CollectPageIndex(Tool& tool, JobHost& host, const std::string& path) {
  host.SetTitle(JobCaption(tool.job));
  // The path part of every link is encoded once here; anchor names are added as written.
  std::string page_link = EncodeHref(PageLink(path, tool.job.RootLen));
  // The buffer belongs to the job and is refilled for the next page; the table keeps its own
  // copies of labels and links.
  std::string& text = tool.job.PageBuffer;
  if (!ReadPage(tool, host, path, text)) return;
  CollectIndexOfText(tool.prefs, tool.job.Index, text, page_link);
}

std::string IndexEntryLine(std::string_view line_prefix, const IndexEntry& entry) {
  std::string line(line_prefix);
  line += "<A HREF=\"";
  line += entry.Link;
  line += "\">";
  line += entry.Label;
  line += "</A>";
  return line;
}

void WriteIndexEntries(Tool& tool, JobHost&) {
  const IndexTable& table = tool.job.Index;
  // Slots stand in order of arrival, so the chain gives the label order: adding "b" and then "a"
  // makes Head 1, whose Next is 0.
  for (std::int64_t slot = table.Head; slot != -1;) {
    const IndexEntry& entry = table.Slots[static_cast<std::size_t>(slot)];
    WriteListLine(tool, IndexEntryLine(tool.prefs.LinPfx, entry));
    slot = entry.Next;
  }
}

}  // namespace ts2
