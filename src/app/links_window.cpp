#include "app/links_window.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/pictures.h"
#include "app/widgets.h"

namespace ts2 {

LinksWindow::LinksWindow(const std::vector<BrokenLink>& broken) : QDialog(nullptr) {
  setObjectName(QStringLiteral("Links"));
  setWindowTitle(QStringLiteral("Tessarine 2: Links"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowIcon(ProgramIcon());
  UseLayoutFont(this);

  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("LinksText"));
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Paths line up and read better in the fixed font, at the size of the window's own.
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPointSizeF(font().pointSizeF());
  text_->setFont(fixed);
  QString lines;
  for (const BrokenLink& link : broken) {
    if (!lines.isEmpty()) lines += QLatin1Char('\n');
    // Pages and links are the locale's bytes, as every path of the window is.
    lines += QString::fromLocal8Bit(BrokenLinkLine(link));
  }
  text_->setPlainText(broken.empty() ? QStringLiteral("No broken links") : lines);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Px(120), Px(120), Px(120), Px(120));
  layout->addWidget(text_);
  // Wide enough for a page, a line and a link of usual length; the user may widen it.
  resize(Px(9000), Px(4500));
}

QString LinksWindow::Text() const { return text_->toPlainText(); }

}  // namespace ts2
