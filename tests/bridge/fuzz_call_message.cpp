// libFuzzer target: arbitrary bytes as a bridge call message.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tests/bridge/call_message_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string problem = bridge_test::CheckCallMessage({reinterpret_cast<const char*>(data), size});
  if (!problem.empty()) {
    std::fprintf(stderr, "call message check failed: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
