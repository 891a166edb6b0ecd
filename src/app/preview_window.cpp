/*
 * Shows the changed pages of a preview beside the coloured diff of the selected one, and lets the
 * user carry out the command or close. Selecting a row drives everything: onSelectionChanged reads
 * that entry's text up to a byte limit, classifies its lines, gives the kinds to the highlighter
 * and then sets the view's text. Colouring goes by line number, so the view must hold one text
 * block for each classified line. List rows and entries share the same index.
 */
#include "app/preview_window.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>
#include <utility>

#include "app/pictures.h"
#include "app/widgets.h"

namespace ts2 {

// Colours each line of the shown entry by its kind, which the entry's text gives line for line.
class DiffHighlighter : public QSyntaxHighlighter {
 public:
  explicit DiffHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    // Returns the format's slot in the array, so that a caller can add weight or italics to it.
    // kContext is given no format here and stays empty, which highlightBlock takes as nothing to
    // do.
    auto format = [this](DiffLineKind kind, const char* text, const char* back) {
      QTextCharFormat& f = formats_[static_cast<std::size_t>(kind)];
      if (text != nullptr) f.setForeground(QColor(QString::fromUtf8(text)));
      if (back != nullptr) f.setBackground(QColor(QString::fromUtf8(back)));
      return &f;
    };
    format(DiffLineKind::kHeader, nullptr, nullptr)->setFontWeight(QFont::Bold);
    format(DiffLineKind::kHunk, "#0a3d91", "#e4eefb");
    format(DiffLineKind::kAdded, "#0b5e1f", "#d9f5df");
    format(DiffLineKind::kRemoved, "#8f0d1c", "#fde2e1");
    format(DiffLineKind::kNoNewline, "#6a6a6a", nullptr)->setFontItalic(true);
  }

  // Recolours nothing by itself: the kinds are read when blocks are next highlighted, so call this
  // before setPlainText.
  void SetKinds(std::vector<DiffLineKind> kinds) { kinds_ = std::move(kinds); }

 protected:
  void highlightBlock(const QString& text) override {
    const auto line = static_cast<std::size_t>(currentBlock().blockNumber());
    // A block without a kind is left plain, such as the single empty block of a cleared view that
    // has had no entry yet.
    if (line >= kinds_.size()) return;
    const QTextCharFormat& f = formats_[static_cast<std::size_t>(kinds_[line])];
    if (f.properties().isEmpty()) return;
    setFormat(0, static_cast<int>(text.size()), f);
  }

 private:
  std::vector<DiffLineKind> kinds_;
  // Indexed by the value of DiffLineKind, which has six; a new kind needs another slot.
  std::array<QTextCharFormat, 6> formats_;
};

namespace {

QString Local(const std::string& bytes) { return QString::fromLocal8Bit(bytes); }

std::string Count(std::size_t value, const char* one, const char* many) {
  return std::to_string(value) + " " + (value == 1 ? one : many);
}

}  // namespace

// One entry with 3 matches and no problems gives "1 page would change, 3 matches; 0 problems". A
// rename leaves the matches out.
std::string PreviewSummaryLine(std::size_t entries, const PreviewTotals& summary) {
  const std::string problems = Count(summary.problems, "problem", "problems");
  if (summary.renames) {
    return Count(entries, "file would be renamed", "files would be renamed") + "; " + problems;
  }
  // A negative count would turn into a huge number in the unsigned cast, so it becomes 0.
  const auto matches = static_cast<std::size_t>(std::max<std::int64_t>(summary.matches, 0));
  return Count(entries, "page would change", "pages would change") + ", " +
         Count(matches, "match", "matches") + "; " + problems;
}

QString DiffViewText(const std::string& diff) {
  std::string_view bytes = diff;
  // The LF that ends the last line would open one more, empty block in the view: "a\nb\n" has two
  // kinds and must give two blocks.
  if (!bytes.empty() && bytes.back() == '\n') bytes.remove_suffix(1);
  // Decoded as a whole before the loop, so the tests below see characters and not single bytes of
  // a multibyte one.
  const QString decoded = QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QString text;
  text.reserve(decoded.size());
  for (const QChar c : decoded) {
    const char16_t code = c.unicode();
    if (code == u'\n' || code == u'\t') {
      text += c;
    } else if (code < 0x20 || code == 0x7f) {
      // Caret notation, as cat -v shows them: a CR is "^M". Every font has these letters,
      // where the control pictures are missing from most.
      text += QLatin1Char('^');
      // Flipping this bit gives the letter: CR 0x0d becomes 0x4d, "M", and DEL 0x7f becomes 0x3f,
      // "?".
      text += QChar(static_cast<char16_t>(code ^ 0x40));
    } else if (code == 0x2028 || code == 0x2029 || code == 0xfdd0 || code == 0xfdd1) {
      // The text view would start a new line at these; the kinds are one per line of the diff.
      text += QChar(QChar::ReplacementCharacter);
    } else {
      text += c;
    }
  }
  return text;
}

PreviewWindow::PreviewWindow(PreviewEntries entries, const PreviewTotals& summary,
                             std::uint64_t shown_bytes)
    : QDialog(nullptr), entries_(std::move(entries)), shown_bytes_(shown_bytes) {
  setObjectName(QStringLiteral("Preview"));
  setWindowTitle(QStringLiteral("Tessarine 2: Preview Changes"));
  // CustomizeWindowHint turns the default decorations off, so each one wanted is named; minimize
  // is not among them.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowIcon(ProgramIcon());
  UseLayoutFont(this);

  BuildPageList();
  BuildDiffView();

  auto* split = new QSplitter(Qt::Horizontal, this);
  split->setObjectName(QStringLiteral("PreviewSplit"));
  split->setChildrenCollapsible(false);
  split->addWidget(list_);
  split->addWidget(diff_);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 2);
  split->setSizes({Px(4200), Px(7200)});

  // The count comes from the member entries_, because the parameter was moved from in the
  // initializer list.
  summary_ = new QLabel(Local(PreviewSummaryLine(entries_.size(), summary)), this);
  summary_->setObjectName(QStringLiteral("PreviewTotals"));
  summary_->setTextFormat(Qt::PlainText);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* process = new QPushButton(QStringLiteral("&Process"), this);
  process->setObjectName(QStringLiteral("Process"));
  process->setToolTip(QStringLiteral("Click to carry out the command as previewed"));
  // Push buttons in a QDialog are auto-default, and such a button becomes the default while it has
  // the focus; turned off, this one does not take Enter from Close that way.
  process->setAutoDefault(false);
  connect(process, &QPushButton::clicked, this, &PreviewWindow::onProcess);
  auto* close = new QPushButton(QStringLiteral("&Close"), this);
  close->setObjectName(QStringLiteral("Close"));
  // Enter closes: writing the site takes a deliberate click.
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(summary_, 1);
  bottom->addWidget(process);
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Px(120), Px(120), Px(120), Px(120));
  layout->addWidget(split, 1);
  layout->addLayout(bottom);

  // Connected before SelectRow, so that selecting the first row also fills the diff view. An empty
  // preview selects nothing, and the view shows its placeholder.
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &PreviewWindow::onSelectionChanged);
  if (!entries_.empty()) SelectRow(0);
  list_->setFocus();
  resize(Px(12000), Px(6600));
}

void PreviewWindow::BuildPageList() {
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("PreviewPages"));
  // The count comes first, so that it stays in sight beside a long path.
  list_->setHeaderLabels({QStringLiteral("Changes"), QStringLiteral("Page")});
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setWordWrap(false);
  // A long path scrolls rather than losing its middle: two pages may differ only there.
  list_->setTextElideMode(Qt::ElideNone);
  list_->headerItem()->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
  list_->header()->setStretchLastSection(false);
  list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const PreviewPage& entry = entries_[i];
    // Items are added in entry order and must stay so: onSelectionChanged uses the row as the
    // index into entries_, and sorting the list would show another page's diff.
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, QString::number(entry.changes));
    item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(1, Local(entry.path));
    item->setToolTip(1, item->text(1));
  }
}

void PreviewWindow::BuildDiffView() {
  diff_ = new QPlainTextEdit(this);
  diff_->setObjectName(QStringLiteral("PreviewDiff"));
  diff_->setReadOnly(true);
  diff_->setLineWrapMode(QPlainTextEdit::NoWrap);
  diff_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  diff_->setPlaceholderText(QStringLiteral("Nothing would change."));
  // Columns of a diff line up only in the fixed font; the size is the window's own.
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPointSizeF(font().pointSizeF());
  diff_->setFont(fixed);
  // The document is the highlighter's parent and deletes it.
  highlighter_ = new DiffHighlighter(diff_->document());
}

PreviewWindow::~PreviewWindow() = default;

QString PreviewWindow::SummaryText() const { return summary_->text(); }

// The text as shown, with caret notation and any note about left out bytes, not the raw diff.
QString PreviewWindow::DiffText() const { return diff_->toPlainText(); }

int PreviewWindow::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  return selected.isEmpty() ? -1 : list_->indexOfTopLevelItem(selected.front());
}

// A row out of range gives no item and leaves the selection alone.
void PreviewWindow::SelectRow(int row) {
  if (QTreeWidgetItem* item = list_->topLevelItem(row)) list_->setCurrentItem(item);
}

void PreviewWindow::onSelectionChanged() {
  const int row = SelectedRow();
  if (row < 0) {
    diff_->clear();
    return;
  }
  const auto i = static_cast<std::size_t>(row);
  // The error belongs to the text store as a whole and not to one entry, so the message takes the
  // place of the diff for every row.
  if (!entries_.Error().empty()) {
    highlighter_->SetKinds({DiffLineKind::kNoNewline});
    diff_->setPlainText(Local(entries_.Error()));
    return;
  }
  const std::uint64_t size = entries_.DiffSize(i);
  std::string text = entries_.Diff(i, shown_bytes_);
  std::vector<DiffLineKind> kinds;
  // Also true when reading the kept text fails or comes up short; with nothing read, the note
  // alone is shown.
  if (size > text.size()) {
    // Cut after a whole line, and say what is left out, in the grey of the notes.
    const std::size_t lf = text.rfind('\n');
    // With 1000 bytes, a limit of 300 and the last LF at index 279, 280 bytes stay and the note
    // says 720. If the first line alone exceeds the limit, no line stays.
    text.resize(lf == std::string::npos ? 0 : lf + 1);
    kinds = ClassifyDiffLines(text);
    // The note's kind is added by hand, after classifying: the reader would call a line that
    // starts with "." a header.
    kinds.push_back(DiffLineKind::kNoNewline);
    text += "... " + std::to_string(size - text.size()) +
            " more bytes of this page's changes are not shown\n";
  } else {
    kinds = ClassifyDiffLines(text);
  }
  // Kinds go in first, since setting the text brings on the highlighting. DiffViewText keeps the
  // line count, so kinds made from the raw text still fit.
  highlighter_->SetKinds(std::move(kinds));
  diff_->setPlainText(DiffViewText(text));
}

void PreviewWindow::onProcess() {
  // Emitted before accept, so directly connected slots run while the dialog is still open.
  emit processRequested();
  accept();
}

}  // namespace ts2
