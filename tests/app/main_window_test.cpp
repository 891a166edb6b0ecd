/*
 * Checks the main window by working its real widgets against files in a temporary folder, then
 * comparing labels, window state and bytes on disk with what is expected. Start builds the window
 * on that folder; a saved choice has to be on disk before then, which is why StartOnSite writes
 * pages and choices first. A modal dialog holds up the click that opens it, so its answer is
 * registered with AnswerModal before the click. Link checks and previews go on after their menu
 * action returns, so those tests wait with the QTRY macros before they read results. The window
 * goes before the folder it works in.
 */
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "app/main_window.h"
#include "app/problems_window.h"
#include "preview/unified_diff.h"
#include "app_test_support.h"
#include "settings/prefs.h"

using ts2::MainWindow;
using ts2test::AnswerModal;
using ts2test::ReadBytes;
using ts2test::WriteBytes;

namespace {

// Turns a place given in twips into pixels. Position and size are converted one by one, so a width
// does not depend on where its left edge was rounded to. At 15 twips to the pixel, 240 by 225
// becomes 16 by 15.
QRect Twips(int left, int top, int width, int height) {
  return {ts2::Px(left), ts2::Px(top), ts2::Px(width), ts2::Px(height)};
}

// Qt takes its patterns from the last pair of brackets; the first pair is just text for the user.
// With the filter details hidden, the last pair is dropped from the list, which leaves "HTML Files
// (*.html, *.htm)".
const char kFilter[] = "HTML Files (*.html, *.htm) (*.htm *.html)";

// A preview that stands in for the dry run: it shows a caption, writes the diff of index.htm
// from the site's bytes to what the caller says, and keeps the commands it was given.
struct FakePreview {
  // The full bytes the page would have after the command. They must agree with the texts a test
  // types into the window if it then lets Process run and compares the file.
  std::string new_index;
  // Handed back as it stands and not counted from the diff, so a test that reads the summary has
  // to give a number that suits new_index.
  std::int64_t matches = 0;
  // Filled while the preview runs, which is after the menu action has returned. Read it once the
  // preview window exists, or once it is certain that no run was started.
  std::vector<ts2::PreviewedCommand> commands;

  // The runner holds a pointer to this object and a copy of the site path, so the fake must
  // outlive any run the window can start with it.
  ts2::PreviewRunner Runner(const QString& site) {
    return [this, site](ts2::Tool&, ts2::JobHost& host, const ts2::PreviewedCommand& command,
                        ts2::DiffSink& sink) {
      commands.push_back(command);
      // The caption is set and then put back within one run. A test can see it just by recording
      // title changes, since the title is plain again by the time the preview window is there.
      host.SetTitle("Tessarine 2: Find and replace ( 1 / 1 )");
      // The old side is read from disk during the run, so the diff shows the page as it is then.
      // Nothing is written back, which lets a test require unchanged bytes after the preview.
      const QByteArray old_index = ReadBytes(site + "/index.htm");
      ts2::WritePageDiff("index.htm", old_index.toStdString(), new_index, sink);
      host.SetTitle("Tessarine 2");
      return matches;
    };
  }
};

}  // namespace

// Qt Test calls init and cleanup around every test function, and around every row of one that has
// a _data slot, so rows share neither folder nor window. A _data slot adds the rows; the function
// of the same name fetches the columns by name, so names and types must match in both.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // Declared before main_ so that, even without cleanup, members are destroyed in the order the
  // window needs: window first, folder last.
  std::unique_ptr<QTemporaryDir> work_;
  // Null until a test starts a window. Find, Click and ClickPicture use it without asking, so they
  // must come after Start.
  std::unique_ptr<MainWindow> main_;

  // Builds a path and creates nothing; the name may hold subfolders, as in "site/index.htm".
  QString Work(const QString& name) const { return work_->filePath(name); }
  // The window as it starts in the work folder, with the choices file there, if any.
  MainWindow& Start() {
    // The window takes its folder as the bytes of the file system, hence encodeName and not a
    // plain UTF-8 conversion.
    main_ = std::make_unique<MainWindow>(QFile::encodeName(work_->path()).toStdString());
    main_->show();
    // Lets the show events be handled, so that tests read sizes and positions of a window that is
    // really up.
    QApplication::processEvents();
    return *main_;
  }
  // A site with index.htm in the work folder, chosen in the window through the choices file.
  MainWindow& StartOnSite(const QMap<QString, QByteArray>& files) {
    // Keys are paths below "site", so "news/b.html" lands in a subfolder. The chosen page is
    // "site/index.htm" even when the map does not hold it, as in the statistics test.
    for (auto it = files.begin(); it != files.end(); ++it) WriteBytes(Work("site/" + it.key()), it.value());
    ts2test::WriteChoices(work_->path(), Work("site/index.htm"));
    return Start();
  }
  // Looks up by type and object name together, at any depth below the window, so menus, actions
  // and widgets are all found this way. With the wrong T an existing name gives null. Callers such
  // as Click use the result at once, and the warning then tells which name was missing.
  template <typename T>
  T* Find(const char* name) {
    T* found = main_->findChild<T*>(QString::fromUtf8(name));
    if (found == nullptr) qWarning("no %s", name);
    return found;
  }
  // click() runs the connected slots before it returns, so a test can look at files and labels on
  // the next line. A disabled button ignores it.
  void Click(const char* button) { Find<QPushButton>(button)->click(); }
  // The pictures are labels without a click() of their own, so a real mouse press and release is
  // sent to the middle of the widget.
  void ClickPicture(const char* picture) {
    QTest::mouseClick(Find<QWidget>(picture), Qt::LeftButton);
  }

 private slots:
  void init() {
    work_ = std::make_unique<QTemporaryDir>();
    QVERIFY(work_->isValid());
  }
  // The window is destroyed while its folder still exists; the other way round it would be left
  // working in a deleted folder.
  void cleanup() {
    main_.reset();
    work_.reset();
  }

  void windowIsFixedWithoutMaximizeAndTitled() {
    MainWindow& main = Start();
    QCOMPARE(main.objectName(), QStringLiteral("Tessarine"));
    QCOMPARE(main.windowTitle(), QStringLiteral("Tessarine 2"));
    // Measures the area without menu bar and status bar. The frames reach 120 + 6255 = 6375 twips
    // to the right and 3840 + 735 = 4575 down, which is 425 by 305 pixels, so they fit into 434 by
    // 311.
    QCOMPARE(main.centralWidget()->size(), QSize(434, 311));
    // Equal minimum and maximum is what makes a Qt window fixed; the size itself may vary with the
    // heights of the menu and status bars.
    QCOMPARE(main.minimumSize(), main.maximumSize());
    QVERIFY(!(main.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(main.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(main.windowFlags() & Qt::WindowCloseButtonHint);
  }

  void windowIsCentredWhenShown() {
    MainWindow& main = Start();
    QPoint centre = main.screen()->availableGeometry().center();
    // Halving odd widths and heights can shift either centre by a pixel, so two pixels in x and y
    // together are let through.
    QVERIFY((main.frameGeometry().center() - centre).manhattanLength() <= 2);
  }

  // The row's tag is the object name of the control and "frame" that of its parent. Places are
  // relative to that parent, so the same left edge of 120 recurs in several frames.
  void controlHasNameCaptionTooltipAndPlace_data() {
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QRect>("place");
    auto row = [](const char* name, const char* frame, const char* caption, const char* tip,
                  QRect place) {
      QTest::newRow(name) << frame << caption << tip << place;
    };
    row("Frame1", "Client", "Web Site", "", Twips(120, 120, 6255, 615));
    row("Frame2", "Client", "Find and Replace", "", Twips(120, 840, 6255, 975));
    row("Frame3", "Client", "", "", Twips(120, 1920, 6255, 975));
    row("Frame4", "Client", "", "", Twips(120, 3000, 6255, 735));
    row("Frame5", "Client", "", "", Twips(120, 3840, 6255, 735));
    row("FldrTtl", "Frame1", "Local Folder:", "The web folder to be processed", Twips(120, 240, 1215, 255));
    row("FldrData", "Frame1", "", "The web folder to be processed", Twips(1440, 180, 4335, 315));
    row("DirOpn", "Frame1", "", "Click here to select a web folder on your hard disk", Twips(5880, 240, 240, 225));
    row("RepTtl", "Frame2", "Replace:", "The text to be replaced", Twips(120, 240, 1215, 255));
    row("RepDta", "Frame2", "", "The text to be replaced", Twips(1440, 240, 4335, 285));
    row("CopyDown", "Frame2", "", "", Twips(5820, 240, 285, 285));
    row("RpWTtl", "Frame2", "With:", "The replacement text", Twips(120, 600, 1215, 255));
    row("RpWDta", "Frame2", "", "The replacement text", Twips(1440, 600, 4335, 285));
    row("CopyUp", "Frame2", "", "", Twips(5820, 600, 285, 285));
    row("HTMLTags", "Frame3", "HTML Tag Case?", "Select to change the case of your html tags", Twips(120, 240, 1815, 255));
    row("ALTText", "Frame3", "Check ALT Text?", "Select to make sure your IMG tags include some ALT text", Twips(2280, 240, 1695, 255));
    row("NewLines", "Frame3", "New Line Codes?", "Select to change your new line codes", Twips(4440, 240, 1695, 255));
    row("DSSChk", "Frame3", "Date/Size Stamps?", "Select to keep file dats and sizes up to date", Twips(120, 600, 1815, 255));
    row("ValChk", "Frame3", "Validation Lists?", "Select to produce a set of validation links", Twips(2280, 600, 1695, 255));
    row("IdxChk", "Frame3", "Indexing Lists?", "Select to produce index and file lists", Twips(4440, 600, 1695, 255));
    row("RstBtn", "Frame4", "Reset", "Click to reset the above options", Twips(2400, 240, 1095, 375));
    row("SetBtn", "Frame4", "Set", "Click to make the above options your session defaults", Twips(3720, 240, 1095, 375));
    row("DoItBtn", "Frame4", "Process", "Click to carry out the above operations", Twips(5040, 240, 1095, 375));
    row("Label1", "Frame5", "Filename Case Conversion:", "", Twips(120, 360, 2055, 255));
    row("UprBtn", "Frame5", "UPPER", "Click to change filenames to UPPER case", Twips(2400, 240, 1095, 375));
    row("LwrBtn", "Frame5", "lower", "Click to change filenames to lower case", Twips(3720, 240, 1095, 375));
    row("PprBtn", "Frame5", "Proper", "Click to change filenames to Proper case", Twips(5040, 240, 1095, 375));
  }
  void controlHasNameCaptionTooltipAndPlace() {
    QFETCH(QString, frame);
    QFETCH(QString, caption);
    QFETCH(QString, tip);
    QFETCH(QRect, place);
    Start();
    // Searched as a plain QWidget because the rows mix labels, buttons, group boxes and line
    // edits; the casts below pick the check that suits the type.
    auto* control = main_->findChild<QWidget*>(QString::fromUtf8(QTest::currentDataTag()));
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget()->objectName(), frame);
    QCOMPARE(control->toolTip(), tip);
    // FldrData is left out because its text is the chosen page and not a caption. It then fails
    // the other casts too, as a line edit does, and just its tooltip, parent and place are
    // checked.
    if (auto* label = qobject_cast<QLabel*>(control); label && control->objectName() != "FldrData") {
      QCOMPARE(label->text(), caption);
      // The font differs from one machine to the next, so the caption is measured with the label's
      // own metrics to show that it is not cut off.
      QVERIFY(label->fontMetrics().horizontalAdvance(caption) <= label->contentsRect().width());
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      QCOMPARE(button->text(), caption);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
      QCOMPARE(group->title(), caption);
    }
    // These boxes are also abstract buttons, so their text was compared above; this adds that
    // caption and box fit side by side in the width.
    if (auto* box = qobject_cast<ts2::LeftCaptionCheckBox*>(control)) {
      QVERIFY(box->NeededWidth() <= box->width());
    }
    // A control keeps its place; one whose caption would not fit grows from the edge its
    // caption is aligned to, and never gets lower or higher.
    QRect got = control->geometry();
    QCOMPARE(got.top(), place.top());
    QCOMPARE(got.height(), place.height());
    // A control may be wider than planned but must still cover its planned place. With a place
    // from 8 to 88, a control from 8 to 93 passes, while one moved to 13 to 93 fails here.
    QVERIFY2(got.contains(place), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
    // Growth is allowed on one side; a control that grew on both sides at once would pass the test
    // above and fail this one.
    QVERIFY(got.left() == place.left() || got.right() == place.right());
  }

  // Controls may grow to fit their captions, so a larger font could push one over its neighbour or
  // over the frame's line. This catches both.
  void controlsInAFrameDoNotOverlap() {
    Start();
    for (const QGroupBox* frame : main_->findChildren<QGroupBox*>()) {
      // Just direct children count: the geometry of anything deeper is relative to another parent
      // and could not be compared with these.
      QList<QWidget*> controls = frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
      // The frame's line runs through the middle of its caption; the controls stand inside.
      QRect inside = frame->rect().adjusted(2, frame->fontMetrics().height() / 2 + 2, -2, -2);
      for (int i = 0; i < controls.size(); ++i) {
        QVERIFY2(inside.contains(controls[i]->geometry()), qPrintable(controls[i]->objectName()));
        // Starts at i + 1, so each pair is tested once and no control is compared with itself.
        for (int j = i + 1; j < controls.size(); ++j) {
          QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()),
                   qPrintable(controls[i]->objectName() + " " + controls[j]->objectName()));
        }
      }
    }
  }

  void jobBoxesShowTheirCaptionLeftOfTheBox() {
    Start();
    // Found by its own class and not as QCheckBox, because the click below is aimed by the layout
    // of this class, with the caption on the left.
    auto* box = Find<ts2::LeftCaptionCheckBox>("HTMLTags");
    QVERIFY(box != nullptr);
    // The whole control takes the click, the caption included.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    QVERIFY(box->isChecked());
  }

  void picturesAreMadeForTheirPlaces() {
    Start();
    auto* dir_opn = Find<QLabel>("DirOpn");
    // Compares the size in device-independent pixels, so a sharper pixmap on a scaled screen still
    // counts as 16 by 15, the 240 by 225 twips of its place.
    QCOMPARE(dir_opn->pixmap().deviceIndependentSize().toSize(), QSize(16, 15));
    QVERIFY(!dir_opn->hasScaledContents());
    // The arrows do stretch to their place of 285 by 285 twips, 19 pixels square, unlike the
    // folder picture above, which is shown at its own size.
    QVERIFY(Find<QLabel>("CopyDown")->hasScaledContents());
    QVERIFY(Find<QLabel>("CopyUp")->hasScaledContents());
    // Guards against both arrows showing the same image, which the two checks before would not
    // notice.
    QVERIFY(Find<QLabel>("CopyDown")->pixmap().toImage() != Find<QLabel>("CopyUp")->pixmap().toImage());
  }

  void menusHaveAccessKeysAndItemNames_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("items");
    // Each item is written as "object name=text". The ampersand in the text marks the access key,
    // so a changed key fails the comparison too.
    QTest::newRow("MenuFile") << "&File"
                              << QStringList{"MenuSelDir=&Select Folder",
                                             "MenuPreview=&Preview Changes...", "MenuStats=&Statistics",
                                             "MenuLinks=Check &Links", "MenuUndo=&Undo Last Command",
                                             "MenuQuitTS=&Quit"};
    QTest::newRow("MenuPrefs") << "&Preferences"
                               << QStringList{"MenuMainPrefs=&Main", "MenuIndxPrefs=&Indexing",
                                              "MenuValdPrefs=&Validation", "MenuSavePrefs=&Save Preferences"};
    QTest::newRow("MenuHelp") << "&Help" << QStringList{"MenuAbout=&About Tessarine 2"};
  }
  void menusHaveAccessKeysAndItemNames() {
    QFETCH(QString, caption);
    QFETCH(QStringList, items);
    Start();
    auto* menu = Find<QMenu>(QTest::currentDataTag());
    QVERIFY(menu != nullptr);
    QCOMPARE(menu->title(), caption);
    QStringList got;
    // Joining name and text lets one list comparison cover order, names, captions and number of
    // actions. A separator would turn up as a bare "=", so adding one to a menu means adding it to
    // the rows.
    for (const QAction* action : menu->actions()) got << action->objectName() + "=" + action->text();
    QCOMPARE(got, items);
  }

  void startsWithTheDefaultsWithoutAChoicesFile() {
    Start();
    QCOMPARE(Find<QLabel>("FldrData")->text(), QString());
    // The date and size job is the one box ticked by default. Tests that want pages left alone by
    // it have to clear it first.
    QVERIFY(Find<QCheckBox>("DSSChk")->isChecked());
    for (const char* name : {"HTMLTags", "ALTText", "NewLines", "ValChk", "IdxChk"}) {
      QVERIFY(!Find<QCheckBox>(name)->isChecked());
    }
    QCOMPARE(Find<QLineEdit>("RepDta")->text(), QString());
    QCOMPARE(Find<QLineEdit>("RpWDta")->text(), QString());
  }

  // DSSChk is saved as 0 and the other two as 1, the opposite of their defaults, so each check
  // fails if the file is not read.
  void startsWithTheSavedDefaults() {
    ts2::Prefs prefs;
    prefs.FldrData = QFile::encodeName(Work("site/index.htm")).toStdString();
    prefs.DSSChk = 0;
    prefs.IdxChk = 1;
    prefs.HTMLTags = 1;
    WriteBytes(Work("choices.ts2"), QByteArray::fromStdString(ts2::FormatChoices(prefs)));
    Start();
    QCOMPARE(Find<QLabel>("FldrData")->text(), Work("site/index.htm"));
    QVERIFY(!Find<QCheckBox>("DSSChk")->isChecked());
    QVERIFY(Find<QCheckBox>("IdxChk")->isChecked());
    QVERIFY(Find<QCheckBox>("HTMLTags")->isChecked());
  }

  void aSavedFolderThatIsNotValidUtf8KeepsItsBytes() {
    // A lone 0xE9 byte is a letter in Latin-1 but no valid UTF-8. Turned into a QString and back
    // it would not be sure to survive, so this test keeps the path in a QByteArray and calls
    // mkdir, open and read directly.
    QByteArray folder = QFile::encodeName(work_->path()) + "/caf\xe9";
    QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    QByteArray page = folder + "/index.htm";
    {
      int fd = ::open(page.constData(), O_WRONLY | O_CREAT, 0644);
      QVERIFY(fd >= 0);
      // "<b>x</b>" is 8 bytes and the line end 2, which gives the 10 expected here and in the read
      // further down.
      QVERIFY(::write(fd, "<b>x</b>\r\n", 10) == 10);
      ::close(fd);
    }
    ts2::Prefs prefs;
    prefs.FldrData = page.toStdString();
    WriteBytes(Work("choices.ts2"), QByteArray::fromStdString(ts2::FormatChoices(prefs)));
    Start();
    // Compares the path as bytes, since the text in the label cannot show whether the odd byte was
    // kept.
    QCOMPARE(main_->FolderPath(), page.toStdString());
    // With stamps off and tag case on, the tags are the one thing that may change, so the expected
    // bytes can be written out in full.
    Find<QCheckBox>("DSSChk")->setChecked(false);
    Find<QCheckBox>("HTMLTags")->setChecked(true);
    Click("DoItBtn");
    QVERIFY(main_->host().Problems().empty());
    int fd = ::open(page.constData(), O_RDONLY);
    // Zero-filled and larger than the page, so the bytes read are followed by a zero and
    // QByteArray stops there.
    char bytes[32] = {};
    QCOMPARE(::read(fd, bytes, sizeof bytes), 10);
    ::close(fd);
    QCOMPARE(QByteArray(bytes), QByteArray("<B>x</B>\r\n"));
    // Set takes the choices over for the session, and saving then writes them; the last check
    // wants the folder's raw bytes between the quotes in the file.
    Click("SetBtn");
    Find<QAction>("MenuSavePrefs")->trigger();
    QVERIFY(ReadBytes(Work("choices.ts2")).contains("\"" + page + "\""));
  }

  void aChoicesFileReadInPartIsNamedAfterTheWindowOpens() {
    // The second line holds three items and none for TagCase, so the file is read in part and a
    // problem has to be reported.
    WriteBytes(Work("choices.ts2"), "2\r\n4,1,\"Image\"\r\n");
    QString text;
    QString title;
    // Registered before Start, because the window with the problems may come up as soon as events
    // are processed there.
    AnswerModal([&](QWidget* modal) {
      title = modal->windowTitle();
      // The text is taken just from a ProblemsWindow. Any other modal is closed and leaves the
      // text empty, so the wait below fails instead of hanging.
      if (auto* window = qobject_cast<ts2::ProblemsWindow*>(modal)) text = window->AllText();
      modal->close();
    });
    Start();
    QTRY_VERIFY(!text.isEmpty());
    QCOMPARE(title, QStringLiteral("Tessarine 2: Problems"));
    // The two tabs enclose an empty job column: the row is file, job, problem, and no job was
    // running when the choices were read.
    QVERIFY2(text.contains(Work("choices.ts2") +
                           "\t\tline 2, TagCase: the line holds no item for it; the default stands"),
             qPrintable(text));
  }

  void folderChooserHasTitleFilterAndExistingFilesOnly() {
    WriteBytes(Work("site/index.htm"), "<P>\r\n");
    Start();
    // A failed check inside the lambda leaves the lambda and not the test. The flag is set after
    // the last of them, so it shows that the dialog came up and passed.
    bool checked = false;
    AnswerModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      QVERIFY(dialog != nullptr);
      QCOMPARE(dialog->objectName(), QStringLiteral("GetDir"));
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Select a HTML File in your web folder"));
      QCOMPARE(dialog->nameFilters(), QStringList{kFilter});
      QVERIFY(dialog->testOption(QFileDialog::HideNameFilterDetails));
      // Qt's own dialog is needed, because the type list looked up below by its object name is a
      // child widget that a native dialog does not have.
      QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
      QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
      QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
      auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      QCOMPARE(types->currentText(), QStringLiteral("HTML Files (*.html, *.htm)"));
      checked = true;
      dialog->setDirectory(Work("site"));
      dialog->selectFile(Work("site/index.htm"));
      // accept() is protected in QFileDialog but public in QDialog, hence the cast; the call still
      // reaches the override of the file dialog.
      static_cast<QDialog*>(dialog)->accept();
    });
    Find<QAction>("MenuSelDir")->trigger();
    QVERIFY(checked);
    QCOMPARE(Find<QLabel>("FldrData")->text(), Work("site/index.htm"));
    QCOMPARE(main_->FolderPath(), QFile::encodeName(Work("site/index.htm")).toStdString());
    // The chooser exists only while it is open.
    QVERIFY(main_->findChild<QFileDialog*>() == nullptr);
  }

  void folderChooserListsPagesInAnyLetterCase() {
    // Three pages in three spellings of the ending, and two files that the filter must leave out.
    for (const char* name : {"PAGE.HTM", "b.html", "c.Htm", "notes.txt", "photo.jpg"}) {
      WriteBytes(Work(QStringLiteral("site/") + name), "x");
    }
    Start();
    QStringList listed;
    AnswerModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      dialog->setDirectory(Work("site"));
      auto* model = dialog->findChild<QFileSystemModel*>();
      QModelIndex folder = model->index(Work("site"));
      // The model reads the folder in the background, so the row count is waited for. Three out of
      // five files shows that the filter ignores letter case and still filters.
      QTRY_COMPARE(model->rowCount(folder), 3);
      for (int row = 0; row < model->rowCount(folder); ++row) {
        listed << model->index(row, 0, folder).data().toString();
      }
      dialog->reject();
    });
    ClickPicture("DirOpn");
    // The order of the model is not under test. A plain sort puts capitals before small letters,
    // so "PAGE.HTM" comes first.
    listed.sort();
    QCOMPARE(listed, (QStringList{"PAGE.HTM", "b.html", "c.Htm"}));
  }

  void cancelInTheFolderChooserKeepsTheLabel_data() {
    QTest::addColumn<bool>("chosen_before");
    QTest::newRow("empty") << false;
    QTest::newRow("chosen") << true;
  }
  void cancelInTheFolderChooserKeepsTheLabel() {
    QFETCH(bool, chosen_before);
    if (chosen_before) ts2test::WriteChoices(work_->path(), Work("site/index.htm"));
    Start();
    QString before = Find<QLabel>("FldrData")->text();
    AnswerModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    ClickPicture("DirOpn");
    QCOMPARE(Find<QLabel>("FldrData")->text(), before);
    // Makes sure that the rows really start from different states: if the saved choice were not
    // loaded, both would compare an empty label with itself.
    QCOMPARE(before.isEmpty(), !chosen_before);
  }

  void copyArrowsCopyOneFieldIntoTheOther() {
    Start();
    Find<QLineEdit>("RepDta")->setText("old");
    ClickPicture("CopyDown");
    QCOMPARE(Find<QLineEdit>("RpWDta")->text(), QStringLiteral("old"));
    Find<QLineEdit>("RpWDta")->setText("new");
    ClickPicture("CopyUp");
    QCOMPARE(Find<QLineEdit>("RepDta")->text(), QStringLiteral("new"));
    // An empty field is copied like any other text and wipes the target; an arrow that skipped
    // empty text would leave "new" there.
    Find<QLineEdit>("RepDta")->clear();
    ClickPicture("CopyDown");
    QCOMPARE(Find<QLineEdit>("RpWDta")->text(), QString());
  }

  // Reset goes back to the session defaults, which Set replaces. Before Set the tick is lost;
  // after Set with the tick on, Reset brings it back although the box was cleared in between. Both
  // text fields are emptied.
  void resetClearsATickUnlessSetCameBetween() {
    Start();
    Find<QLineEdit>("RepDta")->setText("old");
    Find<QLineEdit>("RpWDta")->setText("new");
    Find<QCheckBox>("ValChk")->setChecked(true);
    Click("RstBtn");
    QVERIFY(!Find<QCheckBox>("ValChk")->isChecked());
    QCOMPARE(Find<QLineEdit>("RepDta")->text(), QString());
    QCOMPARE(Find<QLineEdit>("RpWDta")->text(), QString());
    Find<QCheckBox>("ValChk")->setChecked(true);
    Click("SetBtn");
    Find<QCheckBox>("ValChk")->setChecked(false);
    Click("RstBtn");
    QVERIFY(Find<QCheckBox>("ValChk")->isChecked());
  }

  void setThenSaveWritesLineFiveAndSetAloneWritesNothing() {
    ts2test::WriteChoices(work_->path(), Work("site/index.htm"));
    // Taken before the window starts, to show below that Set alone keeps its values in memory and
    // leaves the file as it was.
    QByteArray before = ReadBytes(Work("choices.ts2"));
    Start();
    for (const char* name : {"ALTText", "NewLines", "HTMLTags"}) Find<QCheckBox>(name)->setChecked(true);
    Find<QCheckBox>("DSSChk")->setChecked(false);
    Click("SetBtn");
    QCOMPARE(ReadBytes(Work("choices.ts2")), before);
    Find<QCheckBox>("IdxChk")->setChecked(true);  // after Set: not saved
    Find<QAction>("MenuSavePrefs")->trigger();
    QList<QByteArray> lines = ReadBytes(Work("choices.ts2")).split('\n');
    // Six lines that end in a line feed split into seven pieces, the last one empty. The carriage
    // return stays at the end of each line, which is why the expected line ends in one.
    QCOMPARE(lines.size(), 7);
    // The three ones stand for the three boxes ticked before Set. DSSChk was cleared, and IdxChk
    // was ticked too late, so both are among the zeros.
    QCOMPARE(lines[4], "\"" + QFile::encodeName(Work("site/index.htm")) + "\",1,0,1,0,0,1\r");
    QCOMPARE(main_->tool().prefs.IdxChk, 0);
  }

  void savePreferencesThatCannotBeWrittenIsReported() {
    // Built by hand because Start uses the work folder. "gone" is not created, so the choices file
    // has no folder to be written into.
    main_ = std::make_unique<MainWindow>(QFile::encodeName(Work("gone")).toStdString());
    main_->show();
    QString text;
    AnswerModal([&](QWidget* modal) {
      text = qobject_cast<QMessageBox*>(modal)->text();
      modal->close();
    });
    Find<QAction>("MenuSavePrefs")->trigger();
    // The message must name the file and go on after a colon; the reason itself comes from the
    // system and differs, so it is not compared.
    QVERIFY(text.contains(Work("gone/choices.ts2") + ": "));
  }

  void processWithoutAFolderDoesNothing() {
    Start();
    Find<QCheckBox>("HTMLTags")->setChecked(true);
    Click("DoItBtn");
    QCOMPARE(main_->windowTitle(), QStringLiteral("Tessarine 2"));
    QVERIFY(main_->isEnabled());
    // The title could have been changed and put back. An empty last caption shows that no command
    // got as far as naming itself.
    QVERIFY(main_->host().LastCaption().empty());
  }

  void processCountsEvenWithNothingTicked() {
    StartOnSite({{"index.htm", "<p>a</p>"}, {"news/b.html", "<p>b</p>"}});
    Find<QCheckBox>("DSSChk")->setChecked(false);
    Click("DoItBtn");
    QCOMPARE(main_->windowTitle(), QStringLiteral("Tessarine 2"));
    // Both pages count, the one in the subfolder included, although no job is ticked.
    QCOMPARE(main_->tool().job.FileTotal, 2);
    // No override cursor may be left on Qt's stack, or the hourglass would stay after the command.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
  }

  // Runs the same jobs on two copies of the example site, once through the command line and once
  // through the window, and wants equal trees.
  void processChangesTheSameBytesAsTheCommandLine() {
    ts2test::CopyTree(QStringLiteral(TS2_EXAMPLES "/site"), Work("by_cli"));
    ts2test::CopyTree(QStringLiteral(TS2_EXAMPLES "/site"), Work("by_window"));
    // Stamps put file dates and sizes into pages, so both copies need the same times to begin
    // with; otherwise the trees could differ without any fault in the window.
    ts2test::FixTimes(Work("by_cli"));
    ts2test::FixTimes(Work("by_window"));
    // The command line gets a folder of its own, so nothing it keeps there can reach the window,
    // which starts in the work folder.
    QDir().mkpath(Work("cli_home"));
    int status = ts2test::RunCli({"process", Work("by_cli"), "--replace", "Tessarine|M", "--with",
                                  "T2|J", "--tag-case", "--alt-text", "--new-lines", "--stamps",
                                  "--validation", "--index"},
                                 Work("cli_home"));
    QCOMPARE(status, 0);
    QMap<QString, QByteArray> original = ts2test::TreeBytes(QStringLiteral(TS2_EXAMPLES "/site"));

    ts2test::WriteChoices(work_->path(), Work("by_window/index.htm"));
    Start();
    Find<QLineEdit>("RepDta")->setText("Tessarine|M");
    Find<QLineEdit>("RpWDta")->setText("T2|J");
    for (const char* name : {"HTMLTags", "ALTText", "NewLines", "DSSChk", "ValChk", "IdxChk"}) {
      Find<QCheckBox>(name)->setChecked(true);
    }
    Click("DoItBtn");
    QVERIFY(main_->host().Problems().empty());
    QMap<QString, QByteArray> by_window = ts2test::TreeBytes(Work("by_window"));
    QCOMPARE(by_window, ts2test::TreeBytes(Work("by_cli")));
    // Without this the test would also pass if neither way changed a single byte.
    QVERIFY(by_window != original);
    QCOMPARE(main_->windowTitle(), QStringLiteral("Tessarine 2"));
  }

  void undoLastCommandGivesTheSiteBack() {
    ts2test::CopyTree(QStringLiteral(TS2_EXAMPLES "/site"), Work("site"));
    ts2test::FixTimes(Work("site"));
    QMap<QString, QByteArray> before = ts2test::TreeBytes(Work("site"));
    ts2test::WriteChoices(work_->path(), Work("site/index.htm"));
    Start();
    auto* undo = Find<QAction>("MenuUndo");
    // Undo is offered just while there is something to take back: off at the start, on after a
    // command, off again once it has been used.
    QVERIFY(!undo->isEnabled());
    for (const char* name : {"HTMLTags", "ALTText", "NewLines", "ValChk"}) {
      Find<QCheckBox>(name)->setChecked(true);
    }
    Click("DoItBtn");
    // Shows that the command did change the site, so that getting the old bytes back below means
    // something.
    QVERIFY(ts2test::TreeBytes(Work("site")) != before);
    QVERIFY(undo->isEnabled());
    undo->trigger();
    // Undo says what it did, as the command line does, in the status bar.
    const QString summary = Find<QLabel>("StatusText")->text();
    QVERIFY2(summary.startsWith(QStringLiteral("undid the process of ") + Work("site")),
             qPrintable(summary));
    QVERIFY(summary.endsWith(QStringLiteral("; no problems")));
    QVERIFY(main_->host().Problems().empty());
    QCOMPARE(ts2test::TreeBytes(Work("site")), before);
    QVERIFY(!undo->isEnabled());
  }

  void deletionQuestionAsksWhileTheWindowWaits() {
    StartOnSite({{"index.htm", "old <b>x</b>\r\n"}, {"two.htm", "old\r\n"}});
    Find<QLineEdit>("RepDta")->setText("old");
    QString title;
    QString text;
    QString window_title;
    bool disabled = false;
    bool hourglass_for_window = false;
    QMessageBox::Icon icon = QMessageBox::Question;
    // These values are collected in the lambda and compared afterwards, because a check that fails
    // in there would not end the test.
    QMessageBox::StandardButtons buttons;
    QPushButton* default_button = nullptr;
    QAbstractButton* yes = nullptr;
    // Answers with No, but first records the box and the state of the window behind it, which can
    // be seen just while the question is open.
    AnswerModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      buttons = box->standardButtons();
      default_button = box->defaultButton();
      yes = box->button(QMessageBox::Yes);
      window_title = main_->windowTitle();
      disabled = !main_->isEnabled();
      // The question has the arrow; under it the window keeps the hourglass.
      hourglass_for_window = QApplication::overrideCursor()->shape() == Qt::ArrowCursor;
      // Override cursors form a stack. The arrow is taken off to look at the hourglass below it
      // and then put back, because the code that showed the question still has to remove its own.
      QApplication::restoreOverrideCursor();
      hourglass_for_window = hourglass_for_window && main_->Busy() &&
                             QApplication::overrideCursor()->shape() == Qt::WaitCursor;
      QApplication::setOverrideCursor(Qt::ArrowCursor);
      QVERIFY(yes->isEnabled());
      box->button(QMessageBox::No)->click();
    });
    Click("DoItBtn");
    QCOMPARE(title, QStringLiteral("Tessarine 2: Confirm deletion"));
    QCOMPARE(text, QStringLiteral("There is no replacement text in the 'With' field,\n"
                                  "proceding will delete the text in the 'Replace' field.\n"
                                  "Do you wish to continue?"));
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
    // The box may be gone by now, so the two pointers are compared as addresses and not followed.
    QCOMPARE(static_cast<QAbstractButton*>(default_button), yes);
    // The question comes after the count of the two pages and before any job has changed them.
    QCOMPARE(window_title, QStringLiteral("Tessarine 2: Counting Files( 2 )"));
    QVERIFY(disabled);
    QVERIFY(hourglass_for_window);
    QVERIFY(main_->isEnabled());
    QCOMPARE(main_->windowTitle(), QStringLiteral("Tessarine 2"));
  }

  void answerNoSkipsOnlyFindAndReplace_data() {
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QByteArray>("want");
    // With No the word stays. With Yes "old" goes and the space after it is left, so that line
    // begins with a blank. The tags are upper case in both.
    QTest::newRow("No") << false << QByteArray("old <B>x</B>\r\n");
    QTest::newRow("Yes") << true << QByteArray(" <B>x</B>\r\n");
  }
  void answerNoSkipsOnlyFindAndReplace() {
    QFETCH(bool, yes);
    QFETCH(QByteArray, want);
    StartOnSite({{"index.htm", "old <b>x</b>\r\n"}});
    Find<QCheckBox>("DSSChk")->setChecked(false);
    Find<QCheckBox>("HTMLTags")->setChecked(true);
    // An earlier replacement text must not linger into the deletion.
    Find<QLineEdit>("RepDta")->setText("zzz");
    Find<QLineEdit>("RpWDta")->setText("earlier");
    // "zzz" is not in the page and the replacement is not empty, so this run asks nothing and just
    // changes the tags. It leaves "earlier" behind as the text of the last command.
    Click("DoItBtn");
    Find<QLineEdit>("RepDta")->setText("old");
    Find<QLineEdit>("RpWDta")->clear();
    AnswerModal([yes](QWidget* modal) {
      qobject_cast<QMessageBox*>(modal)->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    Click("DoItBtn");
    QCOMPARE(ReadBytes(Work("site/index.htm")), want);
  }

  // close() is refused while the command is at its question, but it is remembered: after Yes the
  // command finishes, "old" is gone from the page, and the window closes by itself.
  void closingWhileACommandRunsWaitsForItsEnd() {
    StartOnSite({{"index.htm", "old\r\n"}});
    Find<QLineEdit>("RepDta")->setText("old");
    bool closed_at_once = true;
    AnswerModal([&](QWidget* modal) {
      closed_at_once = main_->close();
      qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click();
    });
    Click("DoItBtn");
    QVERIFY(!closed_at_once);
    QCOMPARE(ReadBytes(Work("site/index.htm")), QByteArray("\r\n"));
    QVERIFY(!main_->isVisible());
  }

  void problemsOfACommandAreListedInOneWindowWithTheirJobs() {
    StartOnSite({{"index.htm", "old\r\n"}, {"locked.htm", "old\r\n"}});
    // Without the write permission the page can be read and counted but not changed, so the
    // command goes on and reports one problem.
    QFile::setPermissions(Work("site/locked.htm"), QFile::ReadOwner | QFile::ReadGroup);
    Find<QLineEdit>("RepDta")->setText("old");
    Find<QLineEdit>("RpWDta")->setText("new");
    QString title;
    QString text;
    QString heading;
    // Counts the modals, so that a message per problem or per job would fail the test.
    int windows = 0;
    AnswerModal([&](QWidget* modal) {
      ++windows;
      title = modal->windowTitle();
      text = qobject_cast<ts2::ProblemsWindow*>(modal)->AllText();
      heading = modal->findChild<QLabel*>(QStringLiteral("ProblemsHeading"))->text();
      modal->close();
    });
    Click("DoItBtn");
    QCOMPARE(windows, 1);
    QCOMPARE(title, QStringLiteral("Tessarine 2: Problems"));
    // The jobs' lines stand above, as in the status bar.
    QCOMPARE(heading, QStringLiteral("find and replace: 1 of 2 pages changed, 1 match\n"
                                     "stamps: 0 of 2 pages changed\n"
                                     "A problem was reported:"));
    QVERIFY2(text.startsWith(QStringLiteral("locked.htm\tFind and replace\t")), qPrintable(text));
    // A row ends in one line feed, so one of them means one problem. The stamps job changes
    // nothing in either page and adds none.
    QCOMPARE(text.count('\n'), 1);
    QCOMPARE(Find<QLabel>("StatusText")->text(),
             QStringLiteral("find and replace: 1 of 2 pages changed, 1 match; "
                            "stamps: 0 of 2 pages changed; 1 problem"));
    QCOMPARE(ReadBytes(Work("site/index.htm")), QByteArray("new\r\n"));
    QCOMPARE(ReadBytes(Work("site/locked.htm")), QByteArray("old\r\n"));
  }

  // Each job's line, as the command line prints it, stands in the status bar after a command;
  // a text typed in UTF-8 that Latin-1 pages hold says so.
  void statusShowsTheLineOfEveryJob_data() {
    QTest::addColumn<QString>("find");
    QTest::addColumn<bool>("tag_case");
    QTest::addColumn<QString>("status");
    // "caf" is plain ASCII and has the same bytes in both encodings, so it matches once in each
    // page. Just index.htm has tags, hence 1 of 2 for tag case.
    QTest::newRow("found") << QStringLiteral("caf") << true
                           << QStringLiteral("find and replace: 2 of 2 pages changed, 2 matches; "
                                             "tag case: 1 of 2 pages changed; no problems");
    // Typed as UTF-8 the accented letter is two bytes, while the pages hold the single byte 0xE9,
    // so nothing matches. The line then says how many pages would match if the text were read as
    // Latin-1.
    QTest::newRow("typed in the other encoding")
        << QStringLiteral("caf\u00e9") << false
        << QStringLiteral("find and replace: no match in 2 pages; the pages look Latin-1: "
                          "\"caf\u00e9\", typed as UTF-8, matches 2 pages as Latin-1; "
                          "no problems");
  }
  void statusShowsTheLineOfEveryJob() {
    QFETCH(QString, find);
    QFETCH(bool, tag_case);
    QFETCH(QString, status);
    StartOnSite({{"index.htm", "<p>caf\xe9 au lait</p>\r\n"}, {"two.htm", "caf\xe9\r\n"}});
    Find<QCheckBox>("DSSChk")->setChecked(false);
    Find<QCheckBox>("HTMLTags")->setChecked(tag_case);
    Find<QLineEdit>("RepDta")->setText(find);
    Find<QLineEdit>("RpWDta")->setText(QStringLiteral("tea"));
    // Stays at zero: the hint about the encoding belongs in the status bar and must not open a
    // window.
    int windows = 0;
    AnswerModal([&](QWidget* modal) {
      ++windows;
      modal->close();
    });
    Click("DoItBtn");
    QCOMPARE(windows, 0);
    QCOMPARE(Find<QLabel>("StatusText")->text(), status);
  }

  // Every problem is a row, in the order reported; rows copy and save as tab-separated lines.
  void problemsWindowListsThemAllAndCopiesAndSavesThem() {
    std::vector<ts2::Problem> problems;
    // Paths below "/site" are listed relative to it, so the first becomes "p0.htm". The one added
    // after the loop lies elsewhere and keeps its full path; its empty job gives two tabs in a
    // row.
    for (int i = 0; i < 23; ++i) {
      problems.push_back({"/site/p" + std::to_string(i) + ".htm", "cannot read", "Tag case"});
    }
    problems.push_back({"/elsewhere/x.htm", "a long line", ""});
    ts2::ProblemsWindow window({"undid something"}, problems, "/site");
    // Rows end in a line feed, which would give an empty last piece; skipping it leaves 23 + 1 =
    // 24 rows.
    const QStringList rows = window.AllText().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 24);
    QCOMPARE(rows.front(), QStringLiteral("p0.htm\tTag case\tcannot read"));
    QCOMPARE(rows[22], QStringLiteral("p22.htm\tTag case\tcannot read"));
    QCOMPARE(rows.back(), QStringLiteral("/elsewhere/x.htm\t\ta long line"));
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("ProblemsHeading"))->text(),
             QStringLiteral("undid something\n24 problems were reported:"));

    auto* list = window.findChild<QTreeWidget*>(QStringLiteral("ProblemList"));
    // Row 3 is selected before row 1, yet the copied text has to follow the order of the list.
    list->topLevelItem(3)->setSelected(true);
    list->topLevelItem(1)->setSelected(true);
    QCOMPARE(window.SelectedText(),
             QStringLiteral("p1.htm\tTag case\tcannot read\np3.htm\tTag case\tcannot read\n"));

    // Static, so that the lambda below can use it without a capture and be passed as a plain
    // function.
    static QString chosen;
    chosen = Work("problems.txt");
    ts2::SetSaveFileChooserForTest([](QWidget*) { return chosen; });
    window.findChild<QPushButton*>(QStringLiteral("SaveAsText"))->click();
    // The chooser is set outside this window, so it is taken back here; otherwise a later save
    // would still be answered with this path.
    ts2::SetSaveFileChooserForTest(nullptr);
    QCOMPARE(QString::fromLocal8Bit(ReadBytes(chosen)), window.AllText());
  }

  void filenameButtonsRenameEveryFile_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("want");
    QTest::addColumn<QString>("label");
    QTest::newRow("UPPER") << "UprBtn" << QStringList{"INDEX.HTM", "PHOTO.JPG", "sub/MY PAGE.HTM"}
                           << "INDEX.HTM";
    QTest::newRow("lower") << "LwrBtn" << QStringList{"index.htm", "photo.jpg", "sub/my page.htm"}
                           << "index.htm";
    // Proper raises the first letter of the whole name and lowers the rest, so "MY PAGE.HTM"
    // becomes "My page.htm" and not "My Page.htm". In all three rows the folder "sub" keeps its
    // name.
    QTest::newRow("Proper") << "PprBtn" << QStringList{"Index.htm", "Photo.jpg", "sub/My page.htm"}
                            << "Index.htm";
  }
  void filenameButtonsRenameEveryFile() {
    QFETCH(QString, button);
    QFETCH(QStringList, want);
    QFETCH(QString, label);
    // The contents hold no links, so the rename has nothing to ask about and no answer is
    // registered.
    StartOnSite({{"index.htm", "a"}, {"Photo.JPG", "b"}, {"sub/MY PAGE.HTM", "c"}});
    Click(button.toUtf8().constData());
    QStringList names = ts2test::TreeBytes(Work("site")).keys();
    names.sort();
    QCOMPARE(names, want);
    QCOMPARE(main_->windowTitle(), QStringLiteral("Tessarine 2"));
    QVERIFY(main_->isEnabled());
    // The label names the page by its new name, so that the next command finds the site.
    QCOMPARE(Find<QLabel>("FldrData")->text(), Work("site/" + label));
  }

  // Before a rename that would leave links naming old names, one question: Yes renames and
  // updates the links, No only renames, Cancel does nothing.
  void renameAsksWhetherToUpdateTheLinks_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QString>("status");
    const QStringList renamed{"index.htm", "photo.jpg", "sub/page.htm"};
    // Photo.JPG is the one name that is not in lower case yet, so 1 of 3 files is renamed. It is
    // linked from index.htm and from sub/page.htm, which makes 2 links in 2 pages.
    QTest::newRow("Yes") << int(QMessageBox::Yes) << renamed
                         << QByteArray("<a href=\"photo.jpg\">\r\n")
                         << "lower case names: 1 of 3 files renamed; updated 2 links in 2 pages to "
                            "the new names; no problems";
    QTest::newRow("No") << int(QMessageBox::No) << renamed
                        << QByteArray("<a href=\"Photo.JPG\">\r\n")
                        << "lower case names: 1 of 3 files renamed; 2 links in 2 pages now name "
                           "files by their old names; undo, then run again with --fix-links; no "
                           "problems";
    // After Cancel nothing has run, so the status has no job line. The names are in sorted order,
    // where the capital P comes before the small letters.
    QTest::newRow("Cancel") << int(QMessageBox::Cancel)
                            << QStringList{"Photo.JPG", "index.htm", "sub/page.htm"}
                            << QByteArray("<a href=\"Photo.JPG\">\r\n") << "no problems";
  }
  void renameAsksWhetherToUpdateTheLinks() {
    QFETCH(int, answer);
    QFETCH(QStringList, names);
    QFETCH(QByteArray, index);
    QFETCH(QString, status);
    StartOnSite({{"index.htm", "<a href=\"Photo.JPG\">\r\n"},
                 {"Photo.JPG", "b"},
                 {"sub/page.htm", "<img src=\"../Photo.JPG\">"}});
    QString question;
    QString title;
    // Counted to show that there is one question for the whole rename and not one per link or
    // page.
    int asked = 0;
    AnswerModal([&](QWidget* modal) {
      ++asked;
      auto* box = qobject_cast<QMessageBox*>(modal);
      title = box->windowTitle();
      question = box->text();
      box->button(static_cast<QMessageBox::StandardButton>(answer))->click();
    });
    Click("LwrBtn");
    QCOMPARE(asked, 1);
    QCOMPARE(title, QStringLiteral("Tessarine 2: Links to renamed files"));
    QCOMPARE(question, QStringLiteral("Renaming changes 1 name that 2 links in 2 pages use.\n"
                                      "Update those links too?"));
    QStringList now = ts2test::TreeBytes(Work("site")).keys();
    now.sort();
    QCOMPARE(now, names);
    QCOMPARE(ReadBytes(Work("site/index.htm")), index);
    QCOMPARE(Find<QLabel>("StatusText")->text(), status);
    QCOMPARE(main_->windowTitle(), QStringLiteral("Tessarine 2"));
    QVERIFY(main_->isEnabled());
  }

  void otherWindowsOpenAtTheirOffsetsAndDisableTheMainWindow_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QPoint>("offset");
    // Offsets are in twips from the corner of the main window and are turned into pixels where
    // they are compared; 1500 is 100 pixels.
    QTest::newRow("PrefMain") << "MenuMainPrefs" << "PrefMain" << QPoint(1300, 400);
    QTest::newRow("PrefIndx") << "MenuIndxPrefs" << "PrefIndx" << QPoint(1300, 450);
    QTest::newRow("PrefVald") << "MenuValdPrefs" << "PrefVald" << QPoint(1300, 500);
    QTest::newRow("About") << "MenuAbout" << "About" << QPoint(1500, 400);
    QTest::newRow("Statistics") << "MenuStats" << "Statistics" << QPoint(500, 500);
  }
  void otherWindowsOpenAtTheirOffsetsAndDisableTheMainWindow() {
    QFETCH(QString, action);
    QFETCH(QString, window);
    QFETCH(QPoint, offset);
    StartOnSite({{"index.htm", "a"}});
    Find<QAction>(action.toUtf8().constData())->trigger();
    QWidget* other = nullptr;
    // Searches the top-level windows of the whole application. Hidden ones are passed over, so the
    // test wants a window that really opened.
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->objectName() == window && top->isVisible()) other = top;
    }
    QVERIFY(other != nullptr);
    QVERIFY(!main_->isEnabled());
    QVERIFY(other->isEnabled());
    QCOMPARE(other->pos(), main_->pos() + QPoint(ts2::Px(offset.x()), ts2::Px(offset.y())));
    QVERIFY(main_->screen()->availableGeometry().contains(other->geometry()));
    QVERIFY(!(other->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(other->windowFlags() & Qt::WindowMinimizeButtonHint));
    QCOMPARE(other->minimumSize(), other->maximumSize());
    // The window is not modal, so the main window has to be disabled when it opens and enabled
    // again when it closes; both halves are checked here.
    QVERIFY(!other->isModal());
    other->close();
    QVERIFY(main_->isEnabled());
  }

  void anotherWindowIsKeptOnTheScreen() {
    Start();
    QRect room = main_->screen()->availableGeometry();
    // About opens 1500 twips, 100 pixels, to the right of the main window. From 100 pixels before
    // the screen's edge it would begin right at that edge, so it has to be moved back in to fit.
    main_->move(room.right() - 100, room.bottom() - 100);
    Find<QAction>("MenuAbout")->trigger();
    QVERIFY(room.contains(main_->about()->geometry()));
  }

  void statisticsShowTheFiguresOfTheWalk() {
    StartOnSite({{"index.html", "1234567"}, {"a.gif", "G"}});
    WriteBytes(Work("site/index.htm"), "");  // the chosen page itself, empty
    Find<QAction>("MenuStats")->trigger();
    QVERIFY(main_->statistics() != nullptr);
    // The figures are read as the labels show them, with the blank in front, so a change of format
    // fails here as well.
    auto value = [this](const char* name) {
      return main_->statistics()->findChild<QLabel*>(QString::fromUtf8(name))->text();
    };
    // The sizes are 7, 1 and 0 bytes, 8 in all. The gif has 1/8 = 12.5 percent and the pages 7/8 =
    // 87.5; both are exact halves and go to the even neighbour, 12 and 88. Rounding halves up
    // would give 13.
    QCOMPARE(value("p_gif"), QStringLiteral(" 12"));
    QCOMPARE(value("p_htm"), QStringLiteral(" 88"));
    QCOMPARE(value("q_htm"), QStringLiteral(" 2"));
    QCOMPARE(value("q_fls"), QStringLiteral(" 3"));
    QCOMPARE(value("s_fls"), QStringLiteral(" 8"));
    QCOMPARE(value("p_fls"), QStringLiteral(" 100"));
    QCOMPARE(main_->windowTitle(), QStringLiteral("Tessarine 2"));
  }

  void checkLinksListsTheBrokenLinksInOneWindow() {
    StartOnSite({{"index.htm", "<a href=\"gone.htm\">\r\n<img src=\"Logo.gif\">"},
                 {"logo.gif", "G"},
                 {"news/a.htm", "<a href=\"../index.htm\"><a href=\"../../out.htm\">"}});
    // The progress captions are gone once the check has ended, so each title change is recorded as
    // it happens.
    QStringList titles;
    connect(main_.get(), &QWidget::windowTitleChanged, this,
            [&titles](const QString& title) { titles << title; });
    Find<QAction>("MenuLinks")->trigger();
    // The check runs on its own thread; the window waits for it, disabled.
    QVERIFY(main_->Busy());
    QVERIFY(!main_->isEnabled());
    QVERIFY(QApplication::overrideCursor() != nullptr);
    QTRY_VERIFY(main_->links() != nullptr);
    // A broken link is listed as page, line, target and reason. The link from news/a.htm to
    // ../index.htm is good and does not appear; ../../out.htm climbs above the site folder.
    QCOMPARE(main_->links()->Text(),
             QStringLiteral("index.htm:1: gone.htm: no such file\n"
                            "index.htm:2: Logo.gif: letter case differs from logo.gif\n"
                            "news/a.htm:1: ../../out.htm: leads out of the site"));
    QVERIFY(!main_->Busy());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(main_->host().Problems().empty());
    QVERIFY(std::any_of(titles.begin(), titles.end(), [](const QString& title) {
      return title.startsWith(QStringLiteral("Tessarine 2: Checking Links ("));
    }));
    QCOMPARE(titles.last(), QStringLiteral("Tessarine 2"));
    QCOMPARE(main_->windowTitle(), QStringLiteral("Tessarine 2"));
    // The check has ended, but the main window stays disabled until the window with the result is
    // closed.
    QVERIFY(!main_->isEnabled());
    QVERIFY(main_->links()->isVisible());
    QVERIFY(!main_->links()->isModal());
    main_->links()->close();
    QVERIFY(main_->isEnabled());
  }

  void previewChangesIsOfferedOnlyWithAPreview() {
    Start();
    QVERIFY(Find<QAction>("MenuPreview")->isVisible());
    // A null runner takes the menu item away instead of leaving one that does nothing.
    main_->SetPreviewRunner(nullptr);
    QVERIFY(!Find<QAction>("MenuPreview")->isVisible());
  }

  void previewRunsTheTickedJobsOnAThreadAndWritesNothing() {
    StartOnSite({{"index.htm", "a\nold\nb\n"}});
    FakePreview fake{"a\nnew\nb\n", 1, {}};
    main_->SetPreviewRunner(fake.Runner(Work("site")));
    Find<QLineEdit>("RepDta")->setText("old");
    Find<QLineEdit>("RpWDta")->setText("new");
    Find<QCheckBox>("HTMLTags")->setChecked(true);
    QStringList titles;
    connect(main_.get(), &QWidget::windowTitleChanged, this,
            [&titles](const QString& title) { titles << title; });
    Find<QAction>("MenuPreview")->trigger();
    // The action has returned and the run is still on: the window must already be busy and
    // disabled, so that no second command can start.
    QVERIFY(main_->Busy());
    QVERIFY(!main_->isEnabled());
    QTRY_VERIFY(main_->preview() != nullptr);
    // One request gives one run. Its command holds what the fields and boxes said when the menu
    // item was chosen, and no rename, because a job was ticked.
    QCOMPARE(fake.commands.size(), std::size_t{1});
    const ts2::PreviewedCommand& command = fake.commands.front();
    QCOMPARE(command.request.FldrData, QFile::encodeName(Work("site/index.htm")).toStdString());
    QCOMPARE(command.request.RepDta, std::string("old"));
    QCOMPARE(command.request.RpWDta, std::string("new"));
    QVERIFY(command.request.HTMLTags && !command.request.ALTText);
    QVERIFY(!command.rename);
    QVERIFY(titles.contains(QStringLiteral("Tessarine 2: Find and replace ( 1 / 1 )")));
    QCOMPARE(main_->windowTitle(), QStringLiteral("Tessarine 2"));
    // The match count is the number the fake returned; the page count fits the one diff it wrote.
    QCOMPARE(main_->preview()->SummaryText(),
             QStringLiteral("1 page would change, 1 match; 0 problems"));
    QVERIFY(main_->preview()->DiffText().contains(QStringLiteral("\n-old\n+new\n")));
    QVERIFY(!main_->isEnabled());
    main_->preview()->findChild<QPushButton*>("Close")->click();
    QVERIFY(main_->isEnabled());
    // Gives anything still queued by the closing a chance to run before the page is compared with
    // its first bytes.
    QApplication::processEvents();
    QCOMPARE(ReadBytes(Work("site/index.htm")), QByteArray("a\nold\nb\n"));
  }

  // The fake stands in for the preview alone. Process in its window runs the real command, so the
  // new bytes come from the texts typed above, and undo is offered afterwards.
  void processInThePreviewRunsTheCommandPreviewed() {
    StartOnSite({{"index.htm", "a\nold\nb\n"}});
    FakePreview fake{"a\nnew\nb\n", 1, {}};
    main_->SetPreviewRunner(fake.Runner(Work("site")));
    Find<QLineEdit>("RepDta")->setText("old");
    Find<QLineEdit>("RpWDta")->setText("new");
    Find<QAction>("MenuPreview")->trigger();
    QTRY_VERIFY(main_->preview() != nullptr);
    main_->preview()->findChild<QPushButton*>("Process")->click();
    // Waited for because the command need not have run by the time click() returns.
    QTRY_COMPARE(ReadBytes(Work("site/index.htm")), QByteArray("a\nnew\nb\n"));
    QVERIFY(main_->isEnabled());
    QVERIFY(!main_->Busy());
    QVERIFY(Find<QAction>("MenuUndo")->isEnabled());
  }

  // Uses the runner the window starts with, so the diff and the bytes written later come from real
  // code on both sides.
  void previewOfTheRealCommandShowsWhatProcessThenWrites() {
    StartOnSite({{"index.htm", "a\nold\nb\n"}, {"sub/page.htm", "old old\n"}});
    Find<QLineEdit>("RepDta")->setText("old");
    Find<QLineEdit>("RpWDta")->setText("new");
    Find<QAction>("MenuPreview")->trigger();
    QTRY_VERIFY(main_->preview() != nullptr);
    // One match in index.htm and two in sub/page.htm make 3 matches in 2 pages.
    QCOMPARE(main_->preview()->SummaryText(),
             QStringLiteral("2 pages would change, 3 matches; 0 problems"));
    main_->preview()->SelectRow(0);
    QCOMPARE(main_->preview()->DiffText(),
             QStringLiteral("--- a/index.htm\n+++ b/index.htm\n@@ -1,3 +1,3 @@\n a\n-old\n+new\n b"));
    QCOMPARE(ReadBytes(Work("site/index.htm")), QByteArray("a\nold\nb\n"));
    QCOMPARE(ReadBytes(Work("site/sub/page.htm")), QByteArray("old old\n"));
    main_->preview()->findChild<QPushButton*>("Process")->click();
    // Waits for the page in the subfolder and then looks at the first page, which should be done
    // by then.
    QTRY_COMPARE(ReadBytes(Work("site/sub/page.htm")), QByteArray("new new\n"));
    QCOMPARE(ReadBytes(Work("site/index.htm")), QByteArray("a\nnew\nb\n"));
  }

  void closingWhileThePreviewRunsWaitsForItsEnd() {
    StartOnSite({{"index.htm", "old\n"}});
    FakePreview fake{"new\n", 1, {}};
    main_->SetPreviewRunner(fake.Runner(Work("site")));
    Find<QLineEdit>("RepDta")->setText("old");
    Find<QLineEdit>("RpWDta")->setText("new");
    Find<QAction>("MenuPreview")->trigger();
    // Closing is refused during the run and made good when it ends. No preview window may be
    // opened for a window that is going away.
    QVERIFY(!main_->close());
    QTRY_VERIFY(!main_->isVisible());
    QVERIFY(!main_->Busy());
    QCOMPARE(main_->preview(), nullptr);
  }

  void previewOfADeletionAsksOnceAndProcessKeepsTheAnswer() {
    StartOnSite({{"index.htm", "a old b\n"}});
    FakePreview fake{"a  b\n", 1, {}};
    main_->SetPreviewRunner(fake.Runner(Work("site")));
    Find<QLineEdit>("RepDta")->setText("old");
    int asked = 0;
    auto answer_yes = [&asked](QWidget* modal) {
      ++asked;
      auto* box = qobject_cast<QMessageBox*>(modal);
      box->button(QMessageBox::Yes)->click();
    };
    AnswerModal(answer_yes);
    Find<QAction>("MenuPreview")->trigger();
    QTRY_VERIFY(main_->preview() != nullptr);
    QCOMPARE(asked, 1);
    // The Yes given before the preview travels inside the command, so Process can delete without
    // asking again.
    QVERIFY(fake.commands.front().delete_matches);
    // Registered once more so that a second question would be answered and counted, and the test
    // would fail on the count instead of hanging.
    AnswerModal(answer_yes);
    main_->preview()->findChild<QPushButton*>("Process")->click();
    QTRY_COMPARE(ReadBytes(Work("site/index.htm")), QByteArray("a  b\n"));
    QCOMPARE(asked, 1);
  }

  void previewWithNoJobTickedAsksWhichFilenameCase_data() {
    QTest::addColumn<QString>("button");
    // The operation is kept as an int so that -1 can stand for the row in which nothing is
    // previewed.
    QTest::addColumn<int>("operation");  // -1: no preview
    QTest::addColumn<QString>("renamed");
    QTest::newRow("Upper") << "PreviewUpper" << static_cast<int>(ts2::Operation::kUpperName)
                           << "NEWS.HTM";
    QTest::newRow("Lower") << "PreviewLower" << static_cast<int>(ts2::Operation::kLowerName)
                           << "news.htm";
    QTest::newRow("Proper") << "PreviewProper" << static_cast<int>(ts2::Operation::kProperName)
                            << "News.htm";
    // An empty button name means the standard Cancel button. The test returns early for this row,
    // so its last column is not used.
    QTest::newRow("Cancel") << "" << -1 << "nEWS.htm";
  }
  void previewWithNoJobTickedAsksWhichFilenameCase() {
    QFETCH(QString, button);
    QFETCH(int, operation);
    QFETCH(QString, renamed);
    StartOnSite({{"index.htm", "x"}, {"nEWS.htm", "y"}});
    // The date and size job is on by default, so all six boxes are cleared; with one ticked the
    // preview would take the jobs and not ask for a case.
    for (const char* name : {"HTMLTags", "ALTText", "NewLines", "DSSChk", "ValChk", "IdxChk"}) {
      Find<QCheckBox>(name)->setChecked(false);
    }
    FakePreview fake{"x", 0, {}};
    main_->SetPreviewRunner(fake.Runner(Work("site")));
    QStringList buttons;
    AnswerModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QCOMPARE(box->objectName(), QStringLiteral("PreviewCase"));
      for (QAbstractButton* b : box->buttons()) buttons << b->text();
      if (button.isEmpty()) {
        box->button(QMessageBox::Cancel)->click();
      } else {
        box->findChild<QPushButton*>(button)->click();
      }
    });
    Find<QAction>("MenuPreview")->trigger();
    QTRY_VERIFY(!buttons.isEmpty());
    // The three cases must come first and in this order; what follows them, such as Cancel, is not
    // compared.
    QCOMPARE(buttons.mid(0, 3), (QStringList{"UPPER", "lower", "Proper"}));
    if (operation < 0) {
      // A preview started by mistake would get its chance here, before the checks that none was
      // run.
      QApplication::processEvents();
      QVERIFY(fake.commands.empty());
      QVERIFY(!main_->Busy());
      QCOMPARE(main_->preview(), nullptr);
      return;
    }
    QTRY_VERIFY(main_->preview() != nullptr);
    // The command holds an optional rename. It is read just after the preview window exists, when
    // the fake has certainly stored a command.
    QCOMPARE(static_cast<int>(*fake.commands.front().rename), operation);
    // The fake's text is the same as the page, so its diff is empty and nothing is counted. The
    // wording about files shows that a rename was previewed.
    QVERIFY(main_->preview()->SummaryText().startsWith(QStringLiteral("0 files would be renamed")));
    main_->preview()->findChild<QPushButton*>("Process")->click();
    QTRY_VERIFY(QFile::exists(Work("site/" + renamed)));
    // On a file system that ignores letter case, exists() would already accept the old name. The
    // listing shows the spelling that is really stored.
    QVERIFY(QDir(Work("site")).entryList(QDir::Files).contains(renamed));
  }

  void checkLinksWithoutBrokenLinksSaysSo() {
    // One link to the page itself and one mail address, which names no file and so cannot be
    // broken.
    StartOnSite({{"index.htm", "<a href=\"index.htm\"><a href=\"mailto:me@example.com\">"}});
    Find<QAction>("MenuLinks")->trigger();
    QTRY_VERIFY(main_->links() != nullptr);
    QCOMPARE(main_->links()->Text(), QStringLiteral("No broken links"));
  }

  void checkLinksWithoutAFolderDoesNothing() {
    Start();
    Find<QAction>("MenuLinks")->trigger();
    QVERIFY(!main_->Busy());
    QVERIFY(main_->isEnabled());
    // A result window that was merely delayed would open here, so the null below means that no
    // check was started.
    QApplication::processEvents();
    QCOMPARE(main_->links(), nullptr);
  }

  void closingWhileTheLinkCheckRunsWaitsForItsEnd() {
    StartOnSite({{"index.htm", "<a href=\"gone.htm\">"}});
    Find<QAction>("MenuLinks")->trigger();
    // The first close() is refused and leaves the window visible. It closes once the check is
    // over, and the broken link it found is then not shown to anyone.
    QVERIFY(!main_->close());
    QVERIFY(main_->isVisible());
    QTRY_VERIFY(!main_->isVisible());
    QVERIFY(!main_->Busy());
    QCOMPARE(main_->links(), nullptr);
  }

  void statisticsWithoutAFolderShowZeros() {
    Start();
    Find<QAction>("MenuStats")->trigger();
    QVERIFY(main_->statistics() != nullptr);
    // Without a folder the window still opens and counts nothing, instead of refusing like the
    // link check.
    QCOMPARE(main_->statistics()->findChild<QLabel*>("q_fls")->text(), QStringLiteral(" 0"));
  }

  void setHidesAPreferenceDialogAndGivesTheMainWindowBack() {
    Start();
    Find<QAction>("MenuMainPrefs")->trigger();
    ts2::PrefMainDialog* dialog = main_->prefMain();
    QVERIFY(!main_->isEnabled());
    dialog->findChild<QPushButton*>("SetMainPrf")->click();
    QVERIFY(dialog->isHidden());
    QVERIFY(main_->isEnabled());
    QCOMPARE(main_->prefMain(), dialog);  // hidden, not unloaded
  }

  // The close box differs from Set: it deletes the dialog, so reopening builds a new one from the
  // preferences, and an edit that was not set is lost.
  void closeBoxUnloadsAPreferenceDialogAndDropsItsEdits() {
    Start();
    Find<QAction>("MenuValdPrefs")->trigger();
    main_->prefVald()->findChild<QLineEdit*>("SitUrl")->setText("https://example.org");
    main_->prefVald()->close();
    QVERIFY(main_->isEnabled());
    // The deletion comes later through the event loop, so it is waited for. Opening the dialog
    // again too soon could find the old one with its edit.
    QTRY_VERIFY(main_->prefVald() == nullptr);
    Find<QAction>("MenuValdPrefs")->trigger();
    QCOMPARE(main_->prefVald()->findChild<QLineEdit*>("SitUrl")->text(), QString());
    QCOMPARE(main_->tool().prefs.SitUrl, std::string());
  }

  void quitEndsAtOnceWithTheOtherWindows() {
    Start();
    Find<QAction>("MenuIndxPrefs")->trigger();
    // Set hides the dialog and keeps it, which gives the case under test: a window that is out of
    // sight but still exists when Quit is chosen.
    main_->prefIndx()->findChild<QPushButton*>("SetMainPrf")->click();
    // A QPointer turns null when its object is deleted, so it can be asked about the dialog
    // afterwards where a plain pointer could not.
    QPointer<QWidget> hidden = main_->prefIndx();
    Find<QAction>("MenuQuitTS")->trigger();
    QVERIFY(!main_->isVisible());
    QVERIFY(hidden.isNull());
    // Quit does not save: choices that were set for the session reach the file just through Save
    // Preferences.
    QVERIFY(!QFile::exists(Work("choices.ts2")));
  }
};

// Makes a main() that creates the QApplication and runs the slots. The class is declared in a
// source file, so its moc output has to be included after it.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
