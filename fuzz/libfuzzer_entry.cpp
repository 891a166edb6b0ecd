// The libFuzzer entry of one target program; TS2_FUZZ_FUNCTION names the target's function.
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ts2::fuzz::TS2_FUZZ_FUNCTION(data, size);
  return 0;
}
