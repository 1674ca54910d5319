// libFuzzer target: arbitrary bytes as a page request (method, path, headers).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/server/page_request_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string problem = server_test::CheckPageRequest({reinterpret_cast<const char*>(data), size});
  if (!problem.empty()) {
    std::fprintf(stderr, "page request check failed: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
