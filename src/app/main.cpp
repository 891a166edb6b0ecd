#include <QApplication>

#include <clocale>

#include "app/main_window.h"
#include "app/pictures.h"
#include "app/quit_after_shown.h"
#include "platform/file_system.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Month names in date stamps come from the user's language, as in the command line.
  std::setlocale(LC_ALL, "");
  QApplication::setApplicationName(QStringLiteral("tessarine2"));
  QApplication::setDesktopFileName(QStringLiteral("tessarine2"));
  QApplication::setWindowIcon(ts2::ProgramIcon());

  ts2::MainWindow window(ts2::CurrentFolder());
  window.show();
  ts2::QuitAfterShownIfAsked(window);
  return QApplication::exec();
}
