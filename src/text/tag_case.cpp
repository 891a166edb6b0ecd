#include "text/tag_case.h"

#include "text/case.h"
#include "walk/caption.h"
#include "walk/page_io.h"

namespace ts2 {

std::string ConvertTags(std::string_view page, int target_case, bool name_only) {
  std::string out(page);
  if (out.size() < 2) return out;
  int in_tag = 0;
  int in_quote = 0;
  int in_name = 0;
  const int name_only_flag = name_only ? 1 : 0;
  // The look-ahead needs a next character, so the last one is copied as it stands.
  const std::size_t last = out.size() - 1;
  for (std::size_t i = 0; i < last; ++i) {
    const char c = out[i];
    const int case_code = LetterCase(c);
    if (case_code != kNotLetter) {
      out[i] = ShiftLetter(c, case_code, target_case, name_only_flag, in_tag, in_quote, in_name);
      continue;
    }
    // "<!" opens a comment or declaration, whose text keeps its case.
    const bool tag_start = c == '<' && out[i + 1] != '!';
    if (c == '>') {
      in_tag = 0;
      in_quote = 0;
      in_name = 0;
    } else {
      if (tag_start) {
        in_tag = 1;
        in_quote = 0;
      }
      in_name = (tag_start || (in_name == 1 && c == '/')) ? 1 : 0;
    }
    if (c == '"') in_quote = 1 - in_quote;
  }
  return out;
}

int TagTargetCase(std::string_view tag_case) {
  if (tag_case == "Upper") return kUpperCase;
  if (tag_case == "Lower") return kLowerCase;
  return kNotLetter;
}

void ConvertTagCase(Tool& tool, JobHost& host, const std::string& path) {
  host.SetTitle(JobCaption(tool.job));
  const int target = TagTargetCase(tool.prefs.TagCase);
  // Without a known target case no letter could change; the page is not even read.
  if (target == kNotLetter) return;
  std::string& text = tool.job.PageBuffer;
  if (!ReadPage(host, path, text)) return;
  const std::string out = ConvertTags(text, target, tool.prefs.LvElem != 1);
  WritePageIfChanged(host, path, text, out);
}

}  // namespace ts2
