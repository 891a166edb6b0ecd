#pragma once

#include <QDialog>

#include <string>

#include "app/widgets.h"
#include "settings/prefs.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace ts2 {

// What the drop-down lists show for a Prefs value, and the value each item stands for. A
// value that is none of a list's items (only an edited choices file holds one) shows the
// field's default item, and Set stores what the list shows.
int NuLineIndex(std::int64_t nu_line);
std::int64_t NuLineOfIndex(int index);
int FilExtIndex(std::int64_t fil_ext);
std::int64_t FilExtOfIndex(int index);
int TagCaseIndex(const std::string& tag_case);
std::string TagCaseOfIndex(int index);
int DefAltIndex(const std::string& def_alt);
std::string DefAltOfIndex(int index);

// What the three preference dialogs share: a fixed border without minimize or maximize
// buttons, Set as the default button, and no Cancel: the close box drops the edits.
class PrefDialog : public QDialog {
  Q_OBJECT

 public:
  // Every control shows its Prefs field; the edits since the last Set are gone.
  virtual void Load() = 0;

 signals:
  // Set copied the controls into Prefs and hid the dialog.
  void setPressed();

 protected:
  PrefDialog(Prefs& prefs, const char* name, const char* title, int width, int height);

  // Copies every control into its Prefs field, in the dialog's order.
  virtual void Store() = 0;
  void AddSetAndReset(const char* set_name, Place set_at, const char* reset_name,
                      Place reset_at);

  Prefs& prefs_;

 private:
  void onSet();
};

// PrefMain: find and replace, new lines, tag case, ALT text.
class PrefMainDialog : public PrefDialog {
  Q_OBJECT

 public:
  explicit PrefMainDialog(Prefs& prefs);
  void Load() override;

 protected:
  void Store() override;

 private:
  QCheckBox* AllowWilds_;
  QCheckBox* CaseSens_;
  QComboBox* Opt_NuLine_;
  QComboBox* Opt_FilExt_;
  QComboBox* Opt_TagCase_;
  QCheckBox* LvElem_;
  QComboBox* Opt_ALText_;
  QCheckBox* AltEnc_;
};

// PrefIndx: list pages and index, with the template chooser.
class PrefIndxDialog : public PrefDialog {
  Q_OBJECT

 public:
  explicit PrefIndxDialog(Prefs& prefs);
  void Load() override;

 public slots:
  void onChooseTemplate();

 protected:
  void Store() override;

 private:
  PathLabel* TemFil_;
  QLineEdit* LinPfx_;
  QLineEdit* IdxFil_;
  QLineEdit* FilFil_;
  QCheckBox* IdxMet_;
  QCheckBox* IdxAnc_;
  QCheckBox* IdxIdx_;
};

// PrefVald: validation links.
class PrefValdDialog : public PrefDialog {
  Q_OBJECT

 public:
  explicit PrefValdDialog(Prefs& prefs);
  void Load() override;

 protected:
  void Store() override;

 private:
  QLineEdit* FilNam_;
  QLineEdit* SitUrl_;
  QLineEdit* LnkPfx_;
  QLineEdit* LnkSfx_;
};

}  // namespace ts2
