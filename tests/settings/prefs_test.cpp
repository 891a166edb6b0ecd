/*
 * Checks how preferences are written to choices.ts2 and read back, what happens to fields that
 * cannot be read, and the table of fields that gives access to them by name. Text goes from Prefs
 * through FormatChoices and returns through ParseChoices, while SavePreferences and LoadChoices do
 * the same by way of a folder on disk. ParseChoices returns false as soon as there is something to
 * report, yet it still takes the fields it can read, so the tests check the result, the problems
 * and the field values separately.
 */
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
  // The fields after the path come out as ALTText, IdxChk, NewLines, DSSChk, ValChk, HTMLTags:
  // 1,0,1,0,1,1. With HTMLTags first the line would read 1,1,0,1,0,1. The line ends on both sides
  // of the searched text make it match the whole line.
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
  saved.NuLine = 3;
  saved.AllowWilds = 1;
  saved.CaseSens = 0;
  // The comma here and the one in LnkSfx must not split the item when the line is read back.
  saved.FilFil = "all, of it";
  saved.IdxFil = "i";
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
  std::vector<ChoicesProblem> problems;
  EXPECT_FALSE(ParseChoices(text, prefs, &problems));
  EXPECT_EQ(prefs.CaseSens, 1);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].line, 6);

  text.replace(0, 1, "2");
  EXPECT_TRUE(ParseChoices(text, prefs));
  EXPECT_EQ(prefs.CaseSens, 0);
}

TEST(ChoicesFile, ReadsLinesEndedByLfOrCrAlone) {
  const char* lines[] = {"2", "4,1,\"Picture\",\"Lower\",1,2,0", "\"fls\",\"idx\",\"\",1,0,\"  a,b\"",
                         "\"\",\"vld\",\"p\",\"\"", "\"\",0,0,0,0,0,0", "0"};
  // A CR followed by LF has to count as one line end; counted as two, it would put an empty line
  // after each real one and shift the fields.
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

// A quote closes a text only where a comma or the line end follows, so the one before b is part of
// the text. FilNam is on the same line and must not be disturbed.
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
    // The size tells the two cases apart. The short file has 8 bytes and ends before TagCase, so
    // Upper stands; in the longer one the bad first item costs only its own field, and Lower is
    // still read.
    EXPECT_EQ(prefs.TagCase, c.text.size() > 20 ? "Lower" : "Upper") << c.what;
    EXPECT_EQ(prefs.FilFil, "fls") << c.what;
    EXPECT_EQ(prefs.DSSChk, 1) << c.what;
    EXPECT_EQ(prefs.CaseSens, 1) << c.what;
  }
  Prefs prefs;
  ParseChoices("2\r\n3,0\r\n", prefs);
  // A line that stops early gives up what it has: 3 and 0 are taken, and the default stands from
  // DefALT on.
  EXPECT_EQ(prefs.FilExt, 3);
  EXPECT_EQ(prefs.AltEnc, 0);
  EXPECT_EQ(prefs.DefALT, "Image");
}

// A field that cannot be taken keeps its default and is named by line and field; nothing of
// it reaches the fields after it, nor a list page's name.
TEST(ChoicesFile, BrokenFieldsKeepTheirDefaultsAndAreNamed) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> want;  // DescribeChoicesProblem of each problem
  };
  const std::string l3 = "\"fls\",\"idx\",\"\",1,0,\"   <LI>\"\r\n";
  const std::string l4 = "\"\",\"vld\",\"p\",\"\"\r\n";
  const std::string l5 = "\"\",0,0,0,1,0,0\r\n1\r\n";
  const Case cases[] = {
      {"OutOfRange", "2\r\n-14,1,\"Image\",\"Upper\",1,9,990\r\n" + l3 + l4 + l5,
       {"line 2, FilExt: -14 is not 3 or 4; the default stands",
        "line 2, NuLine: 9 is not from 0 to 3; the default stands",
        "line 2, AllowWilds: 990 is not 0 or 1; the default stands"}},
      {"NotListed", "2\r\n4,1,\"Icon\",\"upper\",1,2,0\r\n" + l3 + l4 + l5,
       {"line 2, DefALT: \"Icon\" is not one of the listed values; the default stands"}},
      {"UnclosedQuote", "2\r\n4,1,\"Image\",\"Upper\",1,2,0\r\n\"fls\",\"idx,1,0,\"x\r\n" + l4 + l5,
       {"line 3, IdxFil: its opening quote is never closed; the default stands",
        "line 3, TemFil: it follows a quote that is never closed; the default stands",
        "line 3, IdxAnc: it follows a quote that is never closed; the default stands",
        "line 3, IdxMet: it follows a quote that is never closed; the default stands",
        "line 3, LinPfx: it follows a quote that is never closed; the default stands"}},
      {"Truncated", "2\r\n4,1,\"Image\",\"Upper\",1,2,0\r\n\"fls\",",
       {"line 3, IdxFil: \"\" is not a plain file name; the default stands",
        "line 3, TemFil: the line holds no item for it; the default stands",
        "line 3, IdxAnc: the line holds no item for it; the default stands",
        "line 3, IdxMet: the line holds no item for it; the default stands",
        "line 3, LinPfx: the line holds no item for it; the default stands",
        "line 4: the line is missing; its fields keep their defaults",
        "line 5: the line is missing; its fields keep their defaults",
        "line 6: the line is missing; its fields keep their defaults"}},
      {"ListPageNames", "2\r\n4,1,\"Image\",\"Upper\",1,2,0\r\n\"../fls\",\"..\",\"\",1,0,\"x\"\r\n"
                        "\"\",\"a/b\",\"p\",\"\"\r\n" + l5,
       {"line 3, FilFil: \"../fls\" is not a plain file name; the default stands",
        "line 3, IdxFil: \"..\" is not a plain file name; the default stands",
        "line 4, FilNam: \"a/b\" is not a plain file name; the default stands"}},
      {"QuoteRunsIntoTheNextField",
       "2\r\n4,1,\"Image\",\"Upper\",1,2,0\r\n\"fls,\"idx\",\"\",1,0,\"x\"\r\n" + l4 + l5,
       {"line 3, FilFil: \"fls,\"idx\" is not a plain file name; the default stands",
        "line 3, IdxFil: \"\" is not a plain file name; the default stands",
        "line 3, IdxMet: \"x\" is not a whole number; the default stands",
        "line 3, LinPfx: the line holds no item for it; the default stands"}},
      {"ExtraItems", "2\r\n4,1,\"Image\",\"Upper\",1,2,0,7,8\r\n" + l3 + l4 + l5 + "x\r\n",
       {"line 2: 2 items after its last field are not read",
        "line 7: the file holds more lines than its version has; they are not read"}},
  };
  for (const Case& c : cases) {
    Prefs prefs;
    std::vector<ChoicesProblem> problems;
    EXPECT_FALSE(ParseChoices(c.text, prefs, &problems)) << c.name;
    std::vector<std::string> got;
    for (const ChoicesProblem& problem : problems) got.push_back(DescribeChoicesProblem(problem));
    EXPECT_EQ(got, c.want) << c.name;
    Prefs defaults;
    for (const PrefsField& field : PrefsFields()) {
      bool named = false;
      // Only fields named in a problem are held to their defaults. Others may rightly differ, such
      // as TemFil, which takes the 1 in QuoteRunsIntoTheNextField.
      for (const ChoicesProblem& problem : problems) named |= problem.field == field.name;
      if (named) {
        EXPECT_EQ(PrefsFieldValue(prefs, field), PrefsFieldValue(defaults, field))
            << c.name << " " << field.name;
      }
    }
  }
  // A listed value in another letter case is taken in the listed spelling.
  Prefs prefs;
  // A difference in letter case is no problem, so the result is true, but the stored value is the
  // listed spelling and not the one in the file.
  EXPECT_TRUE(ParseChoices("2\r\n4,1,\"<LEAF>\",\"lower\",1,2,0\r\n" + l3 + l4 + l5, prefs));
  EXPECT_EQ(prefs.DefALT, "<Leaf>");
  EXPECT_EQ(prefs.TagCase, "Lower");
}

TEST(ChoicesFile, MissingFileIsNoFailureAndGivesTheDefaults) {
  TempDir dir;
  Prefs prefs;
  // Loading must reset a value set beforehand even when there is no file, or old settings would
  // survive as if they were defaults.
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

// Only a non-empty message is asked for, not its wording: once for a folder without write
// permission and once for a folder that is not there.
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
  // A path that goes through a regular file fails with ENOTDIR rather than ENOENT, and this too
  // must count as not existing.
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
  // The whole text must be digits with at most a leading minus. strtoll would take "+1", " 1" and
  // the 1 of "1x", so it would not do without further checks. The limits are accepted although a
  // choices file allows NuLine only 0 to 3: SetPrefsField checks the number, not the field's
  // range.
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
  EXPECT_EQ(PrefsFields().back().name, "CaseSens");
}

}  // namespace
}  // namespace ts2
