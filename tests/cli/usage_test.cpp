// The help texts, the man page and the bash completion name the same options.
#include "cli/usage.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace ts2 {
namespace {

// "--replace TEXT" and "-q, --quiet" name the options --replace and --quiet.
std::string LongFlag(const OptionHelp& option) {
  std::string flags = option.flags;
  std::size_t start = flags.find("--");
  std::size_t end = flags.find(' ', start);
  return flags.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(Usage, ManPageAndCompletionNameEveryCommandAndOption) {
  std::string man = testing::ReadFile(TS2_DOC "/tessarine2-cli.1");
  std::string completion = testing::ReadFile(TS2_DOC "/tessarine2-cli.bash");
  ASSERT_FALSE(man.empty());
  ASSERT_FALSE(completion.empty());
  // The man page writes each hyphen of an option as \-.
  auto in_man = [&](std::string flag) {
    std::string escaped;
    for (char c : flag) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    return man.find(escaped) != std::string::npos;
  };
  for (const CommandHelp& command : Commands()) {
    EXPECT_TRUE(in_man(command.name)) << command.name;
    EXPECT_NE(completion.find(command.name), std::string::npos) << command.name;
    for (const OptionHelp& option : command.options) {
      std::string flag = LongFlag(option);
      EXPECT_TRUE(in_man(flag)) << command.name << " " << flag;
      EXPECT_NE(completion.find(flag), std::string::npos) << command.name << " " << flag;
      EXPECT_NE(CommandUsageText(command).find(option.what), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace ts2
