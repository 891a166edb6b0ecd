/*
 * Builds the main window and turns its clicks and menu choices into commands on the site named by
 * the folder label. The controls hold a request until a command copies it; tool_.prefs holds the
 * session defaults they are filled from. Short commands run inside RunCommand, while the link
 * check and the preview run on a thread and come back through queued signals. Both ways pass
 * through BeginCommand and EndCommand, which share busy_, close_pending_ and host_ and must be
 * paired. Results open in parentless windows that disable this one until they are done.
 */
#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include <exception>

#include "app/about_window.h"
#include "app/pictures.h"
#include "app/pref_dialogs.h"
#include "app/problems_window.h"
#include "app/statistics_window.h"
#include "platform/file_system.h"
#include "process/journal_commands.h"
#include "process/process.h"
#include "rename/filename_case.h"
#include "settings/prefs.h"
#include "walk/caption.h"

namespace ts2 {
namespace {

// Each frame starts at 120 and is 6255 wide, ending at 6375 within the client's 6510. Only the top
// and height differ from frame to frame.
QGroupBox* AddFrame(QWidget* client, const char* name, const char* caption, int top, int height) {
  auto* frame = new CaptionFrame(QString::fromUtf8(caption), client);
  frame->setObjectName(QString::fromUtf8(name));
  PlaceTwips(frame, 120, top, 6255, height);
  return frame;
}

// The box is placed before it grows, because the growth starts from the rectangle it was given. A
// wider font therefore needs no change to the table of places.
QCheckBox* AddJobBox(QWidget* parent, const char* name, const char* caption, const char* tip,
                     Place at) {
  auto* box = new LeftCaptionCheckBox(QString::fromUtf8(caption), parent);
  box->setObjectName(QString::fromUtf8(name));
  box->setToolTip(QString::fromUtf8(tip));
  PlaceTwips(box, at);
  GrowToFit(box, box->NeededWidth(), Keep::kRight);
  return box;
}

// Paths and texts leave the window as the locale's bytes, the reverse of the fromLocal8Bit calls
// that fill the text boxes.
std::string Bytes(const QString& text) { return text.toLocal8Bit().toStdString(); }

// The preferences keep a tick as the integer 1 or 0, not as a bool.
std::int64_t Tick(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

// A replacement text alone selects nothing: with RepDta empty and no box ticked this is false,
// whatever RpWDta holds.
bool SelectsAJob(const ProcessRequest& request) {
  return !request.RepDta.empty() || request.HTMLTags || request.ALTText || request.NewLines ||
         request.DSSChk || request.ValChk || request.IdxChk;
}

// With no job ticked the preview can only be of a filename case; the user says which one.
std::optional<Operation> AskFilenameCase(QWidget* parent) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tessarine 2: Preview Changes"),
                  QStringLiteral("No job is ticked. Preview which filename case?"),
                  QMessageBox::NoButton, parent);
  box.setObjectName(QStringLiteral("PreviewCase"));
  box.setTextFormat(Qt::PlainText);
  auto add = [&box](const char* name, const char* caption) {
    QPushButton* button = box.addButton(QString::fromUtf8(caption), QMessageBox::AcceptRole);
    button->setObjectName(QString::fromUtf8(name));
    return button;
  };
  QPushButton* upper = add("PreviewUpper", "UPPER");
  QPushButton* lower = add("PreviewLower", "lower");
  QPushButton* proper = add("PreviewProper", "Proper");
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  // Cancel is both the default and the escape button, so Enter, Escape or closing the box picks no
  // case, and the caller gets nullopt.
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == upper) return Operation::kUpperName;
  if (box.clickedButton() == lower) return Operation::kLowerName;
  if (box.clickedButton() == proper) return Operation::kProperName;
  return std::nullopt;
}

}  // namespace

// The order matters here. Controls and menus must exist before anything fills or enables them, the
// choices must be loaded before they are shown, and recovery runs before the Undo item is judged.
// Nothing is reported yet, as the window is not on screen: problems and summaries are stored for
// the first showEvent.
MainWindow::MainWindow(const std::string& app_path, QWidget* parent)
    : QMainWindow(parent), host_(this) {
  setObjectName(QStringLiteral("Tessarine"));
  setWindowTitle(QString::fromUtf8(kIdleTitle));
  setWindowIcon(ProgramIcon());
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  UseLayoutFont(this);

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("Client"));
  client->setFixedSize(Px(6510), Px(4665));
  setCentralWidget(client);
  BuildControls(client);
  BuildMenus();
  // Needs the menus, since it shows or hides the preview item that BuildMenus creates.
  SetPreviewRunner(PreviewCommand);
  // Below the controls: what the last command did. The window grows by its height only.
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("StatusText"));
  status_->setTextFormat(Qt::PlainText);
  statusBar()->setObjectName(QStringLiteral("StatusBar"));
  statusBar()->setSizeGripEnabled(false);
  statusBar()->addWidget(status_, 1);
  // The client area below the menu bar has the window's size, and the user cannot change it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  tool_.AppPath = app_path;
  ChoicesLoad load = LoadChoices(tool_.prefs, tool_.AppPath);
  // A missing choices file is no problem and stays silent; only a file that was found but gave an
  // error is reported.
  if (load.found && !load.error.empty()) {
    startup_problems_.push_back(
        {ChoicesPath(tool_.AppPath), "cannot read (" + load.error + "); the defaults stand"});
  }
  for (const ChoicesProblem& problem : load.problems) {
    startup_problems_.push_back({ChoicesPath(tool_.AppPath), DescribeChoicesProblem(problem)});
  }
  // What a killed command left is rolled back before anything else touches a site.
  host_.Begin();
  RecoverUnfinishedCommands(host_);
  startup_summaries_ = host_.Summaries();
  for (const Problem& problem : host_.Problems()) startup_problems_.push_back(problem);
  // Fills the folder label, which UpdateUndo then reads, so these two calls cannot be swapped.
  ShowSessionDefaults();
  UpdateUndo();
}

// These windows have no parent widget, so Qt does not delete them along with this one. A window
// that was closed has already deleted itself, so the members must read as null by then, or it
// would be deleted twice.
MainWindow::~MainWindow() {
  delete pref_main_;
  delete pref_indx_;
  delete pref_vald_;
  delete statistics_;
  delete about_;
  delete links_;
  delete preview_;
}

// The label is the one place where the current folder is kept. The result refers into the label,
// so handlers that run a command take a copy first.
const std::string& MainWindow::FolderPath() const { return FldrData_->Path(); }

// Places everything in twips inside fixed frames. The frames follow each other with a gap of 105:
// Frame1 covers 120 to 735, Frame2 starts at 840, and Frame5 ends at 4575 within the client's
// 4665. A taller frame means moving all those below it and enlarging the client.
void MainWindow::BuildControls(QWidget* client) {
  const qreal ratio = devicePixelRatioF();
  const char* folder_tip = "The web folder to be processed";

  QGroupBox* frame1 = AddFrame(client, "Frame1", "Web Site", 120, 615);
  AddLabel(frame1, "FldrTtl", "Local Folder:", Qt::AlignRight, {120, 240, 1215, 255}, folder_tip);
  FldrData_ = new PathLabel(frame1);
  FldrData_->setObjectName(QStringLiteral("FldrData"));
  FldrData_->setToolTip(QString::fromUtf8(folder_tip));
  PlaceTwips(FldrData_, {1440, 180, 4335, 315});
  connect(AddPicture(frame1, "DirOpn", FolderPicture(ratio), false, {5880, 240, 240, 225},
                     "Click here to select a web folder on your hard disk"),
          &ClickPicture::clicked, this, &MainWindow::onSelectFolder);

  QGroupBox* frame2 = AddFrame(client, "Frame2", "Find and Replace", 840, 975);
  AddLabel(frame2, "RepTtl", "Replace:", Qt::AlignRight, {120, 240, 1215, 255},
           "The text to be replaced");
  RepDta_ = AddTextBox(frame2, "RepDta", {1440, 240, 4335, 285}, "The text to be replaced");
  connect(AddPicture(frame2, "CopyDown", ArrowPicture(true, Px(285), ratio), true,
                     {5820, 240, 285, 285}),
          &ClickPicture::clicked, this, &MainWindow::onCopyDown);
  AddLabel(frame2, "RpWTtl", "With:", Qt::AlignRight, {120, 600, 1215, 255},
           "The replacement text");
  RpWDta_ = AddTextBox(frame2, "RpWDta", {1440, 600, 4335, 285}, "The replacement text");
  connect(AddPicture(frame2, "CopyUp", ArrowPicture(false, Px(285), ratio), true,
                     {5820, 600, 285, 285}),
          &ClickPicture::clicked, this, &MainWindow::onCopyUp);

  QGroupBox* frame3 = AddFrame(client, "Frame3", "", 1920, 975);
  HTMLTags_ = AddJobBox(frame3, "HTMLTags", "HTML Tag Case?",
                        "Select to change the case of your html tags", {120, 240, 1815, 255});
  ALTText_ = AddJobBox(frame3, "ALTText", "Check ALT Text?",
                       "Select to make sure your IMG tags include some ALT text",
                       {2280, 240, 1695, 255});
  NewLines_ = AddJobBox(frame3, "NewLines", "New Line Codes?",
                        "Select to change your new line codes", {4440, 240, 1695, 255});
  DSSChk_ = AddJobBox(frame3, "DSSChk", "Date/Size Stamps?",
                      "Select to keep file dats and sizes up to date", {120, 600, 1815, 255});
  ValChk_ = AddJobBox(frame3, "ValChk", "Validation Lists?",
                      "Select to produce a set of validation links", {2280, 600, 1695, 255});
  IdxChk_ = AddJobBox(frame3, "IdxChk", "Indexing Lists?", "Select to produce index and file lists",
                      {4440, 600, 1695, 255});

  // A row carries its own slot, so a new button needs one more row and no separate connect. The
  // buttons are 1095 wide and stand 1320 apart, at 2400, 3720 and 5040; the last ends at 6135,
  // inside the frame's 6255.
  struct ButtonRow {
    const char* name;
    const char* caption;
    const char* tip;
    int left;
    void (MainWindow::*slot)();
  };
  auto add_buttons = [this](QWidget* frame, std::initializer_list<ButtonRow> rows) {
    for (const ButtonRow& row : rows) {
      QPushButton* button = AddButton(frame, row.name, row.caption, {row.left, 240, 1095, 375}, row.tip);
      button->setAutoDefault(false);
      connect(button, &QPushButton::clicked, this, row.slot);
    }
  };
  QGroupBox* frame4 = AddFrame(client, "Frame4", "", 3000, 735);
  add_buttons(frame4,
              {{"RstBtn", "Reset", "Click to reset the above options", 2400, &MainWindow::onReset},
               {"SetBtn", "Set", "Click to make the above options your session defaults", 3720,
                &MainWindow::onSet},
               {"DoItBtn", "Process", "Click to carry out the above operations", 5040,
                &MainWindow::onProcess}});

  QGroupBox* frame5 = AddFrame(client, "Frame5", "", 3840, 735);
  AddLabel(frame5, "Label1", "Filename Case Conversion:", Qt::AlignLeft, {120, 360, 2055, 255});
  add_buttons(frame5,
              {{"UprBtn", "UPPER", "Click to change filenames to UPPER case", 2400,
                &MainWindow::onUpper},
               {"LwrBtn", "lower", "Click to change filenames to lower case", 3720,
                &MainWindow::onLower},
               {"PprBtn", "Proper", "Click to change filenames to Proper case", 5040,
                &MainWindow::onProper}});
}

void MainWindow::BuildMenus() {
  auto add_menu = [this](const char* name, const char* caption) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(caption));
    menu->setObjectName(QString::fromUtf8(name));
    // The menu and the action that stands for it in the bar are two objects, so both get the name
    // and either can be found by it.
    menu->menuAction()->setObjectName(QString::fromUtf8(name));
    return menu;
  };
  // The slot's type is left open so that any member function fits; the checked flag of triggered
  // is dropped when the slot takes no argument.
  auto add_item = [this](QMenu* menu, const char* name, const char* caption, auto slot) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromUtf8(name));
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  QMenu* file = add_menu("MenuFile", "&File");
  add_item(file, "MenuSelDir", "&Select Folder", &MainWindow::onSelectFolder);
  preview_action_ = add_item(file, "MenuPreview", "&Preview Changes...", &MainWindow::onPreview);
  // Hidden until SetPreviewRunner is given something to run.
  preview_action_->setVisible(false);
  add_item(file, "MenuStats", "&Statistics", &MainWindow::onStatistics);
  add_item(file, "MenuLinks", "Check &Links", &MainWindow::onCheckLinks);
  undo_ = add_item(file, "MenuUndo", "&Undo Last Command", &MainWindow::onUndo);
  // The journals can change under the window (the command line, another window).
  connect(file, &QMenu::aboutToShow, this, &MainWindow::UpdateUndo);
  add_item(file, "MenuQuitTS", "&Quit", &MainWindow::onQuit);
  QMenu* prefs = add_menu("MenuPrefs", "&Preferences");
  add_item(prefs, "MenuMainPrefs", "&Main", &MainWindow::onMainPrefs);
  add_item(prefs, "MenuIndxPrefs", "&Indexing", &MainWindow::onIndxPrefs);
  add_item(prefs, "MenuValdPrefs", "&Validation", &MainWindow::onValdPrefs);
  add_item(prefs, "MenuSavePrefs", "&Save Preferences", &MainWindow::onSavePrefs);
  QMenu* help = add_menu("MenuHelp", "&Help");
  add_item(help, "MenuAbout", "&About Tessarine 2", &MainWindow::onAbout);
}

// Serves both the start and Reset, and overwrites whatever the user typed or ticked since. It can
// change the folder, so its callers follow it with UpdateUndo.
void MainWindow::ShowSessionDefaults() {
  SessionOptions options = ShowSessionOptions(tool_.prefs);
  FldrData_->SetPath(options.FldrData);
  RepDta_->setText(QString::fromLocal8Bit(options.RepDta));
  RpWDta_->setText(QString::fromLocal8Bit(options.RpWDta));
  DSSChk_->setChecked(options.DSSChk);
  IdxChk_->setChecked(options.IdxChk);
  ValChk_->setChecked(options.ValChk);
  HTMLTags_->setChecked(options.HTMLTags);
  ALTText_->setChecked(options.ALTText);
  NewLines_->setChecked(options.NewLines);
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A window can be shown more than once, for example after being hidden; centring and the startup
  // report belong to the first time only, so a place the user chose is kept.
  if (shown_before_) return;
  shown_before_ = true;
  if (const QScreen* screen = this->screen()) {
    // The frame's geometry is used, not the client's, so that the title bar and borders count in
    // the centring.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  if (!startup_problems_.empty() || !startup_summaries_.empty()) {
    // A timer of zero lets this event finish first, so that the report opens over a window that is
    // already shown.
    QTimer::singleShot(0, this, &MainWindow::ShowStartupProblems);
  }
}

// Swapping the stored lists into locals empties the members, so the startup report cannot appear
// twice.
void MainWindow::ShowStartupProblems() {
  std::vector<Problem> problems;
  problems.swap(startup_problems_);
  std::vector<std::string> summaries;
  summaries.swap(startup_summaries_);
  ShowStatus(summaries, problems.size());
  ShowOutcome(this, summaries, problems, ResolveSiteRoot(FolderPath()).root);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (busy_) {
    // The command finishes first; then the window closes as asked.
    close_pending_ = true;
    event->ignore();
    return;
  }
  // Being parentless, these would otherwise stay open after the main window has gone.
  delete pref_main_;
  delete pref_indx_;
  delete pref_vald_;
  delete statistics_;
  delete about_;
  delete links_;
  delete preview_;
  event->accept();
}

// Runs a command on this thread and returns when it is over, so callers may capture their locals
// by reference. While another command is running it does nothing. A standard exception becomes a
// reported problem, and EndCommand still runs to enable the window and restore the cursor.
void MainWindow::RunCommand(const std::function<void()>& command) {
  if (!BeginCommand()) return;
  try {
    command();
  } catch (const std::exception& e) {
    host_.ReportProblem(kIdleTitle, e.what());
    host_.SetTitle(kIdleTitle);
  }
  EndCommand();
}

// Every true result must be followed by exactly one EndCommand, at once or when a thread's
// finished signal arrives. On false nothing was changed and EndCommand must not be called.
bool MainWindow::BeginCommand() {
  if (busy_) return false;
  busy_ = true;
  // The exchange hands over the prepared deletion answer and clears it, so an answer given for one
  // previewed command cannot reach a later one.
  host_.Begin(std::exchange(next_deletion_answer_, std::nullopt));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  setEnabled(false);
  return true;
}

// The steps depend on their order. Held-back input is handled while the window is disabled and
// busy_ is set, so a close request among it only sets close_pending_. The pending close comes
// last, after busy_ is cleared, because closeEvent would otherwise refuse it again. Callers that
// open a window afterwards must test close_pending_ first.
void MainWindow::EndCommand() {
  host_.Flush();
  // Clicks and keys that came while the command ran were held back; they reach the window
  // now, while it is still disabled, so that none of them starts anything afterwards.
  QCoreApplication::processEvents();
  setEnabled(true);
  QApplication::restoreOverrideCursor();
  busy_ = false;
  ShowStatus(host_.Summaries(), host_.Problems().size());
  ShowOutcome(this, host_.Summaries(), host_.Problems(), ResolveSiteRoot(FolderPath()).root);
  UpdateUndo();
  if (close_pending_) close();
}

// Joins the summaries and a problem count into one line: summaries "A" and "B" with one problem
// give "A; B; 1 problem". The tooltip shows the same parts one per line, for when the status bar
// is too narrow.
void MainWindow::ShowStatus(const std::vector<std::string>& summaries, std::size_t problems) {
  QStringList parts;
  for (const std::string& line : summaries) parts << QString::fromLocal8Bit(line);
  parts << (problems == 0   ? QStringLiteral("no problems")
            : problems == 1 ? QStringLiteral("1 problem")
                            : QStringLiteral("%1 problems").arg(static_cast<qulonglong>(problems)));
  status_->setText(parts.join(QStringLiteral("; ")));
  status_->setToolTip(parts.join(QLatin1Char('\n')));
}

// Depends on both the folder and the journals, so it is called again wherever either may have
// changed.
void MainWindow::UpdateUndo() { undo_->setEnabled(CanUndo(FolderPath())); }

void MainWindow::onUndo() {
  std::string label = FolderPath();
  if (label.empty()) return;
  RunCommand([&] { UndoCommand(host_, label); });
}

void MainWindow::onSelectFolder() {
  std::optional<std::string> chosen = ChooseHtmlFile(
      this, QStringLiteral("GetDir"), QStringLiteral("Select a HTML File in your web folder"));
  // Without a choice the old folder stays.
  if (chosen) FldrData_->SetPath(*chosen);
  UpdateUndo();
}

void MainWindow::onCopyDown() { RpWDta_->setText(RepDta_->text()); }

void MainWindow::onCopyUp() { RepDta_->setText(RpWDta_->text()); }

void MainWindow::onReset() {
  ShowSessionDefaults();
  UpdateUndo();
}

// Changes the session defaults in memory only; onSavePrefs writes them to the file. The find and
// replacement texts are not taken over.
void MainWindow::onSet() {
  Prefs& prefs = tool_.prefs;
  prefs.FldrData = FolderPath();
  prefs.ALTText = Tick(ALTText_);
  prefs.IdxChk = Tick(IdxChk_);
  prefs.NewLines = Tick(NewLines_);
  prefs.HTMLTags = Tick(HTMLTags_);
  prefs.DSSChk = Tick(DSSChk_);
  prefs.ValChk = Tick(ValChk_);
}

// Processing and previewing both build their request here, so a preview sees the same settings as
// the command it stands for. A new job box must be read here and also counted in SelectsAJob.
ProcessRequest MainWindow::RequestFromControls() const {
  ProcessRequest request;
  request.FldrData = FolderPath();
  request.RepDta = Bytes(RepDta_->text());
  request.RpWDta = Bytes(RpWDta_->text());
  request.HTMLTags = HTMLTags_->isChecked();
  request.ALTText = ALTText_->isChecked();
  request.NewLines = NewLines_->isChecked();
  request.DSSChk = DSSChk_->isChecked();
  request.ValChk = ValChk_->isChecked();
  request.IdxChk = IdxChk_->isChecked();
  return request;
}

void MainWindow::onProcess() {
  ProcessRequest request = RequestFromControls();
  if (request.FldrData.empty()) return;
  RunCommand([&] { Process(tool_, host_, request); });
}

// Works for the three case buttons and for a previewed rename alike. The folder is copied first,
// because the old path is still needed after the job to see what became of it.
void MainWindow::RunFilenameJob(Operation operation) {
  std::string folder = FolderPath();
  if (folder.empty()) return;
  RunCommand([&] { RunAllFilesJob(tool_, host_, folder, operation, true); });
  // The label follows its page to the new name, or the next command would find no site.
  std::string renamed = JoinPath(ParentFolder(folder), RenamedName(operation, LeafName(folder)));
  // The disk decides, not the job's outcome: the label moves only when the old name is gone and
  // the new one is a file. If the job failed or was refused, the old file still exists and the
  // label stays.
  if (renamed != folder && KindOf(folder) == PathKind::kMissing &&
      KindOf(renamed) == PathKind::kFile) {
    FldrData_->SetPath(renamed);
  }
}

void MainWindow::onUpper() { RunFilenameJob(Operation::kUpperName); }
void MainWindow::onLower() { RunFilenameJob(Operation::kLowerName); }
void MainWindow::onProper() { RunFilenameJob(Operation::kProperName); }

// The totals are cleared first, or a second run would add to the first. With no folder set the job
// is skipped and the window shows the cleared totals.
void MainWindow::onStatistics() {
  tool_.stats = StatTotals{};
  std::string folder = FolderPath();
  if (!folder.empty()) {
    RunCommand([&] { RunAllFilesJob(tool_, host_, folder, Operation::kFileStats, true); });
    // EndCommand has already closed this window on request, so no new one may open.
    if (close_pending_) return;
  }
  delete statistics_;
  statistics_ = new StatisticsWindow(tool_.stats);
  connect(statistics_, &QDialog::finished, this, &MainWindow::onOtherWindowDone);
  OpenBeside(statistics_, 500, 500);
}

// Returns while the check is still running; onLinkCheckDone does the second half and calls
// EndCommand. Until then busy_ stays set and the window disabled, which leaves tool_ to the
// thread.
void MainWindow::onCheckLinks() {
  std::string folder = FolderPath();
  // The empty folder is tested first: the other way round, BeginCommand could succeed with no
  // EndCommand to follow.
  if (folder.empty() || !BeginCommand()) return;
  link_check_ = std::make_unique<LinkCheckRun>(tool_, folder, LinkCheckOptions{});
  // Queued: the signals come from the check's thread and are handled here, between events.
  connect(link_check_.get(), &LinkCheckRun::progress, this,
          [this](const QString& caption) { setWindowTitle(caption); }, Qt::QueuedConnection);
  connect(link_check_.get(), &LinkCheckRun::finished, this, &MainWindow::onLinkCheckDone,
          Qt::QueuedConnection);
  // Started only after both connections are made, or a quick check could finish unheard and leave
  // the window disabled.
  link_check_->Start();
}

void MainWindow::onLinkCheckDone() {
  // Moving the run into a local empties the member and destroys the run when this handler returns,
  // by whichever path.
  std::unique_ptr<LinkCheckRun> run = std::move(link_check_);
  if (!run) return;
  // The thread writes its result and problems before it ends, so they may be read only after this
  // join.
  run->Wait();
  // Passed to host_ before EndCommand, which shows whatever host_ holds at that moment.
  for (const Problem& problem : run->Problems()) host_.AddProblem(problem);
  EndCommand();
  // No result means the folder named no site, which differs from an empty list: that one opens the
  // window and says there are no broken links.
  if (close_pending_ || !run->Result()) return;
  delete links_;
  links_ = new LinksWindow(*run->Result());
  connect(links_, &QDialog::finished, this, &MainWindow::onOtherWindowDone);
  OpenBeside(links_, 500, 500);
}

// An empty runner takes the menu item away again, and onPreview checks for one as well.
void MainWindow::SetPreviewRunner(PreviewRunner runner) {
  preview_runner_ = std::move(runner);
  preview_action_->setVisible(static_cast<bool>(preview_runner_));
}

void MainWindow::onPreview() {
  if (busy_ || !preview_runner_) return;
  PreviewedCommand command;
  command.request = RequestFromControls();
  if (command.request.FldrData.empty()) return;
  // The questions come before the preview starts: its thread cannot ask them.
  if (!SelectsAJob(command.request)) {
    command.rename = AskFilenameCase(this);
    if (!command.rename) return;
  } else if (!command.request.RepDta.empty() && command.request.RpWDta.empty()) {
    command.delete_matches = AskDeletion(this);
  }
  if (!BeginCommand()) return;
  // The command moves into the run, which hands it back through Command() when the preview is
  // done.
  preview_run_ = std::make_unique<PreviewRun>(tool_, preview_runner_, std::move(command));
  // Queued: the signals come from the preview's thread and are handled here, between events.
  connect(preview_run_.get(), &PreviewRun::progress, this,
          [this](const QString& caption) { setWindowTitle(caption); }, Qt::QueuedConnection);
  connect(preview_run_.get(), &PreviewRun::finished, this, &MainWindow::onPreviewDone,
          Qt::QueuedConnection);
  preview_run_->Start();
}

// Mirrors onLinkCheckDone: take the run, wait for its thread, pass its reports to host_, then end
// the command. The totals and the command are read from the run before its entries are moved into
// the preview window.
void MainWindow::onPreviewDone() {
  std::unique_ptr<PreviewRun> run = std::move(preview_run_);
  if (!run) return;
  run->Wait();
  for (const Problem& problem : run->Problems()) host_.AddProblem(problem);
  for (const std::string& line : run->Summaries()) host_.ReportSummary(line);
  EndCommand();
  if (close_pending_) return;
  PreviewTotals summary;
  summary.matches = run->Matches();
  summary.problems = run->Problems().size();
  summary.renames = run->Command().rename.has_value();
  // Kept so that processing from the preview window repeats what was previewed, with the deletion
  // answer already given, instead of reading the controls again.
  previewed_ = run->Command();
  delete preview_;
  preview_ = new PreviewWindow(std::move(run->Entries()), summary);
  connect(preview_, &QDialog::finished, this, &MainWindow::onOtherWindowDone);
  // Queued: the command runs once the preview window has closed and this one is enabled.
  connect(preview_, &PreviewWindow::processRequested, this, &MainWindow::onPreviewProcess,
          Qt::QueuedConnection);
  OpenBeside(preview_, 500, 500);
}

void MainWindow::onPreviewProcess() {
  if (!previewed_) return;
  // Taken out and cleared before it runs, so one preview can start its command only once.
  PreviewedCommand command = std::move(*previewed_);
  previewed_.reset();
  if (command.rename) {
    RunFilenameJob(*command.rename);
    return;
  }
  // Must be set just before RunCommand, whose BeginCommand consumes it.
  next_deletion_answer_ = command.delete_matches;
  RunCommand([&] { Process(tool_, host_, command.request); });
}

void MainWindow::onQuit() { close(); }

// An open dialog is brought forward again instead of being replaced, so values typed in it are not
// lost. After it closes, the next choice builds a new one from the current preferences.
void MainWindow::onMainPrefs() {
  if (!pref_main_) {
    pref_main_ = new PrefMainDialog(tool_.prefs);
    connect(pref_main_, &QDialog::finished, this, &MainWindow::onOtherWindowDone);
    // Pressing Set gives the main window back just as closing does, even if the dialog stays open.
    connect(pref_main_, &PrefDialog::setPressed, this, &MainWindow::onOtherWindowDone);
  }
  OpenBeside(pref_main_, 1300, 400);
}

void MainWindow::onIndxPrefs() {
  if (!pref_indx_) {
    pref_indx_ = new PrefIndxDialog(tool_.prefs);
    connect(pref_indx_, &QDialog::finished, this, &MainWindow::onOtherWindowDone);
    connect(pref_indx_, &PrefDialog::setPressed, this, &MainWindow::onOtherWindowDone);
  }
  OpenBeside(pref_indx_, 1300, 450);
}

void MainWindow::onValdPrefs() {
  if (!pref_vald_) {
    pref_vald_ = new PrefValdDialog(tool_.prefs);
    connect(pref_vald_, &QDialog::finished, this, &MainWindow::onOtherWindowDone);
    connect(pref_vald_, &PrefDialog::setPressed, this, &MainWindow::onOtherWindowDone);
  }
  OpenBeside(pref_vald_, 1300, 500);
}

// Writes the session preferences, not the controls: ticks changed since the last Set are not
// saved. Success is silent, and an error is shown with the file's path.
void MainWindow::onSavePrefs() {
  std::string error = SavePreferences(tool_.prefs, tool_.AppPath);
  if (!error.empty()) ShowProblems(this, {{ChoicesPath(tool_.AppPath), error}});
}

void MainWindow::onAbout() {
  delete about_;
  about_ = new AboutWindow();
  connect(about_, &QDialog::finished, this, &MainWindow::onOtherWindowDone);
  OpenBeside(about_, 1500, 400);
}

// The caller must first connect the window's finished signal to onOtherWindowDone, since nothing
// else enables this window again. Closing also deletes the window.
void MainWindow::OpenBeside(QWidget* window, int left_twips, int top_twips) {
  window->setAttribute(Qt::WA_DeleteOnClose);
  // The other windows have no parent widget, so that disabling this window leaves them
  // usable; the desktop still keeps them above it.
  window->winId();
  if (QWindow* handle = window->windowHandle()) handle->setTransientParent(windowHandle());
  PlaceBeside(window, this, left_twips, top_twips);
  window->show();
  window->raise();
  window->activateWindow();
  setEnabled(false);
}

void MainWindow::onOtherWindowDone() {
  // Enabled first, because a disabled window cannot take the focus it is given next.
  setEnabled(true);
  activateWindow();
  raise();
}

}  // namespace ts2
