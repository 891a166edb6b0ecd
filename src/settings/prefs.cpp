#include "settings/prefs.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <span>

#include "platform/file_system.h"

namespace ts2 {
namespace {

// Splits text into lines ended by CR LF, LF or CR, as hand-edited files have them.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

struct Item {
  std::string_view text;
  bool quoted = false;
};

// A quoted item ends at the quote that a comma or the line's end follows, so a lone quote
// inside a text reads back as written.
std::vector<Item> SplitItems(std::string_view line) {
  std::vector<Item> items;
  std::size_t p = 0;
  while (p <= line.size()) {
    while (p < line.size() && line[p] == ' ') ++p;
    Item item;
    std::size_t next;
    if (p < line.size() && line[p] == '"') {
      item.quoted = true;
      std::size_t end = p + 1;
      while (true) {
        end = line.find('"', end);
        if (end == std::string_view::npos || end + 1 == line.size() || line[end + 1] == ',') break;
        ++end;
      }
      if (end == std::string_view::npos) {
        item.text = line.substr(p + 1);
        next = line.size();
      } else {
        item.text = line.substr(p + 1, end - p - 1);
        next = end + 1;
      }
    } else {
      std::size_t comma = line.find(',', p);
      next = comma == std::string_view::npos ? line.size() : comma;
      item.text = line.substr(p, next - p);
    }
    items.push_back(item);
    if (next >= line.size()) break;
    p = next + 1;  // behind the comma
    if (p == line.size()) {
      items.push_back(Item{});
      break;
    }
  }
  return items;
}

bool ParseInteger(std::string_view text, std::int64_t& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return false;
  std::size_t digits = text.front() == '-' ? 1 : 0;
  if (digits == text.size()) return false;
  for (std::size_t i = digits; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

class LineReader {
 public:
  LineReader() = default;  // a line the file does not hold: every field keeps its value
  explicit LineReader(std::string_view line) : items_(SplitItems(line)) {}
  bool Integer(std::int64_t& field) {
    std::int64_t value = 0;
    if (next_ >= items_.size() || !ParseInteger(items_[next_++].text, value)) return false;
    field = value;
    return true;
  }
  bool Text(std::string& field) {
    if (next_ >= items_.size()) return false;
    field = std::string(items_[next_++].text);
    return true;
  }

 private:
  std::vector<Item> items_;
  std::size_t next_ = 0;
};

void AppendText(std::string& out, const std::string& text) {
  out.push_back('"');
  out.append(text);
  out.push_back('"');
}

}  // namespace

void SetDefaults(Prefs& prefs) { prefs = Prefs{}; }

bool FileExists(const std::string& path) { return KindOf(path) != PathKind::kMissing; }

std::string ChoicesPath(const std::string& app_path) { return JoinPath(app_path, kChoicesFileName); }

bool ParseChoices(std::string_view text, Prefs& p) {
  std::vector<std::string_view> lines = SplitLines(text);
  auto line = [&](std::size_t n) { return n <= lines.size() ? LineReader(lines[n - 1]) : LineReader(); };
  bool ok = true;
  std::int64_t version = 0;
  {
    LineReader r = line(1);
    ok &= r.Integer(version);
  }
  {
    LineReader r = line(2);
    ok &= r.Integer(p.FilExt);
    ok &= r.Integer(p.AltEnc);
    ok &= r.Text(p.DefALT);
    ok &= r.Text(p.TagCase);
    ok &= r.Integer(p.LvElem);
    ok &= r.Integer(p.NuLine);
    ok &= r.Integer(p.AllowWilds);
  }
  {
    LineReader r = line(3);
    ok &= r.Text(p.FilFil);
    ok &= r.Text(p.IdxFil);
    ok &= r.Text(p.TemFil);
    ok &= r.Integer(p.IdxAnc);
    ok &= r.Integer(p.IdxMet);
    ok &= r.Text(p.LinPfx);
  }
  {
    LineReader r = line(4);
    ok &= r.Text(p.SitUrl);
    ok &= r.Text(p.FilNam);
    ok &= r.Text(p.LnkPfx);
    ok &= r.Text(p.LnkSfx);
  }
  {
    LineReader r = line(5);
    ok &= r.Text(p.FldrData);
    ok &= r.Integer(p.ALTText);
    ok &= r.Integer(p.IdxChk);
    ok &= r.Integer(p.NewLines);
    ok &= r.Integer(p.DSSChk);
    ok &= r.Integer(p.ValChk);
    ok &= r.Integer(p.HTMLTags);
  }
  if (version > 1) {
    LineReader r = line(6);
    ok &= r.Integer(p.CaseSens);
  }
  return ok;
}

std::string FormatChoices(const Prefs& p) {
  // Appended piece by piece: GCC 12 at -O3 warns falsely about chains of string temporaries.
  std::string out = "2\r\n";
  auto numbers = [&out](std::initializer_list<std::int64_t> values) {
    bool first = true;
    for (std::int64_t v : values) {
      if (!first) out += ',';
      first = false;
      out += std::to_string(v);
    }
  };
  numbers({p.FilExt, p.AltEnc});
  out += ',';
  AppendText(out, p.DefALT);
  out += ',';
  AppendText(out, p.TagCase);
  out += ',';
  numbers({p.LvElem, p.NuLine, p.AllowWilds});
  out += "\r\n";
  AppendText(out, p.FilFil);
  out += ',';
  AppendText(out, p.IdxFil);
  out += ',';
  AppendText(out, p.TemFil);
  out += ',';
  numbers({p.IdxAnc, p.IdxMet});
  out += ',';
  AppendText(out, p.LinPfx);
  out += "\r\n";
  AppendText(out, p.SitUrl);
  out += ',';
  AppendText(out, p.FilNam);
  out += ',';
  AppendText(out, p.LnkPfx);
  out += ',';
  AppendText(out, p.LnkSfx);
  out += "\r\n";
  AppendText(out, p.FldrData);
  out += ',';
  numbers({p.ALTText, p.IdxChk, p.NewLines, p.DSSChk, p.ValChk, p.HTMLTags});
  out += "\r\n";
  numbers({p.CaseSens});
  out += "\r\n";
  return out;
}

ChoicesLoad LoadChoices(Prefs& prefs, const std::string& app_path) {
  SetDefaults(prefs);
  ChoicesLoad load;
  std::string path = ChoicesPath(app_path);
  if (!FileExists(path)) return load;
  load.found = true;
  std::string text;
  load.error = ReadWholeFile(path, text);
  if (!load.error.empty()) {
    load.complete = false;
    return load;
  }
  load.complete = ParseChoices(text, prefs);
  return load;
}

std::string SavePreferences(const Prefs& prefs, const std::string& app_path) {
  return WriteWholeFile(ChoicesPath(app_path), FormatChoices(prefs));
}

SessionOptions ShowSessionOptions(const Prefs& prefs) {
  SessionOptions o;
  o.FldrData = prefs.FldrData;
  o.DSSChk = prefs.DSSChk == 1;
  o.IdxChk = prefs.IdxChk == 1;
  o.ValChk = prefs.ValChk == 1;
  o.HTMLTags = prefs.HTMLTags == 1;
  o.ALTText = prefs.ALTText == 1;
  o.NewLines = prefs.NewLines == 1;
  return o;
}

const std::vector<PrefsField>& PrefsFields() {
  static const std::vector<PrefsField> fields = {
      {"FilExt", true, &Prefs::FilExt, nullptr},     {"AltEnc", true, &Prefs::AltEnc, nullptr},
      {"DefALT", false, nullptr, &Prefs::DefALT},    {"TagCase", false, nullptr, &Prefs::TagCase},
      {"LvElem", true, &Prefs::LvElem, nullptr},     {"NuLine", true, &Prefs::NuLine, nullptr},
      {"AllowWilds", true, &Prefs::AllowWilds, nullptr},
      {"CaseSens", true, &Prefs::CaseSens, nullptr}, {"FilFil", false, nullptr, &Prefs::FilFil},
      {"IdxFil", false, nullptr, &Prefs::IdxFil},    {"TemFil", false, nullptr, &Prefs::TemFil},
      {"IdxAnc", true, &Prefs::IdxAnc, nullptr},     {"IdxIdx", true, &Prefs::IdxIdx, nullptr},
      {"IdxMet", true, &Prefs::IdxMet, nullptr},     {"LinPfx", false, nullptr, &Prefs::LinPfx},
      {"SitUrl", false, nullptr, &Prefs::SitUrl},    {"FilNam", false, nullptr, &Prefs::FilNam},
      {"LnkPfx", false, nullptr, &Prefs::LnkPfx},    {"LnkSfx", false, nullptr, &Prefs::LnkSfx},
      {"FldrData", false, nullptr, &Prefs::FldrData},
      {"ALTText", true, &Prefs::ALTText, nullptr},   {"IdxChk", true, &Prefs::IdxChk, nullptr},
      {"NewLines", true, &Prefs::NewLines, nullptr}, {"HTMLTags", true, &Prefs::HTMLTags, nullptr},
      {"DSSChk", true, &Prefs::DSSChk, nullptr},     {"ValChk", true, &Prefs::ValChk, nullptr},
  };
  return fields;
}

const PrefsField* FindPrefsField(std::string_view name) {
  for (const PrefsField& field : PrefsFields()) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

std::string PrefsFieldValue(const Prefs& prefs, const PrefsField& field) {
  return field.is_integer ? std::to_string(prefs.*field.integer) : prefs.*field.text;
}

std::string ListedSpelling(const PrefsField& field, std::string_view value) {
  static constexpr std::string_view kTagCases[] = {"Upper", "Lower"};
  static constexpr std::string_view kAltTexts[] = {"Picture", "Image", "<Leaf>"};
  std::span<const std::string_view> listed;
  if (field.name == "TagCase") listed = kTagCases;
  if (field.name == "DefALT") listed = kAltTexts;
  auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::string_view spelling : listed) {
    if (std::equal(spelling.begin(), spelling.end(), value.begin(), value.end(),
                   [&](char a, char b) { return fold(a) == fold(b); })) {
      return std::string(spelling);
    }
  }
  return std::string(value);
}

bool SetPrefsField(Prefs& prefs, const PrefsField& field, std::string_view value) {
  if (!field.is_integer) {
    prefs.*field.text = std::string(value);
    return true;
  }
  // Exactly -?[0-9]+: no blanks, unlike the lenient file reader.
  if (value.empty() || value.front() == ' ' || value.back() == ' ') return false;
  std::int64_t number = 0;
  if (!ParseInteger(value, number)) return false;
  prefs.*field.integer = number;
  return true;
}

}  // namespace ts2
