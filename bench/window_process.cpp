// Runs one find and replace through the main window, the way a user does it: the window opens
// on a chosen page, the texts are typed, every job box is cleared, Process is clicked. Prints
// the seconds from the click until the window is idle again, so that bench/run can hold the
// window against the command line on the same site.
//
//   window_process PAGE FIND WITH
//
// Run it in an empty folder (the window reads and may write choices.ts2 there) with
// QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <string>

#include "app/main_window.h"
#include "platform/file_system.h"
#include "settings/prefs.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: window_process PAGE FIND WITH\n");
    return 2;
  }
  QApplication app(argc, argv);
  std::setlocale(LC_ALL, "");

  // The window takes its page from the saved choices, as after a user's earlier session.
  ts2::Prefs prefs;
  prefs.FldrData = argv[1];
  const std::string choices = ts2::CurrentFolder() + "/choices.ts2";
  std::FILE* out = std::fopen(choices.c_str(), "wb");
  if (out == nullptr) {
    std::perror(choices.c_str());
    return 2;
  }
  const std::string text = ts2::FormatChoices(prefs);
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);

  ts2::MainWindow window(ts2::CurrentFolder());
  window.show();
  QApplication::processEvents();
  for (const char* job : {"HTMLTags", "ALTText", "NewLines", "DSSChk", "ValChk", "IdxChk"}) {
    window.findChild<QCheckBox*>(QString::fromUtf8(job))->setChecked(false);
  }
  window.findChild<QLineEdit*>(QStringLiteral("RepDta"))->setText(QString::fromLocal8Bit(argv[2]));
  window.findChild<QLineEdit*>(QStringLiteral("RpWDta"))->setText(QString::fromLocal8Bit(argv[3]));

  const auto start = std::chrono::steady_clock::now();
  window.findChild<QPushButton*>(QStringLiteral("DoItBtn"))->click();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%.6f\n", took.count());
  if (!window.host().Problems().empty()) {
    std::fprintf(stderr, "window_process: %zu problems\n", window.host().Problems().size());
    return 1;
  }
  return 0;
}
