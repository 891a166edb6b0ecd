/*
 * Runs the three preference dialogs through Qt Test: it builds each one on a fresh Prefs, works
 * its widgets by object name, and compares the widgets or the Prefs with expected values. The
 * dialogs fill their controls from the Prefs when constructed, so a test that needs special values
 * must set them first. Edits stay in the widgets until the Set button is clicked, which writes
 * them into the same Prefs object; Reset and the close box leave it alone. Table-driven tests take
 * their rows from a slot of the same name ending in _data, and the row's tag often doubles as a
 * dialog or widget name.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/pref_dialogs.h"
#include "app_test_support.h"
#include "settings/prefs.h"

using ts2::Prefs;
using ts2test::AnswerModal;

namespace {

// Each of the four numbers is converted on its own, so the right edge is Px(left) + Px(width) - 1
// and not a conversion of left + width. Expected places must be built the same way as the dialog's
// geometry to match to the pixel.
QRect Twips(int left, int top, int width, int height) {
  return {ts2::Px(left), ts2::Px(top), ts2::Px(width), ts2::Px(height)};
}

// Picks the dialog class from its object name; a name other than the first two gives the
// validation dialog, so a misspelt tag shows up only in later checks. The dialog works on the
// caller's Prefs, which is why callers declare the Prefs first and so destroy it last.
std::unique_ptr<ts2::PrefDialog> Make(const QString& which, Prefs& prefs) {
  if (which == "PrefMain") return std::make_unique<ts2::PrefMainDialog>(prefs);
  if (which == "PrefIndx") return std::make_unique<ts2::PrefIndxDialog>(prefs);
  return std::make_unique<ts2::PrefValdDialog>(prefs);
}

}  // namespace

// Qt Test runs the private slots as tests, except that a slot ending in _data fills the table for
// its namesake. The helpers stay outside the slots section so that they are not run as tests.
class PrefDialogsTest : public QObject {
  Q_OBJECT

 private:
  // T is part of the lookup: a widget with the right name but another class is not found.
  template <typename T>
  static T* Find(QWidget* dialog, const char* name) {
    // The search goes through all descendants and gives null when nothing fits. The warning puts
    // the missing name in the log before the caller uses the pointer.
    T* found = dialog->findChild<T*>(QString::fromUtf8(name));
    if (found == nullptr) qWarning("no %s", name);
    return found;
  }
  static QString Shown(QWidget* dialog, const char* list) {
    return Find<QComboBox>(dialog, list)->currentText();
  }

 private slots:
  // The tag selects the dialog and is also its expected object name. Sizes here are final pixels,
  // not twips. The set column names the Set button, and PrefMain and PrefIndx share the name
  // SetMainPrf for theirs.
  void dialogHasTitleSizeAndFixedBorder_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("set");
    QTest::newRow("PrefMain") << "Tessarine 2 - Main Preferences" << QSize(373, 168) << "SetMainPrf";
    QTest::newRow("PrefIndx") << "Tessarine 2 - Indexing Preferences" << QSize(365, 161) << "SetMainPrf";
    QTest::newRow("PrefVald") << "Tessarine 2 - Validation Preferences" << QSize(386, 156) << "SetValdPrf";
  }
  void dialogHasTitleSizeAndFixedBorder() {
    QFETCH(QString, title);
    QFETCH(QSize, size);
    QFETCH(QString, set);
    Prefs prefs;
    auto dialog = Make(QTest::currentDataTag(), prefs);
    QCOMPARE(dialog->objectName(), QString::fromUtf8(QTest::currentDataTag()));
    QCOMPARE(dialog->windowTitle(), title);
    QCOMPARE(dialog->size(), size);
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    QVERIFY(!(dialog->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(dialog->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    // The temporary byte array lives until the end of the full statement, and Find copies the name
    // into a QString, so the raw pointer is good for as long as it is needed.
    auto* set_button = Find<QPushButton>(dialog.get(), set.toUtf8().constData());
    QVERIFY(set_button->isDefault());
    QCOMPARE(set_button->text(), QStringLiteral("Set"));
    // No Cancel: Set and Reset are the only buttons.
    QCOMPARE(dialog->findChildren<QPushButton*>().size(), 2);
  }

  // One row for each control, with its place in twips. For a combo box the caption is its items
  // joined with '|', in order. An empty caption on a label means that its text is not compared.
  void controlHasCaptionAndPlace_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("place");
    // The tag joins dialog and control names, as in "PrefIndx SetMainPrf", because a control name
    // alone is not unique: SetMainPrf and ResMainPrf occur in two dialogs.
    auto row = [](const char* dialog, const char* name, const char* caption, QRect place) {
      QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(dialog, name))) << dialog << caption << place;
    };
    row("PrefMain", "AllowWilds", "Allow Wildcards in find and replace operations", Twips(120, 120, 5355, 255));
    row("PrefMain", "CaseSens", "Searches are case sensitive", Twips(120, 480, 5355, 255));
    row("PrefMain", "Label_NewLines", "New Line Format:", Twips(60, 900, 1335, 255));
    // The order matters as well as the words: the NuLine preference holds the position in this
    // list, so CR is 0, CR/LF is 2 and LF/CR is 3.
    row("PrefMain", "Opt_NuLine", "CR|LF|CR/LF|LF/CR", Twips(1500, 840, 975, 315));
    row("PrefMain", "Label_FileExts", "Filename Extentsions:", Twips(2700, 900, 1635, 255));
    row("PrefMain", "Opt_FilExt", "3 Letter|4 Letter", Twips(4440, 840, 975, 315));
    row("PrefMain", "Label_TagCase", "HTML Tag Case:", Twips(60, 1320, 1335, 255));
    row("PrefMain", "Opt_TagCase", "Upper|Lower", Twips(1500, 1260, 975, 315));
    row("PrefMain", "LvElem", "Leave Elements", Twips(2640, 1320, 2775, 255));
    row("PrefMain", "Label_DefALT", "Default ALT Text:", Twips(60, 1740, 1335, 255));
    row("PrefMain", "Opt_ALText", "Picture|Image|<Leaf>", Twips(1500, 1680, 975, 315));
    // 195 twips is lower than the check box itself: the row's height of 255 is used.
    row("PrefMain", "AltEnc", "Enclose in [ ] (Square Brackets)", Twips(2640, 1740, 2775, 255));
    row("PrefMain", "SetMainPrf", "Set", Twips(2820, 2100, 1095, 315));
    row("PrefMain", "ResMainPrf", "Reset", Twips(4260, 2100, 1155, 315));
    row("PrefIndx", "Label_Template", "Template File:", Twips(60, 180, 1155, 255));
    row("PrefIndx", "TemFil", "", Twips(1320, 120, 3435, 315));
    row("PrefIndx", "TmpFnd", "", Twips(5040, 120, 240, 225));
    row("PrefIndx", "Label_LinPfx", "Line Prefix:", Twips(60, 600, 1155, 255));
    row("PrefIndx", "LinPfx", "", Twips(1320, 540, 1215, 315));
    row("PrefIndx", "Label_IdxFile", "Index Filename:", Twips(60, 1020, 1155, 255));
    row("PrefIndx", "IdxFil", "", Twips(1320, 960, 1215, 315));
    row("PrefIndx", "Label_FileList", "File List Filename:", Twips(2700, 1020, 1335, 315));
    row("PrefIndx", "FilFil", "", Twips(4140, 960, 1215, 315));
    row("PrefIndx", "Label_IdxTags", "Tags to Index:", Twips(60, 1500, 1155, 255));
    row("PrefIndx", "IdxMet", "META", Twips(1380, 1500, 975, 255));
    row("PrefIndx", "IdxAnc", "Anchor Names", Twips(2520, 1500, 1575, 255));
    row("PrefIndx", "IdxIdx", "Index", Twips(4380, 1500, 975, 255));
    row("PrefIndx", "SetMainPrf", "Set", Twips(2820, 1980, 1095, 315));
    row("PrefIndx", "ResMainPrf", "Reset", Twips(4260, 1980, 1155, 315));
    row("PrefVald", "Label_Filename", "File Name:", Twips(120, 180, 1095, 255));
    row("PrefVald", "FilNam", "", Twips(1320, 120, 1275, 315));
    row("PrefVald", "Label_URL", "Site URL:", Twips(120, 600, 1095, 255));
    row("PrefVald", "SitUrl", "", Twips(1320, 540, 4275, 315));
    row("PrefVald", "Label_LnkPfx", "Link Prefix:", Twips(120, 1020, 1095, 255));
    row("PrefVald", "LnkPfx", "", Twips(1320, 960, 4275, 315));
    row("PrefVald", "Label_LnkSfx", "Link Suffix:", Twips(120, 1440, 1095, 255));
    row("PrefVald", "LnkSfx", "", Twips(1320, 1380, 4275, 315));
    row("PrefVald", "SetValdPrf", "Set", Twips(2940, 1860, 1095, 315));
    row("PrefVald", "ResValdPrf", "Reset", Twips(4440, 1860, 1155, 315));
  }
  // Checks the caption according to the widget's class, then the geometry for every row. Line
  // edits, and labels with an empty caption, match none of the branches and get only the geometry
  // check.
  void controlHasCaptionAndPlace() {
    QFETCH(QString, dialog);
    QFETCH(QString, caption);
    QFETCH(QRect, place);
    Prefs prefs;
    auto window = Make(dialog, prefs);
    // Takes everything after the first space of the tag: "PrefMain AllowWilds" gives "AllowWilds".
    QString name = QString::fromUtf8(QTest::currentDataTag()).section(' ', 1);
    auto* control = window->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget(), window.get());
    if (auto* label = qobject_cast<QLabel*>(control); label && !caption.isEmpty()) {
      QCOMPARE(label->text(), caption);
      // The text must fit the label's inner width in the font in use, or it would be cut off on
      // screen.
      QVERIFY(label->fontMetrics().horizontalAdvance(caption) <= label->contentsRect().width());
      // Labels are right-aligned in the indexing and validation dialogs but not in the main one.
      QCOMPARE(bool(label->alignment() & Qt::AlignRight), dialog != "PrefMain");
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      QCOMPARE(button->text(), caption);
      // Check boxes must be wide enough for their whole caption. Push buttons are exempt and may
      // be narrower than their size hint.
      QVERIFY(button->sizeHint().width() <= button->width() || qobject_cast<QPushButton*>(button));
    } else if (auto* list = qobject_cast<QComboBox*>(control)) {
      QStringList items;
      for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
      QCOMPARE(items.join('|'), caption);
      QVERIFY(!list->isEditable());
    }
    QRect got = control->geometry();
    QCOMPARE(got.top(), place.top());
    QCOMPARE(got.height(), place.height());
    // A control may be wider than its listed place, to make room for its text, but may not be
    // narrower. Top and height have to match exactly.
    QVERIFY2(got.contains(place), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
    // Widening may go one way only: at least one side edge stays where the table puts it.
    QVERIFY(got.left() == place.left() || got.right() == place.right());
  }

  void controlsDoNotOverlapAndStayInside_data() {
    // Qt Test needs a column before rows can be added, even though these rows carry nothing but
    // their tag.
    QTest::addColumn<int>("unused");
    QTest::newRow("PrefMain") << 0;
    QTest::newRow("PrefIndx") << 0;
    QTest::newRow("PrefVald") << 0;
  }
  void controlsDoNotOverlapAndStayInside() {
    Prefs prefs;
    auto dialog = Make(QTest::currentDataTag(), prefs);
    // Direct children only, since a compound widget such as a combo box has inner widgets that
    // naturally lie within it.
    QList<QWidget*> controls = dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < controls.size(); ++i) {
      QVERIFY(dialog->rect().contains(controls[i]->geometry()));
      // Starting at i + 1 compares each pair once and no control with itself. Rectangles that
      // merely touch, one ending at pixel 99 and the next starting at 100, do not intersect.
      for (int j = i + 1; j < controls.size(); ++j) {
        QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()),
                 qPrintable(controls[i]->objectName() + " " + controls[j]->objectName()));
      }
    }
  }

  // The dialog is never shown here, so the values must already be in the controls after
  // construction.
  void mainPreferencesShowTheDefaults() {
    Prefs prefs;
    ts2::PrefMainDialog dialog(prefs);
    QCOMPARE(Shown(&dialog, "Opt_NuLine"), QStringLiteral("CR/LF"));
    QCOMPARE(Shown(&dialog, "Opt_FilExt"), QStringLiteral("4 Letter"));
    QCOMPARE(Shown(&dialog, "Opt_TagCase"), QStringLiteral("Upper"));
    QCOMPARE(Shown(&dialog, "Opt_ALText"), QStringLiteral("Image"));
    QVERIFY(Find<QCheckBox>(&dialog, "CaseSens")->isChecked());
    QVERIFY(Find<QCheckBox>(&dialog, "LvElem")->isChecked());
    QVERIFY(Find<QCheckBox>(&dialog, "AltEnc")->isChecked());
    QVERIFY(!Find<QCheckBox>(&dialog, "AllowWilds")->isChecked());
  }

  // The stored form differs by field: NuLine keeps the list position, FilExt the number of
  // letters, and TagCase and DefALT the item's text. Thus "4 Letter", the second item, is stored
  // as 4 and not as 1.
  void setStoresTheItemShown_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("want");
    QTest::newRow("3 Letter") << "Opt_FilExt" << "3 Letter" << "FilExt" << "3";
    QTest::newRow("4 Letter") << "Opt_FilExt" << "4 Letter" << "FilExt" << "4";
    QTest::newRow("CR") << "Opt_NuLine" << "CR" << "NuLine" << "0";
    QTest::newRow("LF/CR") << "Opt_NuLine" << "LF/CR" << "NuLine" << "3";
    QTest::newRow("Lower") << "Opt_TagCase" << "Lower" << "TagCase" << "Lower";
    QTest::newRow("Picture") << "Opt_ALText" << "Picture" << "DefALT" << "Picture";
    QTest::newRow("<Leaf>") << "Opt_ALText" << "<Leaf>" << "DefALT" << "<Leaf>";
  }
  void setStoresTheItemShown() {
    QFETCH(QString, list);
    QFETCH(QString, item);
    QFETCH(QString, field);
    QFETCH(QString, want);
    Prefs prefs;
    ts2::PrefMainDialog dialog(prefs);
    auto* combo = Find<QComboBox>(&dialog, list.toUtf8().constData());
    // findText matches the whole item, so "CR" does not pick "CR/LF". An unknown item gives -1,
    // which clears the selection and makes the next comparison fail.
    combo->setCurrentIndex(combo->findText(item));
    QCOMPARE(combo->currentText(), item);
    Find<QPushButton>(&dialog, "SetMainPrf")->click();
    const ts2::PrefsField* f = ts2::FindPrefsField(field.toStdString());
    QCOMPARE(QString::fromStdString(ts2::PrefsFieldValue(prefs, *f)), want);
  }

  // The stored column is what Set leaves behind: the default item that was shown replaces the
  // unusable value. NuLine has positions 0 to 3, so 7 and -1 both show CR/LF and are stored as 2.
  void aValueOutsideTheListShowsTheDefaultItem_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    QTest::newRow("NuLine 7") << "NuLine" << "7" << "Opt_NuLine" << "CR/LF" << "2";
    QTest::newRow("NuLine -1") << "NuLine" << "-1" << "Opt_NuLine" << "CR/LF" << "2";
    QTest::newRow("FilExt 5") << "FilExt" << "5" << "Opt_FilExt" << "4 Letter" << "4";
    QTest::newRow("TagCase upper") << "TagCase" << "upper" << "Opt_TagCase" << "Upper" << "Upper";
    QTest::newRow("DefALT image") << "DefALT" << "image" << "Opt_ALText" << "Image" << "Image";
    QTest::newRow("DefALT empty") << "DefALT" << "" << "Opt_ALText" << "Image" << "Image";
  }
  void aValueOutsideTheListShowsTheDefaultItem() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, list);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    Prefs prefs;
    const ts2::PrefsField* f = ts2::FindPrefsField(field.toStdString());
    // The field itself accepts a value that is not in the dialog's list, so it is the dialog that
    // has to cope with it.
    QVERIFY(ts2::SetPrefsField(prefs, *f, value.toStdString()));
    ts2::PrefMainDialog dialog(prefs);
    QCOMPARE(Shown(&dialog, list.toUtf8().constData()), shown);
    Find<QPushButton>(&dialog, "SetMainPrf")->click();
    QCOMPARE(QString::fromStdString(ts2::PrefsFieldValue(prefs, *f)), stored);
  }

  void setCopiesEveryControlAndHides() {
    Prefs prefs;
    ts2::PrefIndxDialog indx(prefs);
    indx.show();
    // A spy counts only signals sent after it is made, so it has to exist before the click.
    QSignalSpy set_pressed(&indx, &ts2::PrefDialog::setPressed);
    // The trailing space is part of the value and must survive, so the text may not be trimmed on
    // its way into the Prefs.
    Find<QLineEdit>(&indx, "LinPfx")->setText("<LI> ");
    Find<QLineEdit>(&indx, "IdxFil")->setText("index");
    Find<QLineEdit>(&indx, "FilFil")->clear();
    Find<QCheckBox>(&indx, "IdxMet")->setChecked(true);
    Find<QCheckBox>(&indx, "IdxAnc")->setChecked(false);
    Find<QCheckBox>(&indx, "IdxIdx")->setChecked(false);
    Find<QPushButton>(&indx, "SetMainPrf")->click();
    QCOMPARE(prefs.LinPfx, std::string("<LI> "));
    QCOMPARE(prefs.IdxFil, std::string("index"));
    QCOMPARE(prefs.FilFil, std::string());  // the empty text is taken
    QCOMPARE(prefs.IdxMet, 1);
    QCOMPARE(prefs.IdxAnc, 0);
    QCOMPARE(prefs.IdxIdx, 0);
    QVERIFY(indx.isHidden());
    QCOMPARE(set_pressed.count(), 1);

    // This second dialog is not shown: a button's click() works on a hidden widget, unlike the key
    // press in enterPressesSet.
    ts2::PrefValdDialog vald(prefs);
    Find<QLineEdit>(&vald, "FilNam")->setText("links");
    Find<QLineEdit>(&vald, "SitUrl")->setText("https://example.org");
    Find<QLineEdit>(&vald, "LnkPfx")->setText("https://v.example/check?uri=");
    Find<QLineEdit>(&vald, "LnkSfx")->setText(",");
    Find<QPushButton>(&vald, "SetValdPrf")->click();
    QCOMPARE(prefs.FilNam, std::string("links"));
    QCOMPARE(prefs.SitUrl, std::string("https://example.org"));
    QCOMPARE(prefs.LnkPfx, std::string("https://v.example/check?uri="));
    QCOMPARE(prefs.LnkSfx, std::string(","));
  }

  void enterPressesSet() {
    Prefs prefs;
    ts2::PrefValdDialog dialog(prefs);
    // QDialog passes Enter on to its default button only if that button is visible, so the dialog
    // has to be shown first.
    dialog.show();
    auto* url = Find<QLineEdit>(&dialog, "SitUrl");
    url->setFocus();
    url->setText("https://example.org");
    // The line edit does not consume Return, so the key travels up to the dialog, which clicks
    // Set.
    QTest::keyClick(url, Qt::Key_Return);
    QCOMPARE(prefs.SitUrl, std::string("https://example.org"));
    QVERIFY(dialog.isHidden());
  }

  void resetShowsThePrefsAgain() {
    Prefs prefs;
    ts2::PrefMainDialog dialog(prefs);
    auto* wilds = Find<QCheckBox>(&dialog, "AllowWilds");
    auto* list = Find<QComboBox>(&dialog, "Opt_NuLine");
    wilds->setChecked(true);
    // Position 0 is CR, which differs from the default CR/LF, so the comparison after Reset proves
    // that the list was really refilled.
    list->setCurrentIndex(0);
    Find<QPushButton>(&dialog, "ResMainPrf")->click();
    QVERIFY(!wilds->isChecked());
    QCOMPARE(list->currentText(), QStringLiteral("CR/LF"));
    QCOMPARE(prefs.AllowWilds, 0);
  }

  void closeBoxDropsTheEdits() {
    Prefs prefs;
    ts2::PrefValdDialog dialog(prefs);
    // Closing a visible QDialog rejects it, which is what sends finished.
    dialog.show();
    QSignalSpy finished(&dialog, &QDialog::finished);
    Find<QLineEdit>(&dialog, "FilNam")->setText("other");
    dialog.close();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(prefs.FilNam, std::string("vld"));
  }

  // The tag is the line edit's name. A limit of 0 stands for no limit; the test only tells 0 from
  // non-zero, and the eight-character result is written out in its comparison.
  void aNinthCharacterCannotBeTyped_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("limit");
    QTest::newRow("FilNam") << "PrefVald" << 8;
    QTest::newRow("IdxFil") << "PrefIndx" << 8;
    QTest::newRow("FilFil") << "PrefIndx" << 8;
    QTest::newRow("LinPfx") << "PrefIndx" << 0;
    QTest::newRow("SitUrl") << "PrefVald" << 0;
  }
  void aNinthCharacterCannotBeTyped() {
    QFETCH(QString, dialog);
    QFETCH(int, limit);
    Prefs prefs;
    auto window = Make(dialog, prefs);
    window->show();
    auto* edit = Find<QLineEdit>(window.get(), QTest::currentDataTag());
    edit->clear();
    edit->setFocus();
    // Counted as typed characters, not bytes: é is one.
    QTest::keyClicks(edit, QStringLiteral("abcd"));
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_Eacute, QStringLiteral("é"), Qt::NoModifier);
    QTest::keyClicks(edit, QStringLiteral("fghij"));
    // Ten characters are sent: abcd, é and fghij. With the limit, é is the fifth and h the eighth,
    // so i and j are dropped. Counting é as two UTF-8 bytes would have stopped at g.
    QCOMPARE(edit->text(), limit == 0 ? QStringLiteral("abcdéfghij") : QStringLiteral("abcdéfgh"));
  }

  // The limit applies to typing, not to values already in the Prefs. A plain QLineEdit maximum
  // length of 8 would also cut text set by code, turning "validation" into "validati", and Set
  // would then store the short name.
  void aLongerNameFromTheChoicesFileIsKeptWhole() {
    Prefs prefs;
    prefs.FilNam = "validation";
    ts2::PrefValdDialog dialog(prefs);
    auto* edit = Find<QLineEdit>(&dialog, "FilNam");
    QCOMPARE(edit->text(), QStringLiteral("validation"));
    Find<QPushButton>(&dialog, "SetValdPrf")->click();
    QCOMPARE(prefs.FilNam, std::string("validation"));
  }

  void bytesOutsideTheLocaleSurviveAnUneditedField() {
    Prefs prefs;
    // In UTF-8 neither of the first two bytes forms a valid character here, so a trip through
    // QString would replace them. An unedited field must therefore give back its original bytes,
    // not a re-encoding of the text shown.
    prefs.LinPfx = "\xa0\xe9<LI>";
    ts2::PrefIndxDialog dialog(prefs);
    Find<QPushButton>(&dialog, "SetMainPrf")->click();
    QCOMPARE(prefs.LinPfx, std::string("\xa0\xe9<LI>"));
  }

  void templateChooserSetsTheLabelAndSetStoresIt() {
    QTemporaryDir work;
    ts2test::WriteBytes(work.filePath("tpl.html"), "<!-- IndexHere -->");
    Prefs prefs;
    ts2::PrefIndxDialog dialog(prefs);
    dialog.show();
    bool checked = false;
    // The answer is arranged before the click because the chooser is modal: the click does not
    // return until the chooser has closed.
    AnswerModal([&](QWidget* modal) {
      auto* chooser = qobject_cast<QFileDialog*>(modal);
      // A failing check inside the lambda returns from the lambda only. The checked flag then
      // stays false, and the test itself stops at the check after the click.
      QVERIFY(chooser != nullptr);
      QCOMPARE(chooser->objectName(), QStringLiteral("GetTmplt"));
      QCOMPARE(chooser->windowTitle(), QStringLiteral("Select a HTML file for use as a template"));
      // Qt takes the last pair of brackets as the patterns; the earlier pair is part of the
      // description. Hiding the filter details removes only the last pair from view.
      QCOMPARE(chooser->nameFilters(), QStringList{"HTML Files (*.html, *.htm) (*.htm *.html)"});
      QVERIFY(chooser->testOption(QFileDialog::HideNameFilterDetails));
      QCOMPARE(chooser->fileMode(), QFileDialog::ExistingFile);
      checked = true;
      chooser->setDirectory(work.path());
      chooser->selectFile(work.filePath("tpl.html"));
      // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
      // virtual, so the file dialog's own version still runs.
      static_cast<QDialog*>(chooser)->accept();
    });
    QTest::mouseClick(Find<QWidget>(&dialog, "TmpFnd"), Qt::LeftButton);
    QVERIFY(checked);
    QCOMPARE(Find<QLabel>(&dialog, "TemFil")->text(), work.filePath("tpl.html"));
    QCOMPARE(prefs.TemFil, std::string());  // only Set stores it
    Find<QPushButton>(&dialog, "SetMainPrf")->click();
    // The path is stored as bytes in the file system's encoding, so the expected value goes
    // through encodeName rather than toStdString on the QString.
    QCOMPARE(prefs.TemFil, QFile::encodeName(work.filePath("tpl.html")).toStdString());
  }

  void cancellingTheTemplateChooserKeepsTheLabel() {
    Prefs prefs;
    // Starting from a non-empty path lets the test tell a kept label from one that was cleared.
    prefs.TemFil = "/site/tpl.htm";
    ts2::PrefIndxDialog dialog(prefs);
    dialog.show();
    AnswerModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    QTest::mouseClick(Find<QWidget>(&dialog, "TmpFnd"), Qt::LeftButton);
    QCOMPARE(Find<QLabel>(&dialog, "TemFil")->text(), QStringLiteral("/site/tpl.htm"));
  }
};

// Supplies main() with the application object that widgets need. The .moc include has to follow
// the class, since Q_OBJECT is used in a source file and not in a header.
QTEST_MAIN(PrefDialogsTest)
#include "pref_dialogs_test.moc"
