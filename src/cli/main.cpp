/*
 * Hands the arguments to RunCommandLine and exits with its result.
 */
#include "cli/command_line.h"

int main(int argc, char** argv) { return ts2::RunCommandLine(argc, argv); }
