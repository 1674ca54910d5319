// libFuzzer target: arbitrary bytes as JSON from outside.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tests/base/json_input_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bytes have no terminating zero, so their size goes along. Aborting is how the fuzzer
  // learns that an input failed.
  const std::string problem = base_test::CheckJsonInput({reinterpret_cast<const char*>(data), size});
  if (!problem.empty()) {
    std::fprintf(stderr, "JSON input check failed: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
