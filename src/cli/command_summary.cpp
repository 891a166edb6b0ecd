#include "cli/command_summary.h"

#include <algorithm>

namespace ts2 {
namespace {

// Letters, digits and the marks that no shell gives a meaning inside a word; bytes beyond
// ASCII (a UTF-8 name) are kept as they are.
bool IsPlain(char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code >= 0x80) return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("_-./:@%+=,").find(c) != std::string_view::npos;
}

}  // namespace

std::string ShellQuoted(std::string_view word) {
  // A leading "=" or "~" could still be expanded; "-" is left to the command's "--".
  if (!word.empty() && word.front() != '=' && std::all_of(word.begin(), word.end(), IsPlain)) {
    return std::string(word);
  }
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += "'";
  return quoted;
}

std::string ClosingLine(long problems, bool undoable, std::string_view site) {
  std::string line = problems == 0   ? std::string("no problems")
                     : problems == 1 ? std::string("1 problem")
                                     : std::to_string(problems) + " problems";
  if (!undoable) return line + "; nothing to undo";
  std::string word = ShellQuoted(site);
  // A site that looks like an option is given after "--".
  if (!word.empty() && word.front() == '-') word = "-- " + word;
  return line + "; undo with: tessarine2-cli undo " + word;
}

}  // namespace ts2
