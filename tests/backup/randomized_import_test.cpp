// Documents to import in bounded amounts: a whole export with one value after another made
// wrong (dates that do not exist or lie ahead, amounts that are none, balances that do not
// follow, months and blobs out of range, values of other kinds), and byte by byte; each held
// by the same check the fuzz target runs.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/backup/import_document_check.hpp"

namespace {

using nlohmann::ordered_json;

std::string Seed() {
  std::ifstream file(TALLOWIN_IMPORT_SEED, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Every value of the document, as pointers into it.
void Collect(ordered_json& value, std::vector<ordered_json*>& out) {
  out.push_back(&value);
  if (value.is_structured()) {
    for (auto& child : value) Collect(child, out);
  }
}

TEST(RandomizedImport, TheSeedImports) {
  const std::string seed = Seed();
  ASSERT_FALSE(seed.empty());
  EXPECT_EQ(backup_test::CheckImportDocument(seed), "");
}

TEST(RandomizedImport, EveryDocumentIsImportedOnlyWhenItMeansWhatImportsMayMean) {
  const std::string seed = Seed();
  const std::vector<ordered_json> wrong = {
      "2027-02-30", "2027-03-16", "9999-12-31", "1899-12-31", "0000-01", "2027-13", "abc", "-1.00", "0.001",
      "100000000000.01", "1e5", "", "ffffffffffffffffff01", "00", "refund", "statement", "payment", nullptr, 0, -1,
      9223372036854775807, ordered_json::parse("9223372036854775808"), 1.5, ordered_json::array(), ordered_json::object(),
      std::string(300, 'x')};
  std::mt19937 random(20270315);
  for (int i = 0; i < 3000; ++i) {
    ordered_json document = ordered_json::parse(seed);
    const int changes = 1 + static_cast<int>(random() % 3);
    for (int c = 0; c < changes; ++c) {
      std::vector<ordered_json*> values;
      Collect(document, values);
      *values[1 + random() % (values.size() - 1)] = wrong[random() % wrong.size()];
    }
    std::string text = document.dump();
    if (random() % 4 == 0) text[random() % text.size()] = static_cast<char>(random() % 256);
    const std::string problem = backup_test::CheckImportDocument(text);
    ASSERT_EQ(problem, "") << "document " << i << ": " << text.substr(0, 400);
  }
}

}  // namespace
