#pragma once

#include <QDialog>

#include "walk/tool.h"

namespace ts2 {

// The window "Statistics": files, bytes and share of bytes by kind of file, with the totals
// shaded. Its figures are computed once, from the totals of the walk that opened it.
class StatisticsWindow : public QDialog {
  Q_OBJECT

 public:
  explicit StatisticsWindow(const StatTotals& totals);
};

}  // namespace ts2
