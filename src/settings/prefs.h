#pragma once

#include <cstdint>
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

// What a load of the choices file met. complete is false when some field could not be read.
struct ChoicesLoad {
  bool found = false;
  bool complete = true;
  std::string error;  // why the file could not be read at all; empty otherwise
};

// Fills prefs from the text of a choices file; fields the text does not hold keep their value.
// Returns false if and only if some field could not be read (short text, a non-number).
bool ParseChoices(std::string_view text, Prefs& prefs);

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

// One field of the record by its bare name, for the command line's --set and prefs.
struct PrefsField {
  std::string_view name;
  bool is_integer;
  std::int64_t Prefs::*integer;
  std::string Prefs::*text;
};

// Returns fields 1 to 26 in record order.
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
