#include "text/alt_text.h"

#include "text/case.h"
#include "walk/caption.h"
#include "walk/page_io.h"

namespace ts2 {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// True when text at position spells the upper-case word, its letters in any case.
bool SpellsAt(std::string_view text, std::size_t position, std::string_view word) {
  if (position > text.size() || text.size() - position < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    const char c = text[position + k];
    if (ShiftLetter(c, LetterCase(c), kUpperCase, 0, 1, 0, 1) != word[k]) return false;
  }
  return true;
}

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

std::string SrcLeafName(std::string_view text) {
  // The last run wins, so search from the end.
  std::size_t equals = text.rfind('=');
  while (equals != kNone && !AttrBefore(text, equals, "SRC")) {
    equals = equals == 0 ? kNone : text.rfind('=', equals - 1);
  }
  if (equals == kNone) return std::string(kSrcError);
  // The character behind the "=" is taken to be the value's opening quote.
  const std::size_t value = equals + 2;
  std::size_t quote = value > text.size() ? kNone : text.find('"', value);
  if (quote == kNone) quote = text.size();
  // The name starts behind the nearest double quote or backslash before the closing quote,
  // or at the first character when there is none.
  std::size_t begin = quote == 0 ? 0 : quote - 1;
  while (begin > 0 && text[begin - 1] != '"' && text[begin - 1] != '\\') --begin;
  return std::string(text.substr(begin, quote - begin));
}

std::string AddAltText(std::string_view tag, std::string_view default_alt, bool enclose) {
  if (HasAltAttr(tag) == 1) return std::string(tag);
  std::string out;
  out.reserve(tag.size() + default_alt.size() + 8);
  out.append(tag);
  out.append(" ALT=\"");
  if (enclose) out += '[';
  // The leaf name is read from the text built so far: its appended quote ends an unquoted value.
  if (default_alt == kLeafAlt) {
    out.append(SrcLeafName(out));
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
  if (!ReadPage(host, path, text, &ending)) return;
  std::string out;
  if (!InsertAltTextInto(text, tool.prefs.DefALT, tool.prefs.AltEnc == 1, out)) return;
  WritePageIfChanged(host, path, text, out, ending);
}

}  // namespace ts2
