#include "settings/prefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/test_support.h"

namespace ts2 {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

const std::string kDefaultFile =
    "2\r\n"
    "4,1,\"Image\",\"Upper\",1,2,0\r\n"
    "\"fls\",\"idx\",\"\",1,0,\"   <LI>\"\r\n"
    "\"\",\"vld\",\"https://validator.w3.org/check?uri=\",\"\"\r\n"
    "\"\",0,0,0,1,0,0\r\n"
    "1\r\n";

TEST(ChoicesFile, SavedDefaultsAreTheSixLinesByteForByte) {
  TempDir dir;
  Prefs prefs;
  SetDefaults(prefs);
  EXPECT_EQ(SavePreferences(prefs, dir.path()), "");
  EXPECT_EQ(ReadFile(dir / "choices.ts2"), kDefaultFile);
}

TEST(ChoicesFile, LineFivePutsHtmlTagsLast) {
  Prefs prefs;
  prefs.FldrData = "/site/index.htm";
  prefs.ALTText = 1;
  prefs.IdxChk = 0;
  prefs.NewLines = 1;
  prefs.DSSChk = 0;
  prefs.ValChk = 1;
  prefs.HTMLTags = 1;
  std::string text = FormatChoices(prefs);
  EXPECT_NE(text.find("\r\n\"/site/index.htm\",1,0,1,0,1,1\r\n"), std::string::npos) << text;
}

TEST(ChoicesFile, EveryFieldSurvivesASaveAndLoadExceptIdxIdx) {
  TempDir dir;
  Prefs saved;
  saved.FilExt = 3;
  saved.AltEnc = 0;
  saved.DefALT = "<Leaf>";
  saved.TagCase = "Lower";
  saved.LvElem = 0;
  saved.NuLine = -1;
  saved.AllowWilds = 1;
  saved.CaseSens = 0;
  saved.FilFil = "all, of it";
  saved.IdxFil = "";
  saved.TemFil = "/home/me/t.htm";
  saved.IdxAnc = 0;
  saved.IdxIdx = 0;
  saved.IdxMet = 1;
  saved.LinPfx = "   <LI>";
  saved.SitUrl = "http://example.org/";
  saved.FilNam = "v";
  saved.LnkPfx = "x";
  saved.LnkSfx = ",";
  saved.FldrData = "/s/a.htm";
  saved.ALTText = 1;
  saved.IdxChk = 1;
  saved.NewLines = 1;
  saved.HTMLTags = 1;
  saved.DSSChk = 0;
  saved.ValChk = 1;
  ASSERT_EQ(SavePreferences(saved, dir.path()), "");

  Prefs loaded;
  ChoicesLoad load = LoadChoices(loaded, dir.path());
  EXPECT_TRUE(load.found);
  EXPECT_TRUE(load.complete);
  for (const PrefsField& field : PrefsFields()) {
    if (field.name == "IdxIdx") continue;
    EXPECT_EQ(PrefsFieldValue(loaded, field), PrefsFieldValue(saved, field)) << field.name;
  }
  EXPECT_EQ(loaded.IdxIdx, 1);
}

TEST(ChoicesFile, VersionOneFileLeavesCaseSensAtItsDefault) {
  Prefs prefs;
  std::string text = kDefaultFile;
  text.replace(0, 1, "1");
  text.replace(text.size() - 3, 3, "0\r\n");  // a sixth line a version 1 reader never reads
  EXPECT_TRUE(ParseChoices(text, prefs));
  EXPECT_EQ(prefs.CaseSens, 1);

  text.replace(0, 1, "2");
  EXPECT_TRUE(ParseChoices(text, prefs));
  EXPECT_EQ(prefs.CaseSens, 0);
}

TEST(ChoicesFile, ReadsLinesEndedByLfOrCrAlone) {
  const char* lines[] = {"2", "4,1,\"Picture\",\"Lower\",1,2,0", "\"fls\",\"idx\",\"\",1,0,\"  a,b\"",
                         "\"\",\"vld\",\"p\",\"\"", "\"\",0,0,0,0,0,0", "0"};
  for (const char* ending : {"\n", "\r", "\r\n"}) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + ending;
    Prefs prefs;
    EXPECT_TRUE(ParseChoices(text, prefs)) << ending;
    EXPECT_EQ(prefs.DefALT, "Picture");
    EXPECT_EQ(prefs.LinPfx, "  a,b");
    EXPECT_EQ(prefs.LnkPfx, "p");
    EXPECT_EQ(prefs.DSSChk, 0);
    EXPECT_EQ(prefs.CaseSens, 0);
  }
}

TEST(ChoicesFile, LoneQuoteInsideATextReadsBackAsWritten) {
  Prefs saved;
  saved.LnkSfx = "a\"b";
  Prefs loaded;
  EXPECT_TRUE(ParseChoices(FormatChoices(saved), loaded));
  EXPECT_EQ(loaded.LnkSfx, "a\"b");
  EXPECT_EQ(loaded.FilNam, "vld");
}

TEST(ChoicesFile, UnreadableFieldsKeepTheirDefaults) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"short file", "2\r\n3,0\r\n"},
      {"not a number", "2\r\nfour,0,\"Picture\",\"Lower\",1,2,0\r\n"},
  };
  for (const Case& c : cases) {
    Prefs prefs;
    EXPECT_FALSE(ParseChoices(c.text, prefs)) << c.what;
    EXPECT_EQ(prefs.TagCase, c.text.size() > 20 ? "Lower" : "Upper") << c.what;
    EXPECT_EQ(prefs.FilFil, "fls") << c.what;
    EXPECT_EQ(prefs.DSSChk, 1) << c.what;
    EXPECT_EQ(prefs.CaseSens, 1) << c.what;
  }
  Prefs prefs;
  ParseChoices("2\r\n3,0\r\n", prefs);
  EXPECT_EQ(prefs.FilExt, 3);
  EXPECT_EQ(prefs.AltEnc, 0);
  EXPECT_EQ(prefs.DefALT, "Image");
}

TEST(ChoicesFile, MissingFileIsNoFailureAndGivesTheDefaults) {
  TempDir dir;
  Prefs prefs;
  prefs.FilFil = "changed";
  ChoicesLoad load = LoadChoices(prefs, dir.path());
  EXPECT_FALSE(load.found);
  EXPECT_TRUE(load.error.empty());
  EXPECT_EQ(prefs.FilFil, "fls");

  SessionOptions shown = ShowSessionOptions(prefs);
  EXPECT_TRUE(shown.DSSChk);
  EXPECT_FALSE(shown.IdxChk || shown.ValChk || shown.HTMLTags || shown.ALTText ||
               shown.NewLines);
  EXPECT_EQ(shown.FldrData, "");
  EXPECT_EQ(shown.RepDta, "");
  EXPECT_EQ(shown.RpWDta, "");
}

TEST(ChoicesFile, SaveIntoAFolderThatCannotBeWrittenIsReported) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  EXPECT_NE(SavePreferences(Prefs{}, dir.path()), "");
  EXPECT_NE(SavePreferences(Prefs{}, dir / "missing"), "");
}

TEST(ChoicesFile, PathAtTheTopFolderHoldsOneSeparator) {
  EXPECT_EQ(ChoicesPath("/"), "/choices.ts2");
  EXPECT_EQ(ChoicesPath("/home/me"), "/home/me/choices.ts2");
}

TEST(FileExists, TrueForFilesAndFoldersFalseOtherwise) {
  TempDir dir;
  WriteFile(dir / "a.htm", "x");
  EXPECT_TRUE(FileExists(dir / "a.htm"));
  EXPECT_TRUE(FileExists(dir.path()));
  EXPECT_FALSE(FileExists(dir / "none"));
  EXPECT_FALSE(FileExists(dir / "a.htm/below"));
  EXPECT_FALSE(FileExists(""));
}

TEST(PrefsField, IntegersTakeSigned64BitNumbersOnly) {
  const PrefsField* field = FindPrefsField("NuLine");
  ASSERT_NE(field, nullptr);
  struct Case {
    const char* value;
    bool accepted;
    std::int64_t result;
  };
  const Case cases[] = {
      {"3", true, 3},
      {"-7", true, -7},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"+1", false, 0},
      {" 1", false, 0},
      {"1x", false, 0},
  };
  for (const Case& c : cases) {
    Prefs prefs;
    EXPECT_EQ(SetPrefsField(prefs, *field, c.value), c.accepted) << c.value;
    if (c.accepted) {
      EXPECT_EQ(prefs.NuLine, c.result) << c.value;
    }
  }
  EXPECT_EQ(FindPrefsField("nuline"), nullptr);
  EXPECT_EQ(FindPrefsField("AppPath"), nullptr);
  EXPECT_EQ(PrefsFields().size(), 26u);
  EXPECT_EQ(PrefsFields().front().name, "FilExt");
  EXPECT_EQ(PrefsFields().back().name, "ValChk");
}

}  // namespace
}  // namespace ts2
