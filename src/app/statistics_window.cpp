/*
 * Lays out a table of labels in a window of fixed size: three headings, then for each row of
 * FillStatistics a caption and three sunken boxes. Places are given in twips, and the row's index
 * picks its tops from two tables. The labels are children of the window and are not updated after
 * the constructor.
 */
#include "app/statistics_window.h"

#include <QLabel>

#include "app/pictures.h"
#include "app/widgets.h"
#include "stats/statistics.h"
#include "walk/caption.h"

namespace ts2 {
namespace {

// Ten tops in each table, so FillStatistics must not give more than ten rows. A caption starts 60
// twips (4 pixels) below the top of its boxes, in the first row 30.
constexpr int kValueTops[10] = {390, 720, 1080, 1440, 1800, 2160, 2520, 2880, 3240, 3600};
constexpr int kCaptionTops[10] = {420, 780, 1140, 1500, 1860, 2220, 2580, 2940, 3300, 3660};

void AddValue(QWidget* window, std::string_view prefix, std::string_view kind, std::int64_t value,
              bool shaded, Place at) {
  std::string name = std::string(prefix) + std::string(kind);
  auto* label = new QLabel(QString::fromStdString(SignedNumber(value)), window);
  label->setObjectName(QString::fromStdString(name));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  PlaceTwips(label, at);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setLineWidth(1);
  label->setIndent(2);
  // A byte total of a large site can be wider than its column: the digits get smaller
  // rather than lose the leading ones.
  QFont font = label->font();
  // Goes down by half a point until the number fits, but not past 5 points. A font sized in pixels
  // reports -1 here and is left as it is.
  while (NeededWidth(label) > label->width() && font.pointSizeF() > 5.0) {
    font.setPointSizeF(font.pointSizeF() - 0.5);
    label->setFont(font);
  }
  if (shaded) {
    // Without this the label would not paint the background role set next.
    label->setAutoFillBackground(true);
    label->setBackgroundRole(QPalette::Dark);
    label->setForegroundRole(QPalette::WindowText);
  }
}

}  // namespace

StatisticsWindow::StatisticsWindow(const StatTotals& totals) : QDialog(nullptr) {
  setObjectName(QStringLiteral("Statistics"));
  setWindowTitle(QStringLiteral("Tessarine 2: Statistics"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowIcon(ProgramIcon());
  UseLayoutFont(this);
  setFixedSize(Px(4065), Px(4380));

  AddLabel(this, "Ttl_fs", "Files", Qt::AlignRight, {2100, 180, 495, 195});
  AddLabel(this, "Ttl_sz", "Bytes", Qt::AlignRight, {2760, 180, 675, 195});
  AddLabel(this, "Ttl_pc", "%", Qt::AlignRight, {3600, 180, 375, 195});

  const auto rows = FillStatistics(totals);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const StatisticsRow& row = rows[i];
    // The temporary strings give AddLabel the terminated text it needs and live until the call
    // returns. A caption too wide for its place grows to the left, away from the boxes.
    AddLabel(this, std::string(row.caption_name).c_str(), std::string(row.caption).c_str(),
             Qt::AlignRight, {120, kCaptionTops[i], 1875, 255});
    AddValue(this, "q_", row.kind, row.files, row.total, {2100, kValueTops[i], 555, 315});
    AddValue(this, "s_", row.kind, row.bytes, row.total, {2700, kValueTops[i], 795, 315});
    AddValue(this, "p_", row.kind, row.percent, row.total, {3540, kValueTops[i], 495, 315});
  }
}

}  // namespace ts2
