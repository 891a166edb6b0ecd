#pragma once

namespace ts2 {

// Runs tessarine2-cli with the process's arguments; returns the exit status.
int RunCommandLine(int argc, char** argv);

}  // namespace ts2
