#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "app/widgets.h"

class QTreeWidget;

namespace ts2 {

// The problems of one command, one row each in the order they were reported, all of them:
// the page's path from the site folder, the job that met it, and what went wrong. Rows can be
// selected and copied (Ctrl+C copies them as tab-separated lines), and "Save as Text..." writes
// them all to a file. The command's summary lines stand above the list.
class ProblemsWindow : public QDialog {
  Q_OBJECT

 public:
  ProblemsWindow(const std::vector<std::string>& summaries, const std::vector<Problem>& problems,
                 const std::string& site_root, QWidget* parent = nullptr);

  // Every row as a tab-separated line, as Save as Text writes them.
  QString AllText() const;
  // The selected rows as Ctrl+C copies them.
  QString SelectedText() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private slots:
  void onSaveAsText();

 private:
  QTreeWidget* list_ = nullptr;
};

// Where Save as Text asks for its file; tests answer through here, as through the file
// chooser of the main window. Returns an empty text on Cancel.
using SaveFileChooser = QString (*)(QWidget* parent);
void SetSaveFileChooserForTest(SaveFileChooser chooser);

// After a command: the problems window, with the summary lines above the list, when there
// are problems; nothing otherwise (the summary lines go to the main window's status bar).
// Paths in site_root are shown from there.
void ShowOutcome(QWidget* parent, const std::vector<std::string>& summaries,
                 const std::vector<Problem>& problems, const std::string& site_root);

// Returns path from the site folder when it lies in it, else path itself.
std::string PathInSite(const std::string& path, const std::string& site_root);

}  // namespace ts2
