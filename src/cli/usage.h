#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ts2 {

// One option of a command, as its help shows it.
struct OptionHelp {
  const char* flags;  // "--replace TEXT"
  const char* what;   // one line
};

// One command of tessarine2-cli: what --help, COMMAND --help and the hints print.
struct CommandHelp {
  const char* name;      // "process"
  const char* synopsis;  // "process SITE [OPTIONS]"
  const char* what;      // one sentence
  std::span<const OptionHelp> options;
};

// Every command, in the order the usage lists them.
std::span<const CommandHelp> Commands();

// Returns the command called name, or nullptr when there is none.
const CommandHelp* FindCommand(std::string_view name);

// The text of tessarine2-cli --help: the synopsis of every command and the global options.
std::string UsageText();

// The text of tessarine2-cli COMMAND --help: its synopsis and one line per option.
std::string CommandUsageText(const CommandHelp& command);

}  // namespace ts2
