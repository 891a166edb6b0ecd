// The choices-file reader, on text of any shape.
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_target.h"
#include "settings/prefs.h"

namespace ts2::fuzz {
namespace {

bool SameFields(const Prefs& a, const Prefs& b) {
  for (const PrefsField& field : PrefsFields()) {
    if (PrefsFieldValue(a, field) != PrefsFieldValue(b, field)) return false;
  }
  return true;
}

// A text the file format can hold: it is written between quotes, one line per group.
bool Writable(const std::string& text) {
  return text.find_first_of("\r\n") == std::string::npos && text.find("\",") == std::string::npos;
}

}  // namespace

void FuzzChoices(const std::uint8_t* data, std::size_t size) {
  // A copy in a block of exactly the input's size: a read past its end is caught.
  std::unique_ptr<char[]> copy(new char[size == 0 ? 1 : size]);
  for (std::size_t i = 0; i < size; ++i) copy[i] = static_cast<char>(data[i]);
  const std::string_view text(copy.get(), size);

  Prefs read;
  const bool complete = ParseChoices(text, read);
  // What was read is written and read back the same, whenever its texts can be written.
  bool writable = true;
  for (const PrefsField& field : PrefsFields()) {
    if (!field.is_integer) writable &= Writable(PrefsFieldValue(read, field));
  }
  const std::string written = FormatChoices(read);
  Prefs again;
  TS2_FUZZ_CHECK(ParseChoices(written, again));
  if (writable) TS2_FUZZ_CHECK(SameFields(read, again));
  TS2_FUZZ_CHECK(FormatChoices(again) == written || !writable);
  // A complete file names every field it holds: reading it over other values of those gives
  // the same record (CaseSens is only in files of version 2 and later).
  if (complete) {
    Prefs other;
    other.FilExt = 99;
    other.DefALT = "other";
    other.CaseSens = read.CaseSens;
    ParseChoices(text, other);
    TS2_FUZZ_CHECK(SameFields(read, other));
  }
  for (const PrefsField& field : PrefsFields()) {
    Prefs set;
    const std::string_view value = text.substr(0, 24);
    if (SetPrefsField(set, field, value) && field.is_integer) {
      // An integer is only taken when it is written as one.
      TS2_FUZZ_CHECK(!value.empty());
    }
  }
}

}  // namespace ts2::fuzz
