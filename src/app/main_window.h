#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/about_window.h"
#include "app/link_check_run.h"
#include "app/links_window.h"
#include "app/pref_dialogs.h"
#include "app/preview_run.h"
#include "app/preview_window.h"
#include "app/statistics_window.h"
#include "app/widgets.h"
#include "app/window_host.h"
#include "walk/operation.h"
#include "walk/tool.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;

namespace ts2 {

// The start-up window "Tessarine": the site folder, the find and replace texts, the six job
// boxes, Reset, Set and Process, the filename buttons and the three menus. It owns the Tool
// for the whole run and opens every other window.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Loads the choices file from app_path (the folder that was current at start) and shows
  // the saved defaults.
  explicit MainWindow(const std::string& app_path, QWidget* parent = nullptr);
  ~MainWindow() override;

  Tool& tool() { return tool_; }
  WindowHost& host() { return host_; }
  // The bytes of the FldrData label: the chosen page's full path.
  const std::string& FolderPath() const;
  // True while a command runs.
  bool Busy() const { return busy_; }

  // The open windows, or null.
  PrefMainDialog* prefMain() const { return pref_main_; }
  PrefIndxDialog* prefIndx() const { return pref_indx_; }
  PrefValdDialog* prefVald() const { return pref_vald_; }
  StatisticsWindow* statistics() const { return statistics_; }
  LinksWindow* links() const { return links_; }
  PreviewWindow* preview() const { return preview_; }

  // The preview that Preview Changes runs; the File menu offers Preview Changes only with one.
  void SetPreviewRunner(PreviewRunner runner);
  AboutWindow* about() const { return about_; }

 public slots:
  void onSelectFolder();
  void onCopyDown();
  void onCopyUp();
  void onReset();
  void onSet();
  void onProcess();
  void onUpper();
  void onLower();
  void onProper();
  void onStatistics();
  void onCheckLinks();
  void onPreview();
  void onUndo();
  void onQuit();
  void onMainPrefs();
  void onIndxPrefs();
  void onValdPrefs();
  void onSavePrefs();
  void onAbout();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls(QWidget* client);
  void BuildMenus();
  void ShowSessionDefaults();
  // Runs one command with the hourglass, the window disabled and the title for progress;
  // afterwards lists what went wrong, if anything did.
  void RunCommand(const std::function<void()>& command);
  // The two halves of RunCommand, for a command that runs on a thread of its own: Begin
  // returns false, starting nothing, while another command runs.
  bool BeginCommand();
  void EndCommand();
  void onLinkCheckDone();
  void onPreviewDone();
  // Runs the command that the preview window showed, as it was previewed.
  void onPreviewProcess();
  // The request that the controls make, as Process reads them.
  ProcessRequest RequestFromControls() const;
  void RunFilenameJob(Operation operation);
  // Shows another window beside this one, without modality, and disables this one until
  // the other closes (or, for a preference dialog, until its Set).
  void OpenBeside(QWidget* window, int left_twips, int top_twips);
  void onOtherWindowDone();
  void ShowStartupProblems();
  // Puts the summary lines and the number of problems of the last command in the status bar.
  void ShowStatus(const std::vector<std::string>& summaries, std::size_t problems);
  // Enables Undo Last Command when a command over the chosen site can be undone.
  void UpdateUndo();

  Tool tool_;
  WindowHost host_;
  bool busy_ = false;
  bool close_pending_ = false;
  bool shown_before_ = false;
  QLabel* status_ = nullptr;
  std::vector<Problem> startup_problems_;
  std::vector<std::string> startup_summaries_;

  PathLabel* FldrData_ = nullptr;
  QLineEdit* RepDta_ = nullptr;
  QLineEdit* RpWDta_ = nullptr;
  QCheckBox* HTMLTags_ = nullptr;
  QCheckBox* ALTText_ = nullptr;
  QCheckBox* NewLines_ = nullptr;
  QCheckBox* DSSChk_ = nullptr;
  QCheckBox* ValChk_ = nullptr;
  QCheckBox* IdxChk_ = nullptr;

  QPointer<PrefMainDialog> pref_main_;
  QPointer<PrefIndxDialog> pref_indx_;
  QPointer<PrefValdDialog> pref_vald_;
  QPointer<StatisticsWindow> statistics_;
  QPointer<AboutWindow> about_;
  QPointer<LinksWindow> links_;
  std::unique_ptr<LinkCheckRun> link_check_;  // while a check runs
  QPointer<PreviewWindow> preview_;
  PreviewRunner preview_runner_;
  std::unique_ptr<PreviewRun> preview_run_;  // while a preview runs
  std::optional<PreviewedCommand> previewed_;  // what the preview window shows
  std::optional<bool> next_deletion_answer_;  // for the next command only
  QAction* preview_action_ = nullptr;
  QAction* undo_ = nullptr;
};

}  // namespace ts2
