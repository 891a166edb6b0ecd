/*
 * Builds the file list and the index page around a template that is cut at its split marker.
 * Opening a page writes the head, the entries follow as single lines, and closing writes the tail.
 * The template is split afresh at both ends, so the same list_template must be passed to the open
 * and close calls.
 */
#include "lists/list_pages.h"

#include "lists/links.h"
#include "lists/list_file.h"
#include "lists/list_template.h"
#include "walk/caption.h"
#include "walk/page_io.h"

namespace ts2 {
namespace {

bool OpenTemplatePage(Tool& tool, JobHost& host, const std::string& list_template,
                      const std::string& root, const std::string& name, std::string_view field) {
  if (!OpenListFile(tool, host, root, name, field)) return false;
  // WriteListLine adds CR LF after the marker, so the first entry starts on a line of its own.
  WriteListLine(tool, SplitTemplate(list_template).head);
  return true;
}

}  // namespace

std::string LoadListTemplate(Tool& tool, JobHost& host) {
  const std::string& path = tool.prefs.TemFil;
  if (path.empty()) return BuiltInTemplate();
  std::string text;
  if (std::string error = tool.Store().ReadPage(path, text, nullptr, nullptr); !error.empty()) {
    host.ReportProblem(path, "cannot read the template: " + error + "; the built-in one is used");
    return BuiltInTemplate();
  }
  // Closing the page adds a CR LF after the tail, which would otherwise come on top of the file's
  // own last breaks.
  StripTrailingBreaks(text);
  // Without a marker the whole template would be head, and the entries would land after the end of
  // its markup.
  return TemplateOrBuiltIn(std::move(text));
}

bool OpenFileListPage(Tool& tool, JobHost& host, const std::string& list_template,
                      const std::string& root) {
  return OpenTemplatePage(tool, host, list_template, root, tool.prefs.FilFil, "FilFil");
}

bool OpenIndexPage(Tool& tool, JobHost& host, const std::string& list_template,
                   const std::string& root) {
  return OpenTemplatePage(tool, host, list_template, root, tool.prefs.IdxFil, "IdxFil");
}

void CloseListPage(Tool& tool, JobHost& host, const std::string& list_template) {
  WriteListLine(tool, SplitTemplate(list_template).tail);
  CloseListFile(tool, host);
}

std::string FileListLine(std::string_view line_prefix, std::string_view page_link) {
  std::string line(line_prefix);
  line += "<A HREF=\"";
  // The link is escaped twice in different ways: "a b&c.htm" becomes "a%20b%26c.htm" here, while
  // the shown text keeps the space and writes only the ampersand as an entity.
  line += EncodeHref(page_link);
  line += "\" TARGET=\"_blank\">";
  line += VisibleText(page_link);
  line += "</A>";
  return line;
}

void AddFileListEntry(Tool& tool, JobHost& host, const std::string& path) {
  host.SetTitle(JobCaption(tool.job));
  // RootLen is set by OpenListFile, so the page must be opened before files are added.
  WriteListLine(tool, FileListLine(tool.prefs.LinPfx, PageLink(path, tool.job.RootLen)));
}

}  // namespace ts2
