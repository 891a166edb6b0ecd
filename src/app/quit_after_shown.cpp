/*
 * Polls the window every 20 ms until it is exposed, then ends the event loop with a status that
 * tells the outcome. The function only starts the timer and returns, so the caller must go on to
 * run the event loop.
 */
#include "app/quit_after_shown.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ts2 {

void QuitAfterShownIfAsked(QWidget& window) {
  const char* value = std::getenv(kQuitAfterShownVariable);
  if (value == nullptr) return;
  char* end = nullptr;
  long stay_ms = std::strtol(value, &end, 10);
  // strtol leaves end at value when it finds no digits, and before the terminator when something
  // follows them: "", "5s" and "-1" are refused, "0" is taken.
  if (end == value || *end != '\0' || stay_ms < 0) {
    std::fprintf(stderr, "tessarine2: %s=%s: not a number of milliseconds\n",
                 kQuitAfterShownVariable, value);
    std::exit(2);
  }
  // Shown is not yet on the screen: the window system maps it some time after show().
  auto* poll = new QTimer(&window);
  auto started = std::chrono::steady_clock::now();
  QObject::connect(poll, &QTimer::timeout, &window, [poll, started, stay_ms, &window] {
    // Null until the native window has been created, hence the test before isExposed().
    QWindow* handle = window.windowHandle();
    if (handle != nullptr && handle->isExposed()) {
      poll->stop();
      QTimer::singleShot(static_cast<int>(stay_ms), [] { QCoreApplication::exit(0); });
    } else if (std::chrono::steady_clock::now() - started > std::chrono::seconds(60)) {
      poll->stop();
      std::fputs("tessarine2: the main window never reached the screen\n", stderr);
      QCoreApplication::exit(1);
    }
  });
  poll->start(20);
}

}  // namespace ts2
