// Bad JSON from outside in bounded amounts: generated documents, nested to the limit and past
// it, with escapes, bad bytes and numbers past every range, then mutated; each held to what
// the limits promise by the same check the fuzz target runs.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/base/json_input_check.hpp"

namespace {

// Builds each document from one seeded random stream, so a document depends on those drawn before
// it: reaching number 500 again means generating the earlier ones first.
class DocumentGenerator {
 public:
  explicit DocumentGenerator(uint32_t seed) : random_(seed) {}

  std::string Document() {
    std::string text = Value(static_cast<int>(random_() % 80));
    const int mutations = static_cast<int>(random_() % 4);
    // Stops once erasing has emptied the text, as the remainder by a size of zero would be
    // undefined.
    for (int i = 0; i < mutations && !text.empty(); ++i) {
      const size_t at = random_() % text.size();
      switch (random_() % 3) {
        case 0: text.erase(at, 1 + random_() % 3); break;
        case 1: text.insert(at, Pick({"[", "]", "{", "}", ",", ":", "\"", "\\", "\xff", "1e999"})); break;
        default: text[at] = static_cast<char>(random_() % 256); break;
      }
    }
    return text;
  }

 private:
  std::string Pick(const std::vector<std::string>& from) { return from[random_() % from.size()]; }

  std::string Value(int depth) {
    // At depth 0 only cases 0 to 4 can be drawn, none of which nests, so the recursion ends. Above
    // that, 2 in 8 draws give an array of one to three values and 1 in 8 an object with one, about
    // 0.6 children on average, which keeps documents small even from a high starting depth.
    switch (random_() % (depth > 0 ? 8 : 5)) {
      case 0: return Pick({"null", "true", "false"});
      case 1: return Pick({"0", "-0", "12.50", "1e308", "1e999", "-1e400", "9223372036854775808", "18446744073709551616",
                           "1" + std::string(400, '0')});
      case 2: case 3: case 4: return String();
      case 5: case 6: {
        std::string array = "[";
        const int count = static_cast<int>(random_() % 3) + 1;
        for (int i = 0; i < count; ++i) array += (i ? "," : "") + Value(depth - 1);
        return array + "]";
      }
      default: return "{" + String() + ":" + Value(depth - 1) + "}";
    }
  }

  std::string String() {
    std::string text = "\"";
    const int count = static_cast<int>(random_() % 5);
    for (int i = 0; i < count; ++i) {
      // The piece ending in a lone backslash escapes whatever follows it. Drawn last, it swallows
      // the closing quote, so a document can be malformed even before it is mutated.
      text += Pick({"a", "\\\"", "\\\\", "\\u00e9", "\\ud83d\\ude00", "\\ud800", "\\udc00", "\\ud800\\u0041", "\\ud800\\",
                    "\xc3\xa9", "\xff", "\xed\xa0\x80", "\xe2\x82", "\\u0000", "\xe2\x80\xa8"});
    }
    return text + "\"";
  }

  std::mt19937 random_;
};

TEST(RandomizedJsonInput, EveryDocumentIsReadWithinItsLimitsOrRefused) {
  DocumentGenerator generator(20270104);
  for (int i = 0; i < 20000; ++i) {
    const std::string text = generator.Document();
    // An empty result means no promise was broken; otherwise the text says which, and is printed
    // with the document's number.
    const std::string problem = base_test::CheckJsonInput(text);
    ASSERT_EQ(problem, "") << "document " << i << ": " << text.substr(0, 200);
  }
}

TEST(RandomizedJsonInput, TheExtremesAreReadWithinTheirLimitsOrRefused) {
  // The first two sit on either side of the 64-level limit, whatever the random run happens to
  // reach.
  const std::vector<std::string> extremes = {
      std::string(64, '[') + std::string(64, ']'), std::string(65, '[') + std::string(65, ']'),
      std::string(1'000'000, '['), "{\"a\":" + std::string(30'000, '[') + std::string(30'000, ']') + "}",
      "\"" + std::string(70'000, 'x') + "\"", "[\"\\ud800\"]", "[\"\xed\xa0\x80\"]", "[1e999]", "",
  };
  for (const std::string& text : extremes) EXPECT_EQ(base_test::CheckJsonInput(text), "") << text.substr(0, 80);
}

}  // namespace
