// Every fuzz target over its checked-in corpus (tests/fixtures/fuzz/<target>/) and over a few
// inputs of its own: the properties the fuzzers check hold in the normal test run too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_target.h"

namespace ts2::fuzz {

// Test names and messages show a target by its name.
void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

namespace {

namespace fs = std::filesystem;

std::vector<std::string>* g_broken = nullptr;

void RecordFailure(const char* property, const char* file, int line) {
  if (g_broken != nullptr) {
    g_broken->push_back(std::string(file) + ":" + std::to_string(line) + ": " + property);
  }
}

// Runs the target on bytes in a block of exactly their size; returns the broken properties.
std::vector<std::string> BrokenProperties(const Target& target, const std::string& bytes) {
  std::vector<std::string> broken;
  g_broken = &broken;
  SetFailureHandler(RecordFailure);
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
  std::copy(bytes.begin(), bytes.end(), copy.get());
  target.function(copy.get(), bytes.size());
  SetFailureHandler(nullptr);
  g_broken = nullptr;
  return broken;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class CorpusReplay : public ::testing::TestWithParam<Target> {};

TEST_P(CorpusReplay, EveryInputKeepsEveryProperty) {
  const Target& target = GetParam();
  const fs::path folder = fs::path(TS2_FUZZ_CORPUS) / target.name;
  ASSERT_TRUE(fs::is_directory(folder)) << "no corpus for " << target.name << " in " << folder;
  std::vector<fs::path> inputs;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  ASSERT_FALSE(inputs.empty()) << "an empty corpus for " << target.name;
  for (const fs::path& input : inputs) {
    for (const std::string& broken : BrokenProperties(target, Read(input))) {
      ADD_FAILURE() << input.filename().string() << ": " << broken;
    }
  }
}

TEST_P(CorpusReplay, TheSmallestInputsKeepEveryProperty) {
  const Target& target = GetParam();
  std::vector<std::string> inputs = {""};
  for (int b = 0; b < 256; ++b) {
    inputs.emplace_back(1, static_cast<char>(b));
    inputs.push_back(std::string(1, static_cast<char>(b)) + std::string(3, '\xff') + "<|\r\n\"");
  }
  for (const std::string& input : inputs) {
    for (const std::string& broken : BrokenProperties(target, input)) {
      ADD_FAILURE() << "input of " << input.size() << " bytes: " << broken;
    }
  }
}

std::string TargetName(const ::testing::TestParamInfo<Target>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, ::testing::ValuesIn(Targets()), TargetName);

}  // namespace
}  // namespace ts2::fuzz
