/*
 * Shows the problems of one command in a modal table and turns its rows into tab-separated text.
 * ShowOutcome builds the window on the stack and blocks in exec() until it is closed. The
 * constructor copies each problem into an item of the tree, so the text functions read the items
 * and need neither the vector nor the site folder again. Both go through RowText, which keeps
 * their line format the same. The file chooser is one pointer for the whole process, empty unless
 * a test sets it.
 */
#include "app/problems_window.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ts2 {
namespace {

SaveFileChooser g_save_chooser = nullptr;

QString AskSaveFile(QWidget* parent) {
  if (g_save_chooser != nullptr) return g_save_chooser(parent);
  return QFileDialog::getSaveFileName(parent, QStringLiteral("Save the problems as text"),
                                      QStringLiteral("problems.txt"),
                                      QStringLiteral("Text files (*.txt);;All files (*)"));
}

// For job names and messages, which are in the locale's encoding; paths go through
// QFile::decodeName instead.
QString Local(const std::string& bytes) { return QString::fromLocal8Bit(bytes); }

QString RowText(const QTreeWidgetItem* item) {
  return item->text(0) + QLatin1Char('\t') + item->text(1) + QLatin1Char('\t') + item->text(2);
}

}  // namespace

void ShowOutcome(QWidget* parent, const std::vector<std::string>& summaries,
                 const std::vector<Problem>& problems, const std::string& site_root) {
  if (problems.empty()) return;
  ProblemsWindow window(summaries, problems, site_root, parent);
  window.exec();
}

void SetSaveFileChooserForTest(SaveFileChooser chooser) { g_save_chooser = chooser; }

std::string PathInSite(const std::string& path, const std::string& site_root) {
  // The size test asks for at least one character after the slash, so the site folder itself comes
  // back whole. With the root "/srv/site", "/srv/site/a.htm" gives "a.htm", but "/srv/site2/a.htm"
  // is left alone: the byte after the root is '2', not '/'. The root is expected without a slash
  // at its end.
  if (site_root.empty() || path.size() <= site_root.size() + 1 ||
      path.compare(0, site_root.size(), site_root) != 0 || path[site_root.size()] != '/') {
    return path;
  }
  return path.substr(site_root.size() + 1);
}

ProblemsWindow::ProblemsWindow(const std::vector<std::string>& summaries,
                               const std::vector<Problem>& problems,
                               const std::string& site_root, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("Problems"));
  setWindowTitle(QStringLiteral("Tessarine 2: Problems"));
  auto* layout = new QVBoxLayout(this);

  QStringList heading;
  for (const std::string& line : summaries) heading << Local(line);
  heading << (problems.size() == 1 ? QStringLiteral("A problem was reported:")
                                   : QStringLiteral("%1 problems were reported:")
                                         .arg(static_cast<qulonglong>(problems.size())));
  auto* label = new QLabel(heading.join(QLatin1Char('\n')), this);
  label->setObjectName(QStringLiteral("ProblemsHeading"));
  // Left to guess, QLabel could take a line with tags in it for rich text and hide them.
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(label);

  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("ProblemList"));
  list_->setHeaderLabels({QStringLiteral("Page"), QStringLiteral("Job"), QStringLiteral("Problem")});
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setWordWrap(false);
  for (const Problem& problem : problems) {
    // An item made with the tree as its parent is appended and owned by it, so the rows keep the
    // order of problems.
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, QFile::decodeName(QByteArray::fromStdString(PathInSite(problem.path, site_root))));
    item->setText(1, Local(problem.job));
    item->setText(2, Local(problem.what));
    // The cell holds the shortened path; the tip is where the full one can still be read.
    item->setToolTip(0, QFile::decodeName(QByteArray::fromStdString(problem.path)));
    item->setToolTip(2, item->text(2));
  }
  // Needs the rows in place, since it measures their contents. The third column is left out
  // because the stretched last section gives it the remaining width.
  for (int column = 0; column < 2; ++column) list_->resizeColumnToContents(column);
  list_->header()->setStretchLastSection(true);
  layout->addWidget(list_, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* save = new QPushButton(QStringLiteral("&Save as Text..."), this);
  save->setObjectName(QStringLiteral("SaveAsText"));
  connect(save, &QPushButton::clicked, this, &ProblemsWindow::onSaveAsText);
  buttons->addWidget(save);
  auto* close = new QPushButton(QStringLiteral("&Close"), this);
  close->setObjectName(QStringLiteral("Close"));
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  resize(Px(10500), Px(4800));
}

// Gives the paths as the list shows them, from the site folder. Each row ends in a newline, the
// last one too.
QString ProblemsWindow::AllText() const {
  QString text;
  for (int i = 0; i < list_->topLevelItemCount(); ++i) text += RowText(list_->topLevelItem(i)) + '\n';
  return text;
}

QString ProblemsWindow::SelectedText() const {
  QString text;
  // In the order of the list, not of the clicks.
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list_->topLevelItem(i);
    if (item->isSelected()) text += RowText(item) + '\n';
  }
  return text;
}

void ProblemsWindow::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    QApplication::clipboard()->setText(SelectedText());
    return;
  }
  QDialog::keyPressEvent(event);
}

void ProblemsWindow::onSaveAsText() {
  QString path = AskSaveFile(this);
  if (path.isEmpty()) return;
  // Written whole or not at all: a file the user had there is not left cut.
  QSaveFile file(path);
  // The chain stops at the first failure, so commit(), which puts the new file in place of the
  // old, is reached only after the open and the write succeeded. Whichever step failed,
  // errorString() tells why.
  if (!file.open(QIODevice::WriteOnly) || file.write(AllText().toLocal8Bit()) < 0 ||
      !file.commit()) {
    QMessageBox::warning(this, QStringLiteral("Tessarine 2: Problems"),
                         QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
  }
}

}  // namespace ts2
