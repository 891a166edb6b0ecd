/*
 * Keeps a record of preferences in step with a small text file of comma-separated lines, and gives
 * access to its fields by name. One table, built in PrefsFields, sets each field's line, position
 * and limits; the reader and the writer both go through it, so they cannot disagree on the layout.
 * Text read in is cut into lines, then items, and an item is checked before it reaches the record.
 * A refused item leaves its field as it was, which is why LoadChoices puts the defaults in first.
 */
#include "settings/prefs.h"

#include <algorithm>
#include <charconv>
#include <span>

#include "platform/ascii.h"
#include "platform/file_system.h"
#include "platform/replace_file.h"

namespace ts2 {
namespace {

// Splits text into lines ended by CR LF, LF or CR, as hand-edited files have them.
std::vector<std::string_view> SplitLines(std::string_view text) {
  // The views point into text, so they are good only as long as its buffer. Empty text gives no
  // lines at all, and a final line end adds no empty line after it.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // CR LF counts as one line end; without this step every such line would be followed by an
    // empty one and the line numbers would double.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

struct Item {
  std::string_view text;
  bool quoted = false;
  bool unclosed = false;  // a quote that no closing quote follows: the item's end is unknown
};

// A quoted item ends at the quote that a comma or the line's end follows, so a lone quote
// inside a text reads back as written.
std::vector<Item> SplitItems(std::string_view line) {
  // There is always at least one item: an empty line yields a single empty one.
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
        // For "a"b",1 the quote before b is passed over, as neither a comma nor the line's end
        // follows it; the one before the comma closes the item, whose text is a"b.
        if (end == std::string_view::npos || end + 1 == line.size() || line[end + 1] == ',') break;
        ++end;
      }
      if (end == std::string_view::npos) {
        item.text = line.substr(p + 1);
        item.unclosed = true;
        // The unclosed text takes the rest of the line, commas included, so this is the last item.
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
    // A comma at the very end still announces an item: "1," gives 1 and an empty one.
    if (p == line.size()) {
      items.push_back(Item{});
      break;
    }
  }
  return items;
}

// Takes an optional minus and digits, with blanks around them; a plus sign, a lone minus or a
// blank inside is refused. On false, value is as it was, also when the number does not fit 64
// bits, because from_chars stores nothing then.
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

void AppendText(std::string& out, const std::string& text) {
  out.push_back('"');
  out.append(text);
  out.push_back('"');
}

}  // namespace

void SetDefaults(Prefs& prefs) { prefs = Prefs{}; }

bool FileExists(const std::string& path) { return KindOf(path) != PathKind::kMissing; }

std::string ChoicesPath(const std::string& app_path) { return JoinPath(app_path, kChoicesFileName); }

namespace {

// The table's listed spans point at these two arrays, so they must live as long as the program.
constexpr std::string_view kTagCases[] = {"Upper", "Lower"};
constexpr std::string_view kAltTexts[] = {"Picture", "Image", "<Leaf>"};

// Both kinds of slash are refused on every platform. The cast to unsigned matters where char is
// signed: bytes from 0x80 up, as in UTF-8 names, would be negative there and be taken for control
// bytes.
bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // A quote would end the HREF that links to the page.
    return c == '/' || c == '\\' || c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
}

// Why item cannot be the value of field, or "" when it can; a listed text gets its spelling.
std::string CheckItem(const PrefsField& field, const Item& item, std::string& text,
                      std::int64_t& number) {
  if (item.unclosed) return "its opening quote is never closed";
  // Whether the item was quoted is not looked at: "1" in quotes serves for an integer, and a bare
  // word for a text.
  if (field.is_integer) {
    if (!ParseInteger(item.text, number)) {
      return "\"" + std::string(item.text) + "\" is not a whole number";
    }
    if (number < field.min || number > field.max) {
      // A range of two neighbours is worded as a choice: 3 to 4 reads "3 or 4", while 0 to 3 reads
      // "from 0 to 3".
      std::string range = field.max == field.min + 1
                              ? std::to_string(field.min) + " or " + std::to_string(field.max)
                              : "from " + std::to_string(field.min) + " to " +
                                    std::to_string(field.max);
      return std::to_string(number) + " is not " + range;
    }
    return {};
  }
  text = std::string(item.text);
  switch (field.rule) {
    case TextRule::kAny:
      return {};
    case TextRule::kListed:
      for (std::string_view spelling : field.listed) {
        if (SameIgnoringAsciiCase(spelling, text)) {
          // The file may say upper; the record then holds Upper, so other code can compare
          // exactly.
          text = std::string(spelling);
          return {};
        }
      }
      return "\"" + text + "\" is not one of the listed values";
    case TextRule::kFileNameOrEmpty:
      if (text.empty()) return {};
      [[fallthrough]];
    case TextRule::kFileName:
      return IsPlainFileName(text) ? std::string()
                                   : "\"" + text + "\" is not a plain file name";
  }
  return {};
}

}  // namespace

std::string DescribeChoicesProblem(const ChoicesProblem& problem) {
  std::string text = "line " + std::to_string(problem.line);
  if (!problem.field.empty()) text += ", " + problem.field;
  text += ": " + problem.what;
  if (!problem.field.empty()) text += "; the default stands";
  return text;
}

bool ParseChoices(std::string_view text, Prefs& p, std::vector<ChoicesProblem>* problems) {
  std::vector<std::string_view> lines = SplitLines(text);
  bool ok = true;
  // Every problem goes through here, so ok turns false even when the caller passes no list.
  auto note = [&](std::int64_t line, std::string_view field, std::string what) {
    ok = false;
    if (problems != nullptr) problems->push_back({line, std::string(field), std::move(what)});
  };

  std::int64_t version = 0;
  std::vector<Item> first = lines.empty() ? std::vector<Item>{} : SplitItems(lines[0]);
  // The version must stand unquoted. When it cannot be read it stays 0, and reading goes on with
  // the five-line layout.
  if (first.empty() || first[0].quoted || !ParseInteger(first[0].text, version)) {
    note(1, "version", "not a version number");
  } else if (first.size() > 1) {
    note(1, "", "items after the version are not read");
  }
  // The sixth line, with CaseSens, belongs to versions from 2 up. An older file keeps the CaseSens
  // already in the record, and that is not noted as a problem.
  const std::size_t last_line = version > 1 ? 6 : 5;

  for (std::size_t n = 2; n <= last_line; ++n) {
    const auto line = static_cast<std::int64_t>(n);
    if (n > lines.size()) {
      note(line, "", "the line is missing; its fields keep their defaults");
      continue;
    }
    std::vector<Item> items = SplitItems(lines[n - 1]);
    std::size_t next = 0;
    bool after_unclosed = false;
    for (const PrefsField& field : PrefsFields()) {
      if (field.line != static_cast<int>(n)) continue;
      if (after_unclosed) {
        note(line, field.name, "it follows a quote that is never closed");
        continue;
      }
      if (next >= items.size()) {
        note(line, field.name, "the line holds no item for it");
        continue;
      }
      // The item is used up even if it is refused, so the fields behind it stay aligned: in
      // 4,990,"Image" AltEnc refuses 990 and DefALT still gets Image.
      const Item& item = items[next++];
      after_unclosed = item.unclosed;
      std::string value;
      std::int64_t number = 0;
      std::string why = CheckItem(field, item, value, number);
      if (!why.empty()) {
        note(line, field.name, why);
      } else if (field.is_integer) {
        p.*field.integer = number;
      } else {
        p.*field.text = std::move(value);
      }
    }
    if (next < items.size() && !after_unclosed) {
      note(line, "", std::to_string(items.size() - next) + " items after its last field are not read");
    }
  }
  if (lines.size() > last_line) {
    // Noted once, against the first surplus line, however many follow.
    note(static_cast<std::int64_t>(last_line + 1), "",
         "the file holds more lines than its version has; they are not read");
  }
  return ok;
}

std::string FormatChoices(const Prefs& p) {
  std::string out = "2";
  int line = 1;
  for (const PrefsField& field : PrefsFields()) {
    if (field.line == 0) continue;
    if (field.line != line) {
      out += "\r\n";
      line = field.line;
    } else {
      out += ',';
    }
    if (field.is_integer) {
      out += std::to_string(p.*field.integer);
    } else {
      AppendText(out, p.*field.text);
    }
  }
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
    // A file that exists but cannot be read counts as incomplete; one that is not there leaves
    // complete true and found false. The defaults stand in both cases.
    load.complete = false;
    return load;
  }
  load.complete = ParseChoices(text, prefs, &load.problems);
  return load;
}

std::string SavePreferences(const Prefs& prefs, const std::string& app_path) {
  return WriteWholeFile(ChoicesPath(app_path), FormatChoices(prefs));
}

// A switch is on for exactly 1; any other number in the record shows as off.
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

// The order of the entries is the order of the items in the file, so moving or inserting one
// changes the format. The table is built on the first call and not changed after, so pointers that
// FindPrefsField hands out stay valid.
const std::vector<PrefsField>& PrefsFields() {
  auto number = [](std::string_view name, std::int64_t Prefs::*member, int line, std::int64_t min,
                   std::int64_t max) { return PrefsField{name, true, member, nullptr, line, min, max}; };
  auto flag = [&](std::string_view name, std::int64_t Prefs::*member, int line) {
    return number(name, member, line, 0, 1);
  };
  auto text = [](std::string_view name, std::string Prefs::*member, int line,
                 TextRule rule = TextRule::kAny, std::span<const std::string_view> listed = {}) {
    return PrefsField{name, false, nullptr, member, line, 0, 0, rule, listed};
  };
  // The choices file's layout, written once: reading, writing and prefs all follow it.
  static const std::vector<PrefsField> fields = {
      number("FilExt", &Prefs::FilExt, 2, 3, 4),
      flag("AltEnc", &Prefs::AltEnc, 2),
      text("DefALT", &Prefs::DefALT, 2, TextRule::kListed, kAltTexts),
      text("TagCase", &Prefs::TagCase, 2, TextRule::kListed, kTagCases),
      flag("LvElem", &Prefs::LvElem, 2),
      number("NuLine", &Prefs::NuLine, 2, 0, 3),
      flag("AllowWilds", &Prefs::AllowWilds, 2),
      text("FilFil", &Prefs::FilFil, 3, TextRule::kFileNameOrEmpty),
      text("IdxFil", &Prefs::IdxFil, 3, TextRule::kFileName),
      text("TemFil", &Prefs::TemFil, 3),
      flag("IdxAnc", &Prefs::IdxAnc, 3),
      flag("IdxIdx", &Prefs::IdxIdx, 0),  // not stored: every run starts with it at 1
      flag("IdxMet", &Prefs::IdxMet, 3),
      text("LinPfx", &Prefs::LinPfx, 3),
      text("SitUrl", &Prefs::SitUrl, 4),
      text("FilNam", &Prefs::FilNam, 4, TextRule::kFileName),
      text("LnkPfx", &Prefs::LnkPfx, 4),
      text("LnkSfx", &Prefs::LnkSfx, 4),
      text("FldrData", &Prefs::FldrData, 5),
      flag("ALTText", &Prefs::ALTText, 5),
      flag("IdxChk", &Prefs::IdxChk, 5),
      flag("NewLines", &Prefs::NewLines, 5),
      flag("DSSChk", &Prefs::DSSChk, 5),
      flag("ValChk", &Prefs::ValChk, 5),
      flag("HTMLTags", &Prefs::HTMLTags, 5),
      flag("CaseSens", &Prefs::CaseSens, 6),
  };
  return fields;
}

const PrefsField* FindPrefsField(std::string_view name) {
  for (const PrefsField& field : PrefsFields()) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

// is_integer tells which of the two member pointers is set; the other is null and must not be
// followed.
std::string PrefsFieldValue(const Prefs& prefs, const PrefsField& field) {
  return field.is_integer ? std::to_string(prefs.*field.integer) : prefs.*field.text;
}

std::string ListedSpelling(const PrefsField& field, std::string_view value) {
  for (std::string_view spelling : field.listed) {
    if (SameIgnoringAsciiCase(spelling, value)) return std::string(spelling);
  }
  return std::string(value);
}

// Neither the range nor the text rule of the field is applied here: 7 goes into a flag as it is,
// and "upper" is not respelled. A refused number leaves the field untouched, since it is parsed
// into a local first.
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
