/*
 * Builds the small widgets of the windows from places in twips and corrects their widths for the
 * font in use. The Add functions create a child of parent, name it and place it; some then call
 * GrowToFit, which starts from the geometry just set, so placing must come first. Text boxes and
 * path labels keep the original bytes beside the decoded text, so that a name which does not
 * decode cleanly is not altered by being shown. The rest draws the custom widgets, runs the file
 * and problem dialogs and keeps a window on its screen.
 */
#include "app/widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyleOptionFrame>
#include <qdrawutil.h>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

namespace ts2 {
namespace {

constexpr int kTwipsPerPixel = 15;
constexpr qreal kLayoutPointSize = 8.0;
constexpr std::size_t kProblemsShown = 20;

}  // namespace

// Rounds to the nearest pixel: 495 twips give 33, and 100 give 7 (6.67). PlaceTwips rounds
// position and size each on its own.
int Px(int twips) {
  return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}

void PlaceTwips(QWidget* w, int left, int top, int width, int height) {
  w->setGeometry(Px(left), Px(top), Px(width), Px(height));
}

void PlaceTwips(QWidget* w, Place at) { PlaceTwips(w, at.left, at.top, at.width, at.height); }

QLabel* AddLabel(QWidget* parent, const char* name, const char* caption, Qt::Alignment align,
                 Place at, const char* tip) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(QString::fromUtf8(name));
  // An empty tip means none; a null one is not allowed, as its first byte is read.
  if (tip[0] != '\0') label->setToolTip(QString::fromUtf8(tip));
  label->setAlignment(align | Qt::AlignVCenter);
  PlaceTwips(label, at);
  // Right-aligned captions keep their right edge, so that a column of them stays flush; the others
  // grow to the right.
  GrowToFit(label, NeededWidth(label), align & Qt::AlignRight ? Keep::kRight : Keep::kLeft);
  return label;
}

QLineEdit* AddTextBox(QWidget* parent, const char* name, Place at, const char* tip) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromUtf8(name));
  if (tip[0] != '\0') edit->setToolTip(QString::fromUtf8(tip));
  PlaceTwips(edit, at);
  return edit;
}

QPushButton* AddButton(QWidget* parent, const char* name, const char* caption, Place at,
                       const char* tip) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QString::fromUtf8(name));
  if (tip[0] != '\0') button->setToolTip(QString::fromUtf8(tip));
  PlaceTwips(button, at);
  return button;
}

QCheckBox* AddCheckBox(QWidget* parent, const char* name, const char* caption, Place at) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
  box->setObjectName(QString::fromUtf8(name));
  PlaceTwips(box, at);
  GrowToFit(box, box->sizeHint().width(), Keep::kLeft);
  return box;
}

ClickPicture* AddPicture(QWidget* parent, const char* name, const QPixmap& pixmap,
                         bool stretched, Place at, const char* tip) {
  auto* picture = new ClickPicture(parent);
  picture->setObjectName(QString::fromUtf8(name));
  if (tip[0] != '\0') picture->setToolTip(QString::fromUtf8(tip));
  picture->setPixmap(pixmap);
  picture->setScaledContents(stretched);
  PlaceTwips(picture, at);
  return picture;
}

QComboBox* AddList(QWidget* parent, const char* name, const QStringList& items, Place at) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QString::fromUtf8(name));
  list->addItems(items);
  list->setEditable(false);
  PlaceTwips(list, at);
  QStyleOptionComboBox opt;
  opt.initFrom(list);
  opt.rect = QRect(QPoint(0, 0), list->size());
  // The style alone knows how much of the box the arrow and the frame take, so it is asked for the
  // rectangle left to the text.
  QRect field =
      list->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, list);
  int widest = 0;
  for (const QString& item : items) {
    widest = std::max(widest, list->fontMetrics().horizontalAdvance(item));
  }
  // The list's width less the field's is the part that is not text. With a widest item of 90, a
  // list of 100 and a field of 76, 90 + 24 + 4 = 118 pixels are needed, and the list grows from
  // 100 to 118.
  GrowToFit(list, widest + list->width() - field.width() + 4, Keep::kLeft);
  return list;
}

void SetTextBytes(QLineEdit* edit, const std::string& bytes) {
  QString text = QString::fromLocal8Bit(bytes);
  edit->setText(text);
  // The bytes and the text they decoded to are kept as a pair; TextBytes compares the second with
  // the box to learn whether the first still holds.
  edit->setProperty("ts2Bytes", QByteArray::fromStdString(bytes));
  edit->setProperty("ts2Shown", text);
}

std::string TextBytes(const QLineEdit* edit) {
  // Bytes that do not decode would come back changed if the text were encoded again, so an
  // unedited box returns the stored ones. An edit that is taken back counts as unedited. A box
  // that SetTextBytes has not filled has no valid ts2Bytes and is encoded from its text.
  if (edit->property("ts2Shown").toString() == edit->text() &&
      edit->property("ts2Bytes").isValid()) {
    return edit->property("ts2Bytes").toByteArray().toStdString();
  }
  return edit->text().toLocal8Bit().toStdString();
}

void UseLayoutFont(QWidget* window) {
  QFont font = QApplication::font();
  // Only makes the font smaller: 10 points become 8, 7 stay 7. Call this before adding labels,
  // since they are measured once, with the font they have at that moment.
  if (font.pointSizeF() > kLayoutPointSize) font.setPointSizeF(kLayoutPointSize);
  font.setStretch(QFont::SemiCondensed);
  window->setFont(font);
}

void GrowToFit(QWidget* w, int needed, Keep keep) {
  QRect r = w->geometry();
  if (r.width() >= needed) return;
  if (keep == Keep::kLeft) {
    r.setWidth(needed);
  } else {
    // QRect::right() is left + width - 1, hence the + 1. With left 100 and width 20 the right is
    // 119; for 30 needed pixels left becomes 90, and the right edge has not moved.
    r.setLeft(r.right() + 1 - needed);
  }
  w->setGeometry(r);
}

int NeededWidth(const QLabel* label) {
  int frame = 2 * label->frameWidth();
  int margin = 2 * label->margin();
  // QLabel's indent is negative while it is unset, which must not be taken off the width.
  int indent = label->indent() > 0 ? label->indent() : 0;
  return label->fontMetrics().horizontalAdvance(label->text()) + frame + margin + indent + 1;
}

ClickPicture::ClickPicture(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
}

void ClickPicture::mousePressEvent(QMouseEvent* event) {
  // Each press sets this anew, so pressing another button while the left one is held cancels the
  // click.
  pressed_ = event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

void ClickPicture::mouseReleaseEvent(QMouseEvent* event) {
  // As with a button, letting go outside the picture is no click. The answer is worked out before
  // pressed_ is cleared, and the signal goes out last, so a slot that opens a dialog finds the
  // press already finished.
  bool click = pressed_ && event->button() == Qt::LeftButton &&
               rect().contains(event->position().toPoint());
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  if (click) emit clicked();
}

LeftCaptionCheckBox::LeftCaptionCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent) {}

int LeftCaptionCheckBox::NeededWidth() const {
  QStyleOptionButton opt;
  initStyleOption(&opt);
  int box = style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, this);
  int spacing = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, this);
  // The 2 covers the pixel by which paintEvent insets the caption on the left, and one to spare.
  return fontMetrics().horizontalAdvance(text()) + spacing + box + 2;
}

QSize LeftCaptionCheckBox::sizeHint() const {
  return {NeededWidth(), QCheckBox::sizeHint().height()};
}

QSize LeftCaptionCheckBox::minimumSizeHint() const { return sizeHint(); }

void LeftCaptionCheckBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton opt;
  initStyleOption(&opt);
  int box_w = style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, this);
  int box_h = style()->pixelMetric(QStyle::PM_IndicatorHeight, &opt, this);
  int spacing = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, this);

  QStyleOptionButton box = opt;
  // The box stands against the right edge and the caption gets what is left of it. In a width of
  // 100 with a box of 13 and a spacing of 6, the box starts at 87 and the caption has 80 pixels
  // from 1 on. Both options are copies of opt, so they carry the same checked, enabled and hover
  // state.
  box.rect = QRect(width() - box_w, (height() - box_h) / 2, box_w, box_h);
  painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, box);

  QStyleOptionButton label = opt;
  label.rect = QRect(1, 0, width() - box_w - spacing - 1, height());
  painter.drawControl(QStyle::CE_CheckBoxLabel, label);

  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    QRect caption =
        fontMetrics().boundingRect(label.rect, Qt::AlignLeft | Qt::AlignVCenter, text());
    // The focus frame goes round the caption's text alone, a pixel wider on both sides, and is cut
    // at the widget's edge.
    focus.rect = caption.adjusted(-1, 0, 1, 0).intersected(rect());
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

// The base class asks the style where a click counts, and the style assumes the box on the left;
// here the whole widget counts.
bool LeftCaptionCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

CaptionFrame::CaptionFrame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

void CaptionFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QFontMetrics metrics = fontMetrics();
  // An etched line, as dialog frames have been drawn since the twips layouts were new.
  qDrawShadeRect(&painter, rect().adjusted(0, metrics.height() / 2, 0, 0), palette(), true, 1, 0);
  if (title().isEmpty()) return;
  const int gap = 2;
  QRect caption(7, 0, metrics.horizontalAdvance(title()) + 2 * gap, metrics.height());
  // The line runs at half the text's height, straight through the title, so this part is painted
  // over before the text is drawn. The order of line, fill and text matters.
  painter.fillRect(caption, palette().color(backgroundRole()));
  style()->drawItemText(&painter, caption, Qt::AlignCenter, palette(), isEnabled(), title(),
                        QPalette::WindowText);
}

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  setIndent(3);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void PathLabel::SetPath(const std::string& bytes) {
  bytes_ = bytes;
  setText(QFile::decodeName(QByteArray::fromStdString(bytes)));
}

void PathLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  QRect area = contentsRect().adjusted(indent(), 0, -indent(), 0);
  // Shortened only while painting, so text() stays whole and each new width is served afresh.
  // Cutting in the middle keeps both the start of the path and the file name.
  QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
  style()->drawItemText(&painter, area, alignment().toInt(), palette(), isEnabled(),
                        shown, foregroundRole());
}

std::optional<std::string> ChooseHtmlFile(QWidget* parent, const QString& host_name,
                                          const QString& title) {
  QFileDialog dialog(parent, title);
  dialog.setObjectName(host_name);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Qt reads the patterns from the last parentheses and shows only the description.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QStringLiteral("HTML Files (*.html, *.htm) (*.htm *.html)"));
  // Old sites hold INDEX.HTM beside index.html: the patterns ignore letter case.
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  // Back to the bytes the file system uses, the reverse of the decodeName in PathLabel::SetPath.
  // Cancel has already returned nullopt.
  return QFile::encodeName(files.front()).toStdString();
}

QString ProblemsText(const std::vector<Problem>& problems) {
  QStringList lines;
  lines << (problems.size() == 1 ? QStringLiteral("A problem was reported:")
                                 : QStringLiteral("%1 problems were reported:")
                                       .arg(static_cast<qulonglong>(problems.size())));
  // The heading counts all problems but at most 20 are listed, so that the message box stays of a
  // usable height: 23 problems give 20 lines and "... and 3 more."
  std::size_t shown = std::min(problems.size(), kProblemsShown);
  for (std::size_t i = 0; i < shown; ++i) {
    QString what = QString::fromLocal8Bit(problems[i].what);
    lines << (problems[i].path.empty()
                  ? what
                  : QFile::decodeName(QByteArray::fromStdString(problems[i].path)) + ": " + what);
  }
  if (problems.size() > shown) {
    lines << QStringLiteral("... and %1 more.").arg(static_cast<qulonglong>(problems.size() - shown));
  }
  return lines.join(QLatin1Char('\n'));
}

void ShowProblems(QWidget* parent, const std::vector<Problem>& problems) {
  if (problems.empty()) return;
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Tessarine 2: Problems"),
                  ProblemsText(problems), QMessageBox::Ok, parent);
  box.setObjectName(QStringLiteral("Problems"));
  // Problem texts can quote HTML, which the box would otherwise render instead of show.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void PlaceBeside(QWidget* window, const QWidget* anchor, int left_twips, int top_twips) {
  // pos() is in screen coordinates only for a top-level window, so anchor must be one.
  QPoint at = anchor->pos() + QPoint(Px(left_twips), Px(top_twips));
  if (const QScreen* screen = anchor->screen()) {
    QRect room = screen->availableGeometry();
    QSize size = window->frameGeometry().size().expandedTo(window->size());
    // The min pulls the window back from the right edge: on a screen from 0 to 1919, one 400 wide
    // at 1700 moves to 1520. The max comes last, so a window wider than the screen starts at its
    // left edge, with the title's beginning in view.
    at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - size.width())));
    at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - size.height())));
  }
  window->move(at);
}

}  // namespace ts2
