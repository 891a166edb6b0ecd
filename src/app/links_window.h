#pragma once

#include <QDialog>

#include <vector>

#include "links/link_check.h"

class QPlainTextEdit;

namespace ts2 {

// The window "Links": one line per broken link of the check that opened it, in the order of
// the walk (page by page), or "No broken links". The text can be selected and copied but not
// edited; the window can be made larger for long lines.
class LinksWindow : public QDialog {
  Q_OBJECT

 public:
  explicit LinksWindow(const std::vector<BrokenLink>& broken);

  // The text it shows.
  QString Text() const;

 private:
  QPlainTextEdit* text_ = nullptr;
};

}  // namespace ts2
