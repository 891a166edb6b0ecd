// Not a test: the window program as the kill test drives it. It starts the main window as
// tessarine2 does (which first rolls back what a killed command left), on PAGE's site, types
// FIND and WITH (case-sensitive, no wildcards), clears every other job, clicks Process, and
// exits once the command is over: 0, or 1 when the window reported problems.
//
//   ts2_window_process PAGE FIND WITH
//
// Run it in a folder of its own (the window reads and writes choices.ts2 there) with
// QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <clocale>
#include <cstdio>
#include <string>

#include "app/main_window.h"
#include "platform/file_system.h"
#include "settings/prefs.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: ts2_window_process PAGE FIND WITH\n");
    return 2;
  }
  QApplication app(argc, argv);
  std::setlocale(LC_ALL, "");

  // The window takes its page and the search settings from the saved choices.
  ts2::Prefs prefs;
  prefs.FldrData = argv[1];
  prefs.CaseSens = 1;
  prefs.AllowWilds = 0;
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
  window.findChild<QPushButton*>(QStringLiteral("DoItBtn"))->click();
  for (const auto& problem : window.host().Problems()) {
    std::fprintf(stderr, "%s: %s\n", problem.path.c_str(), problem.what.c_str());
  }
  return window.host().Problems().empty() ? 0 : 1;
}
