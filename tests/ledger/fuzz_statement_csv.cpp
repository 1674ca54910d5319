// libFuzzer target: arbitrary bytes as a CSV statement file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/ledger/statement_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string problem = statement_check::CheckCsv({reinterpret_cast<const char*>(data), size});
  if (!problem.empty()) {
    std::fprintf(stderr, "CSV statement check failed: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
