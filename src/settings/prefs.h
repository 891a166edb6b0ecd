#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ts2 {

// Every preference, and the main window's saved defaults, in the order of the record.
// Integers are 64-bit: an edited choices file may hold any number.
struct Prefs {
  std::int64_t FilExt = 4;
  std::int64_t AltEnc = 1;
  std::string DefALT = "Image";
  std::string TagCase = "Upper";
  std::int64_t LvElem = 1;
  std::int64_t NuLine = 2;
  std::int64_t AllowWilds = 0;
  std::int64_t CaseSens = 1;
  std::string FilFil = "fls";
  std::string IdxFil = "idx";
  std::string TemFil;
  std::int64_t IdxAnc = 1;
  std::int64_t IdxIdx = 1;
  std::int64_t IdxMet = 0;
  std::string LinPfx = "   <LI>";
  std::string SitUrl;
  std::string FilNam = "vld";
  std::string LnkPfx = "https://validator.w3.org/check?uri=";
  std::string LnkSfx;
  std::string FldrData;
  std::int64_t ALTText = 0;
  std::int64_t IdxChk = 0;
  std::int64_t NewLines = 0;
  std::int64_t HTMLTags = 0;
  std::int64_t DSSChk = 1;
  std::int64_t ValChk = 0;
};

inline constexpr std::string_view kChoicesFileName = "choices.ts2";

// Sets fields 1 to 26 of prefs to their defaults.
void SetDefaults(Prefs& prefs);

// Returns true if and only if the attributes of path (a file or a folder) can be read.
bool FileExists(const std::string& path);

// Returns AppPath joined with the choices file's name.
std::string ChoicesPath(const std::string& app_path);

// One field of the choices file that was not taken, and why; the field keeps its value.
struct ChoicesProblem {
  std::int64_t line = 0;   // from 1
  std::string field;       // the field's name, or "" for items past the last field of a line
  std::string what;        // "990 is not 0 or 1"
};

// Returns the problem as one line: "line 2, AllowWilds: 990 is not 0 or 1; the default stands".
std::string DescribeChoicesProblem(const ChoicesProblem& problem);

// What a load of the choices file met. complete is false when some field could not be taken.
struct ChoicesLoad {
  bool found = false;
  bool complete = true;
  std::string error;  // why the file could not be read at all; empty otherwise
  std::vector<ChoicesProblem> problems;  // the fields that could not be taken
};

// Fills prefs from the text of a choices file; fields the text does not hold, and fields
// whose item cannot be read, is out of the field's range or follows a quote that is never
// closed, keep their value. Returns false if and only if some field was not taken or the text
// holds more than the fields of a line; each such is added to problems when it is given.
bool ParseChoices(std::string_view text, Prefs& prefs,
                  std::vector<ChoicesProblem>* problems = nullptr);

// Returns the six CR LF lines of the choices file for prefs.
std::string FormatChoices(const Prefs& prefs);

// The start-up load: SetDefaults, then the choices file in app_path when FileExists finds it.
ChoicesLoad LoadChoices(Prefs& prefs, const std::string& app_path);

// Writes the choices file from prefs. Returns an empty text on success, else what failed.
std::string SavePreferences(const Prefs& prefs, const std::string& app_path);

// The main window's controls that the saved defaults fill.
struct SessionOptions {
  std::string FldrData;
  std::string RepDta;
  std::string RpWDta;
  bool DSSChk = false;
  bool IdxChk = false;
  bool ValChk = false;
  bool HTMLTags = false;
  bool ALTText = false;
  bool NewLines = false;
};

// Returns the main window's defaults from prefs, with empty Replace and With fields.
SessionOptions ShowSessionOptions(const Prefs& prefs);

// What a text field of the choices file may hold.
enum class TextRule {
  kAny,
  kListed,            // one of listed (in any letter case; it is kept in the listed spelling)
  kFileName,          // a plain file name: no separator or quote, not "." or "..", no control bytes
  kFileNameOrEmpty,   // the same, or empty (no such page)
};

// One field of the record by its bare name, for the choices file, --set and prefs.
struct PrefsField {
  std::string_view name;
  bool is_integer;
  std::int64_t Prefs::*integer;
  std::string Prefs::*text;
  int line;                   // its line in the choices file; 0 when it is not stored
  std::int64_t min = 0;       // the range an integer of the file must lie in
  std::int64_t max = 0;
  TextRule rule = TextRule::kAny;
  std::span<const std::string_view> listed = {};
};

// Returns every field, the stored ones in the order of the choices file (line by line, item by
// item), the one that is not stored (IdxIdx) beside its neighbour IdxAnc.
const std::vector<PrefsField>& PrefsFields();

// Returns the field named exactly name, or nullptr.
const PrefsField* FindPrefsField(std::string_view name);

// Returns the raw value of field in prefs (digits for an integer, the text for a string).
std::string PrefsFieldValue(const Prefs& prefs, const PrefsField& field);

// Returns the spelling the choices file keeps of value, when field takes one of a listed set
// of texts (TagCase, DefALT) and value is one of them in any letter case; else value itself.
std::string ListedSpelling(const PrefsField& field, std::string_view value);

// Sets field from value. Returns false if and only if an integer field is given a value that
// is not -?[0-9]+ within 64 bits.
bool SetPrefsField(Prefs& prefs, const PrefsField& field, std::string_view value);

}  // namespace ts2
