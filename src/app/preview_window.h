#pragma once

#include <QDialog>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/preview_entries.h"

class QLabel;
class QPlainTextEdit;
class QTreeWidget;

namespace ts2 {

class DiffHighlighter;

// The figures of a preview's summary line.
struct PreviewTotals {
  std::int64_t matches = 0;   // of find and replace
  std::size_t problems = 0;
  bool renames = false;       // a filename case: files are renamed, nothing is matched
};

// Returns the summary line: "N pages would change, M matches; K problems", or for renames
// "N files would be renamed; K problems", each noun in the singular for one.
std::string PreviewSummaryLine(std::size_t entries, const PreviewTotals& summary);

// The window "Preview": what a command would change, before it runs. The changed pages are
// listed on the left in the order the command reaches them, each with its number of changes;
// the selected page's `diff -u` text is on the right, added lines green, removed lines red,
// in a view that can be selected and copied but not edited; a long list and a long text scroll. The summary line and the buttons
// Process and Close stand below. The window can be made larger.
class PreviewWindow : public QDialog {
  Q_OBJECT

 public:
  // A page's text beyond this many bytes is left out of the view, with a line that says so:
  // the view would need many times a huge page's size.
  static constexpr std::uint64_t kShownBytes = 4 << 20;

  PreviewWindow(PreviewEntries entries, const PreviewTotals& summary,
                std::uint64_t shown_bytes = kShownBytes);
  ~PreviewWindow() override;

  // The summary line as shown.
  QString SummaryText() const;
  // The text the diff view shows for the selected entry.
  QString DiffText() const;
  // The row of the list that is selected, or -1.
  int SelectedRow() const;
  // Selects row of the list, which shows its entry.
  void SelectRow(int row);

 signals:
  // Process was pressed: the command just previewed is to be run. The window closes.
  void processRequested();

 private slots:
  void onSelectionChanged();
  void onProcess();

 private:
  void BuildPageList();
  void BuildDiffView();

  PreviewEntries entries_;
  std::uint64_t shown_bytes_;
  QTreeWidget* list_ = nullptr;
  QPlainTextEdit* diff_ = nullptr;
  DiffHighlighter* highlighter_ = nullptr;
  QLabel* summary_ = nullptr;
};

// Returns the text a diff view shows for an entry's bytes: one line per line of the diff, the
// final LF dropped, a CR and other control bytes in caret notation ("^M"), so that every line
// stays one line of the view and a change of line breaks stays visible.
QString DiffViewText(const std::string& diff);

}  // namespace ts2
