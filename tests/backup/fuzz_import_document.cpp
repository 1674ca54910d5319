// libFuzzer target: arbitrary bytes as a document to import.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tests/backup/import_document_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string problem = backup_test::CheckImportDocument({reinterpret_cast<const char*>(data), size});
  if (!problem.empty()) {
    std::fprintf(stderr, "import check failed: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
