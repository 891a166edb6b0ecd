#include "text/alt_text.h"

#include <algorithm>

#include "text/text_elements.h"
#include "walk/caption.h"
#include "walk/page_io.h"

namespace ts2 {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// True when the three characters before the "=" at equals spell name, in any case.
bool AttrBefore(std::string_view text, std::size_t equals, std::string_view name) {
  return equals >= name.size() && SpellsAt(text, equals - name.size(), name);
}

}  // namespace

std::string_view TagBody(std::string_view text, std::int64_t position) {
  if (position < 1 || static_cast<std::uint64_t>(position) > text.size()) return {};
  const std::string_view rest = text.substr(static_cast<std::size_t>(position - 1));
  return rest.substr(0, rest.find('>'));
}

int HasAltAttr(std::string_view tag) {
  for (std::size_t equals = tag.find('='); equals != kNone; equals = tag.find('=', equals + 1)) {
    if (AttrBefore(tag, equals, "ALT")) return 1;
  }
  return 0;
}

std::string SrcLeafName(std::string_view tag) {
  // The last run wins, so search from the end.
  std::size_t equals = tag.rfind('=');
  while (equals != kNone && !AttrBefore(tag, equals, "SRC")) {
    equals = equals == 0 ? kNone : tag.rfind('=', equals - 1);
  }
  if (equals == kNone) return std::string(kSrcError);
  // The value as a browser reads it: behind white space, in double quotes, in single quotes
  // or up to the next white space, and up to the end of the tag when nothing closes it. A
  // quote cannot stand in a value without quotes, so it ends one (as the closing quote of
  // another attribute's value that the last run stands in).
  std::size_t begin = equals + 1;
  while (begin < tag.size() && IsSpace(tag[begin])) ++begin;
  std::size_t end = begin;
  if (begin < tag.size() && (tag[begin] == '"' || tag[begin] == '\'')) {
    end = std::min(tag.find(tag[begin], begin + 1), tag.size());
    ++begin;
  } else {
    while (end < tag.size() && !IsSpace(tag[end]) && tag[end] != '"' && tag[end] != '\'') ++end;
  }
  const std::string_view value = tag.substr(begin, end - begin);
  if (value.empty()) return std::string(kSrcError);
  // Behind the last backslash before the value's last character: a backslash that ends the
  // value separates nothing.
  const std::size_t slash = value.size() < 2 ? kNone : value.rfind('\\', value.size() - 2);
  const std::string_view leaf = slash == kNone ? value : value.substr(slash + 1);
  // The name goes between double quotes; one that holds a double quote keeps it as a reference.
  std::string out;
  out.reserve(leaf.size());
  for (char c : leaf) {
    if (c == '"') {
      out.append("&quot;");
    } else {
      out += c;
    }
  }
  return out;
}

std::string AddAltText(std::string_view tag, std::string_view default_alt, bool enclose) {
  if (HasAltAttr(tag) == 1) return std::string(tag);
  std::string out;
  out.reserve(tag.size() + default_alt.size() + 8);
  out.append(tag);
  out.append(" ALT=\"");
  if (enclose) out += '[';
  if (default_alt == kLeafAlt) {
    out.append(SrcLeafName(tag));
  } else {
    out.append(default_alt);
  }
  if (enclose) out += ']';
  out += '"';
  return out;
}

namespace {

// InsertAltText with out built only from the first IMG tag that gets an ALT attribute; false
// when every IMG tag has one already, so the page is unchanged.
bool InsertAltTextInto(std::string_view page, std::string_view default_alt, bool enclose,
                       std::string& out) {
  bool building = false;
  std::size_t copied = 0;
  std::size_t from = 0;
  for (std::size_t open = page.find('<'); open != kNone; open = page.find('<', from)) {
    const std::size_t name = open + 1;
    from = name;
    // An IMG in a script's text or a CDATA section is no tag: a script that writes one would
    // no longer run with an attribute put into its strings.
    if (const std::string_view element = TextElementAt(page, name); !element.empty()) {
      const std::size_t tag_end = page.find('>', name);
      from = tag_end == kNone ? kNone : EndTagOf(page, tag_end + 1, element);
      if (from == kNone) break;
      continue;
    }
    if (name < page.size() && page[name] == '!' &&
        page.compare(open, kCdataOpen.size(), kCdataOpen) == 0) {
      from = page.find(kCdataClose, name);
      if (from == kNone) break;
      continue;
    }
    if (!SpellsAt(page, name, "IMG")) continue;
    // The tag's ">" is left in place and copied with the text behind it.
    const std::string_view tag = TagBody(page, static_cast<std::int64_t>(name) + 1);
    from = name + tag.size();
    if (HasAltAttr(tag) == 1) continue;
    if (!building) {
      out.clear();
      out.reserve(page.size() + page.size() / 16 + 64);
      building = true;
    }
    out.append(page.substr(copied, name - copied));
    out.append(AddAltText(tag, default_alt, enclose));
    copied = from;
  }
  if (!building) return false;
  out.append(page.substr(copied));
  return true;
}

}  // namespace

std::string InsertAltText(std::string_view page, std::string_view default_alt, bool enclose) {
  std::string out;
  if (!InsertAltTextInto(page, default_alt, enclose, out)) return std::string(page);
  return out;
}

void CheckAltText(Tool& tool, JobHost& host, const std::string& path) {
  host.SetTitle(JobCaption(tool.job));
  std::string& text = tool.job.PageBuffer;
  std::string ending;
  const std::optional<PageRead> read = ReadPage(tool, host, path, text, &ending);
  if (!read) return;
  std::string out;
  if (!InsertAltTextInto(text, tool.prefs.DefALT, tool.prefs.AltEnc == 1, out)) return;
  WritePageIfChanged(tool, host, path, *read, text, out, ending);
}

}  // namespace ts2
