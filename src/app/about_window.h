#pragma once

#include <QDialog>

namespace ts2 {

// The window "About": what the program is, who made it, and its version.
class AboutWindow : public QDialog {
  Q_OBJECT

 public:
  AboutWindow();
};

}  // namespace ts2
