#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The fuzz targets: one function per pure transform or parser of the core, each checking
// properties of its results, not only that it survives. libFuzzer drives one target per
// program (fuzz/libfuzzer_entry.cpp); the corpus replay in the tests drives them all.
namespace ts2::fuzz {

using TargetFunction = void (*)(const std::uint8_t* data, std::size_t size);

struct Target {
  const char* name;  // also the folder of its corpus: tests/fixtures/fuzz/<name>/
  TargetFunction function;
};

// Every target, in a fixed order.
const std::vector<Target>& Targets();

// What a broken property does: by default it prints the property and aborts, which libFuzzer
// records as a crash with its input; the replay installs a handler that fails the test.
using FailureHandler = void (*)(const char* property, const char* file, int line);
void SetFailureHandler(FailureHandler handler);
void Fail(const char* property, const char* file, int line);

#define TS2_FUZZ_CHECK(condition)                                 \
  do {                                                            \
    if (!(condition)) ::ts2::fuzz::Fail(#condition, __FILE__, __LINE__); \
  } while (false)

// Reads a fuzz input in parts. Every part is a view into the input itself, so that a read
// past the end of a part the code under test is given is a read past the fuzzer's buffer.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  // The next byte, or 0 once the input is used up.
  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    auto byte = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return byte;
  }
  // A part whose length, at most max, is given by the next byte.
  std::string_view Part(std::size_t max) { return Take(Byte() % (max + 1)); }
  std::string_view Take(std::size_t n) {
    std::string_view part = rest_.substr(0, n);
    rest_.remove_prefix(part.size());
    return part;
  }
  // All that is left.
  std::string_view Rest() { return Take(rest_.size()); }

 private:
  std::string_view rest_;
};

void FuzzFindReplace(const std::uint8_t* data, std::size_t size);
void FuzzSearchCodes(const std::uint8_t* data, std::size_t size);
void FuzzTagCase(const std::uint8_t* data, std::size_t size);
void FuzzAltText(const std::uint8_t* data, std::size_t size);
void FuzzNewLines(const std::uint8_t* data, std::size_t size);
void FuzzStamps(const std::uint8_t* data, std::size_t size);
void FuzzIndex(const std::uint8_t* data, std::size_t size);
void FuzzTemplate(const std::uint8_t* data, std::size_t size);
void FuzzChoices(const std::uint8_t* data, std::size_t size);
void FuzzLinks(const std::uint8_t* data, std::size_t size);
void FuzzLinkScan(const std::uint8_t* data, std::size_t size);

}  // namespace ts2::fuzz
