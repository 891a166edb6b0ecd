#pragma once

class QWidget;

namespace ts2 {

// The name of the environment variable that asks for a smoke run of the window.
inline constexpr const char* kQuitAfterShownVariable = "TESSARINE2_QUIT_AFTER_SHOWN";

// When TESSARINE2_QUIT_AFTER_SHOWN holds a number of milliseconds, quits the program that many
// milliseconds after window first reaches the screen (exit status 0), or after 60 seconds
// without it ever reaching the screen (exit status 1, with a line on stderr). Does nothing
// when the variable is unset. For checks that the program starts, such as CI's.
void QuitAfterShownIfAsked(QWidget& window);

}  // namespace ts2
