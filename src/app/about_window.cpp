/*
 * Builds the fixed-size "About" dialog in one pass of its constructor: window setup first, then a
 * table of caption and value pairs turned into labels, then two framed logos down the right side.
 * It has no parent, so whoever creates it must delete it.
 */
#include "app/about_window.h"

#include <QLabel>

#include "app/pictures.h"
#include "app/widgets.h"
#include "version.h"

namespace ts2 {

AboutWindow::AboutWindow() : QDialog(nullptr) {
  setObjectName(QStringLiteral("About"));
  setWindowTitle(QStringLiteral("About Tessarine 2"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowIcon(ProgramIcon());
  UseLayoutFont(this);
  setFixedSize(Px(4725), Px(1605));

  struct Row {
    const char* caption_name;
    const char* caption;
    const char* value_name;
    const char* value;
  };
  const Row rows[] = {
      {"Label_Purpose", "Purpose:", "Purpose", "Keeps web site pages tidy"},
      {"Label_Author", "Author:", "Author", "Tessarine 2 contributors"},
      {"Label_Company", "Company:", "Company", "Tessarine 2 contributors"},
      {"Label_Version", "Version:", "Version", kVersion},
  };
  // Tops run 120, 480, 840 and 1200; the last row ends at 1455, inside the height of 1605, so
  // another row needs a taller window.
  int top = 120;
  for (const Row& row : rows) {
    AddLabel(this, row.caption_name, row.caption, Qt::AlignLeft, {120, top, 735, 255});
    AddLabel(this, row.value_name, row.value, Qt::AlignHCenter, {960, top, 2895, 255});
    top += 360;
  }

  const qreal ratio = devicePixelRatioF();
  auto add_logo = [this](const char* name, const QPixmap& pixmap, int logo_top) {
    auto* logo = new QLabel(this);
    logo->setObjectName(QString::fromUtf8(name));
    logo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    logo->setLineWidth(1);
    logo->setScaledContents(true);
    logo->setPixmap(pixmap);
    PlaceTwips(logo, {3960, logo_top, 720, 720});
  };
  // The logos span 60 to 780 and 840 to 1560, clear of each other.
  add_logo("TS2Logo", ProductLogo(Px(720), ratio), 60);
  add_logo("MakerLogo", MakerLogo(Px(720), ratio), 840);
}

}  // namespace ts2
