/*
 * Builds the three preference dialogs and moves values between their controls and the Prefs
 * fields. A dialog's constructor creates its controls, adds Set and Reset, and calls Load to fill
 * the controls from prefs_. Edits then stay in the controls: Set runs Store, hides the dialog and
 * emits setPressed, while Reset runs Load again and so drops them. The index functions translate
 * between stored values and list positions, and they replace a stored value that no list entry
 * matches.
 */
#include "app/pref_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "app/pictures.h"

namespace ts2 {
namespace {

// Counted in characters, not bytes; it applies to the boxes filled through LoadName.
constexpr int kNameLimit = 8;

// Only 1 shows as ticked. Any other number, such as 2 or -1, shows unticked, and the next Set
// stores it as 0.
void LoadTick(QCheckBox* box, std::int64_t value) { box->setChecked(value == 1); }

std::int64_t Tick(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

// At most eight characters can be typed. A longer name that an edited choices file brought
// is shown whole, and Set keeps it, rather than being cut without a word.
void LoadName(QLineEdit* edit, const std::string& bytes) {
  // The limit must be set before the text, because QLineEdit cuts text to its maximum length. A
  // name of 12 characters raises the limit to 12; loading a short name later brings it back to 8.
  edit->setMaxLength(std::max<int>(kNameLimit, static_cast<int>(QString::fromLocal8Bit(bytes).size())));
  SetTextBytes(edit, bytes);
}

}  // namespace

// The stored number is itself the list position. Anything outside 0 to 3 selects CR/LF, so a
// stored 7 shows as position 2 and the next Set writes 2. The range is checked before the cast, so
// a huge value can't be narrowed into a valid one.
int NuLineIndex(std::int64_t nu_line) {
  return nu_line >= 0 && nu_line <= 3 ? static_cast<int>(nu_line) : 2;
}
std::int64_t NuLineOfIndex(int index) { return index; }

// Only 3 selects "3 Letter"; any other number selects "4 Letter". The way back adds 3, so
// positions 0 and 1 store 3 and 4, and a stored 5 becomes 4 after Set.
int FilExtIndex(std::int64_t fil_ext) { return fil_ext == 3 ? 0 : 1; }
std::int64_t FilExtOfIndex(int index) { return index + 3; }

// The match is exact, so "lower" counts as unknown and shows as Upper.
int TagCaseIndex(const std::string& tag_case) { return tag_case == "Lower" ? 1 : 0; }
std::string TagCaseOfIndex(int index) { return index == 1 ? "Lower" : "Upper"; }

// Unknown text selects Image, the middle entry, and Set then replaces that text with "Image".
// DefAltOfIndex has a different fallback: a position other than 1 or 2 gives "Picture".
int DefAltIndex(const std::string& def_alt) {
  if (def_alt == "Picture") return 0;
  if (def_alt == "<Leaf>") return 2;
  return 1;
}
std::string DefAltOfIndex(int index) {
  if (index == 1) return "Image";
  if (index == 2) return "<Leaf>";
  return "Picture";
}

// Holds what the dialogs share. It can't call Load itself: the derived class's controls don't
// exist yet, and a virtual call from a base constructor wouldn't reach the derived version. Each
// derived constructor therefore calls Load as its last step.
PrefDialog::PrefDialog(Prefs& prefs, const char* name, const char* title, int width,
                       int height)
    : QDialog(nullptr), prefs_(prefs) {
  setObjectName(QString::fromUtf8(name));
  setWindowTitle(QString::fromUtf8(title));
  // CustomizeWindowHint turns off the default decorations, so only the title, system menu and
  // close button named here are asked for.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowIcon(ProgramIcon());
  UseLayoutFont(this);
  setFixedSize(Px(width), Px(height));
}

void PrefDialog::AddSetAndReset(const char* set_name, Place set_at, const char* reset_name,
                                Place reset_at) {
  QPushButton* set = AddButton(this, set_name, "Set", set_at);
  // Makes Enter press Set while no other button has the focus.
  set->setDefault(true);
  connect(set, &QPushButton::clicked, this, &PrefDialog::onSet);
  QPushButton* reset = AddButton(this, reset_name, "Reset", reset_at);
  // Reset goes back to what prefs_ holds now, which is the result of the last Set, not to built-in
  // defaults. The dialog stays open.
  connect(reset, &QPushButton::clicked, this, &PrefDialog::Load);
}

// Store comes before the signal so that a receiver finds the new values already in prefs_. The
// dialog is also hidden by then.
void PrefDialog::onSet() {
  Store();
  hide();
  emit setPressed();
}

PrefMainDialog::PrefMainDialog(Prefs& prefs)
    : PrefDialog(prefs, "PrefMain", "Tessarine 2 - Main Preferences", 5595, 2520) {
  AllowWilds_ = AddCheckBox(this, "AllowWilds", "Allow Wildcards in find and replace operations",
                            {120, 120, 5355, 255});
  CaseSens_ = AddCheckBox(this, "CaseSens", "Searches are case sensitive", {120, 480, 5355, 255});
  AddLabel(this, "Label_NewLines", "New Line Format:", Qt::AlignLeft, {60, 900, 1335, 255});
  // The order of the entries is the stored NuLine value, 0 to 3, so reordering them would change
  // what saved choices mean.
  Opt_NuLine_ = AddList(this, "Opt_NuLine", {"CR", "LF", "CR/LF", "LF/CR"}, {1500, 840, 975, 315});
  AddLabel(this, "Label_FileExts", "Filename Extentsions:", Qt::AlignLeft, {2700, 900, 1635, 255});
  Opt_FilExt_ = AddList(this, "Opt_FilExt", {"3 Letter", "4 Letter"}, {4440, 840, 975, 315});
  AddLabel(this, "Label_TagCase", "HTML Tag Case:", Qt::AlignLeft, {60, 1320, 1335, 255});
  Opt_TagCase_ = AddList(this, "Opt_TagCase", {"Upper", "Lower"}, {1500, 1260, 975, 315});
  LvElem_ = AddCheckBox(this, "LvElem", "Leave Elements", {2640, 1320, 2775, 255});
  AddLabel(this, "Label_DefALT", "Default ALT Text:", Qt::AlignLeft, {60, 1740, 1335, 255});
  // Positions must agree with DefAltIndex and DefAltOfIndex, which know the entries only by
  // number; the same holds for the other lists and their functions.
  Opt_ALText_ = AddList(this, "Opt_ALText", {"Picture", "Image", "<Leaf>"}, {1500, 1680, 975, 315});
  // 195 twips is lower than the box itself; the control takes the height of its row.
  AltEnc_ = AddCheckBox(this, "AltEnc", "Enclose in [ ] (Square Brackets)", {2640, 1740, 2775, 255});
  AddSetAndReset("SetMainPrf", {2820, 2100, 1095, 315}, "ResMainPrf", {4260, 2100, 1155, 315});
  Load();
}

// Every control is set, so a Reset leaves no edit behind.
void PrefMainDialog::Load() {
  LoadTick(AllowWilds_, prefs_.AllowWilds);
  LoadTick(CaseSens_, prefs_.CaseSens);
  Opt_NuLine_->setCurrentIndex(NuLineIndex(prefs_.NuLine));
  Opt_FilExt_->setCurrentIndex(FilExtIndex(prefs_.FilExt));
  Opt_TagCase_->setCurrentIndex(TagCaseIndex(prefs_.TagCase));
  LoadTick(LvElem_, prefs_.LvElem);
  Opt_ALText_->setCurrentIndex(DefAltIndex(prefs_.DefALT));
  LoadTick(AltEnc_, prefs_.AltEnc);
}

// The lists are read by position, not by their visible text, so a caption can be reworded without
// changing what is stored.
void PrefMainDialog::Store() {
  prefs_.AllowWilds = Tick(AllowWilds_);
  prefs_.CaseSens = Tick(CaseSens_);
  prefs_.NuLine = NuLineOfIndex(Opt_NuLine_->currentIndex());
  prefs_.FilExt = FilExtOfIndex(Opt_FilExt_->currentIndex());
  prefs_.TagCase = TagCaseOfIndex(Opt_TagCase_->currentIndex());
  prefs_.LvElem = Tick(LvElem_);
  prefs_.DefALT = DefAltOfIndex(Opt_ALText_->currentIndex());
  prefs_.AltEnc = Tick(AltEnc_);
}

PrefIndxDialog::PrefIndxDialog(Prefs& prefs)
    : PrefDialog(prefs, "PrefIndx", "Tessarine 2 - Indexing Preferences", 5475, 2415) {
  AddLabel(this, "Label_Template", "Template File:", Qt::AlignRight, {60, 180, 1155, 255});
  // A label rather than a text box, so the path changes through the folder picture beside it, not
  // by typing.
  TemFil_ = new PathLabel(this);
  TemFil_->setObjectName(QStringLiteral("TemFil"));
  PlaceTwips(TemFil_, {1320, 120, 3435, 315});
  // The place matches the picture's 16 x 15 logical pixels at 15 twips to the pixel: 240 / 15 = 16
  // and 225 / 15 = 15.
  connect(AddPicture(this, "TmpFnd", FolderPicture(devicePixelRatioF()), false,
                     {5040, 120, 240, 225}),
          &ClickPicture::clicked, this, &PrefIndxDialog::onChooseTemplate);
  AddLabel(this, "Label_LinPfx", "Line Prefix:", Qt::AlignRight, {60, 600, 1155, 255});
  LinPfx_ = AddTextBox(this, "LinPfx", {1320, 540, 1215, 315});
  AddLabel(this, "Label_IdxFile", "Index Filename:", Qt::AlignRight, {60, 1020, 1155, 255});
  IdxFil_ = AddTextBox(this, "IdxFil", {1320, 960, 1215, 315});
  AddLabel(this, "Label_FileList", "File List Filename:", Qt::AlignRight, {2700, 1020, 1335, 315});
  FilFil_ = AddTextBox(this, "FilFil", {4140, 960, 1215, 315});
  AddLabel(this, "Label_IdxTags", "Tags to Index:", Qt::AlignRight, {60, 1500, 1155, 255});
  IdxMet_ = AddCheckBox(this, "IdxMet", "META", {1380, 1500, 975, 255});
  IdxAnc_ = AddCheckBox(this, "IdxAnc", "Anchor Names", {2520, 1500, 1575, 255});
  IdxIdx_ = AddCheckBox(this, "IdxIdx", "Index", {4380, 1500, 975, 255});
  AddSetAndReset("SetMainPrf", {2820, 1980, 1095, 315}, "ResMainPrf", {4260, 1980, 1155, 315});
  Load();
}

void PrefIndxDialog::Load() {
  TemFil_->SetPath(prefs_.TemFil);
  SetTextBytes(LinPfx_, prefs_.LinPfx);
  // The two filenames go through LoadName for the length limit; the line prefix above gets no such
  // limit.
  LoadName(IdxFil_, prefs_.IdxFil);
  LoadName(FilFil_, prefs_.FilFil);
  LoadTick(IdxMet_, prefs_.IdxMet);
  LoadTick(IdxAnc_, prefs_.IdxAnc);
  LoadTick(IdxIdx_, prefs_.IdxIdx);
}

void PrefIndxDialog::Store() {
  prefs_.TemFil = TemFil_->Path();
  prefs_.LinPfx = TextBytes(LinPfx_);
  prefs_.IdxFil = TextBytes(IdxFil_);
  prefs_.FilFil = TextBytes(FilFil_);
  prefs_.IdxMet = Tick(IdxMet_);
  prefs_.IdxAnc = Tick(IdxAnc_);
  prefs_.IdxIdx = Tick(IdxIdx_);
}

void PrefIndxDialog::onChooseTemplate() {
  std::optional<std::string> chosen =
      ChooseHtmlFile(this, QStringLiteral("GetTmplt"),
                     QStringLiteral("Select a HTML file for use as a template"));
  // When no file is chosen the label keeps its path. A chosen path is only shown here; it reaches
  // prefs_ with Set, and Reset discards it.
  if (chosen) TemFil_->SetPath(*chosen);
}

PrefValdDialog::PrefValdDialog(Prefs& prefs)
    : PrefDialog(prefs, "PrefVald", "Tessarine 2 - Validation Preferences", 5790, 2340) {
  AddLabel(this, "Label_Filename", "File Name:", Qt::AlignRight, {120, 180, 1095, 255});
  FilNam_ = AddTextBox(this, "FilNam", {1320, 120, 1275, 315});
  AddLabel(this, "Label_URL", "Site URL:", Qt::AlignRight, {120, 600, 1095, 255});
  SitUrl_ = AddTextBox(this, "SitUrl", {1320, 540, 4275, 315});
  AddLabel(this, "Label_LnkPfx", "Link Prefix:", Qt::AlignRight, {120, 1020, 1095, 255});
  LnkPfx_ = AddTextBox(this, "LnkPfx", {1320, 960, 4275, 315});
  AddLabel(this, "Label_LnkSfx", "Link Suffix:", Qt::AlignRight, {120, 1440, 1095, 255});
  LnkSfx_ = AddTextBox(this, "LnkSfx", {1320, 1380, 4275, 315});
  AddSetAndReset("SetValdPrf", {2940, 1860, 1095, 315}, "ResValdPrf", {4440, 1860, 1155, 315});
  Load();
}

// Only the file name has the length limit, as the URL, prefix and suffix may need to be long.
void PrefValdDialog::Load() {
  LoadName(FilNam_, prefs_.FilNam);
  SetTextBytes(SitUrl_, prefs_.SitUrl);
  SetTextBytes(LnkPfx_, prefs_.LnkPfx);
  SetTextBytes(LnkSfx_, prefs_.LnkSfx);
}

// Reads back the same four fields that Load fills; a field added to one must be added to the
// other, or its edits would be lost or never shown.
void PrefValdDialog::Store() {
  prefs_.SitUrl = TextBytes(SitUrl_);
  prefs_.LnkPfx = TextBytes(LnkPfx_);
  prefs_.FilNam = TextBytes(FilNam_);
  prefs_.LnkSfx = TextBytes(LnkSfx_);
}

}  // namespace ts2
