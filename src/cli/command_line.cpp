#include "cli/command_line.h"

namespace ts2 {

int RunCommandLine(int, char**) { return 0; }

}  // namespace ts2
