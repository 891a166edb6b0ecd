/*
 * Runs shell commands for tests that compare the preview's output with that of real programs. The
 * other helpers pass their arguments through ShellQuoted and their command to ShellOutput, which
 * hands back stdout alone.
 */
#include "preview/reference_tools.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "support/test_support.h"

namespace ts2::testing {

bool HaveProgram(std::string_view name) {
  return ShellOutput("command -v " + ShellQuoted(name) + " >/dev/null && echo yes") == "yes\n";
}

std::string ShellOutput(const std::string& command) {
  const std::string full = "LC_ALL=C; export LC_ALL; " + command;
  FILE* pipe = popen(full.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return {};
  }
  std::string out;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  // The exit status is dropped: diff exits with 1 merely because the texts differ.
  pclose(pipe);
  return out;
}

std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // A quote cannot stand inside single quotes, so the word is closed, an escaped quote added
      // and the word opened again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string GnuDiffHunks(const std::string& folder, std::string_view old_text, std::string_view new_text) {
  const std::string old_path = folder + "/old";
  const std::string new_path = folder + "/new";
  WriteFile(old_path, old_text);
  WriteFile(new_path, new_text);
  // -a: a page with a NUL is still text to the preview.
  std::string out = ShellOutput("diff -a -u " + ShellQuoted(old_path) + " " + ShellQuoted(new_path));
  for (int header = 0; header < 2 && !out.empty(); ++header) {
    // Equal texts give no output, and then there is no header to cut.
    const std::size_t end = out.find('\n');
    out.erase(0, end == std::string::npos ? out.size() : end + 1);
  }
  return out;
}

}  // namespace ts2::testing
