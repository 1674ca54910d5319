/*
 * Holds the JSON reader to its grammar, its limits and its repairs. ScanDocument is tried first on
 * whole texts, since the span it returns is what ArrayElements and ObjectMembers then split.
 * CheckDocument adds a byte limit and the repair of bad strings, and ReadTree goes on to a parsed
 * tree, reporting through the same Fault values. IdOf is tested on numbers parsed directly by
 * nlohmann.
 */
#include "base/json_reader.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/json_tree.hpp"

namespace {

using base::json::Kind;
using base::json::ScanDocument;

// Rows for refused texts leave kind at its default, which is not compared for them.
struct DocumentCase {
  std::string text;
  bool valid;
  Kind kind = Kind::Null;
};

class ScanDocumentTest : public testing::TestWithParam<DocumentCase> {};

TEST_P(ScanDocumentTest, AcceptsExactlyTheJsonGrammar) {
  const auto& c = GetParam();
  const auto span = ScanDocument(c.text);
  // Has to be an ASSERT: a valid text that was refused would leave span empty, and the next check
  // reads through it.
  ASSERT_EQ(span.has_value(), c.valid) << c.text;
  if (c.valid) {
    EXPECT_EQ(span->kind, c.kind) << c.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, ScanDocumentTest,
    testing::Values(
        DocumentCase{"null", true, Kind::Null}, DocumentCase{" true ", true, Kind::Boolean},
        DocumentCase{"false", true, Kind::Boolean}, DocumentCase{"0", true, Kind::Number},
        DocumentCase{"-0", true, Kind::Number}, DocumentCase{"-12.5e+3", true, Kind::Number},
        DocumentCase{"1E-2", true, Kind::Number}, DocumentCase{"\"a\\u00e9\\n\"", true, Kind::String},
        DocumentCase{"[]", true, Kind::Array}, DocumentCase{"{}", true, Kind::Object},
        DocumentCase{"\t[ 1 ,\r\n2 ]\n", true, Kind::Array},
        DocumentCase{"{\"a\":[{\"b\":null},[]],\"c\":{}}", true, Kind::Object},
        DocumentCase{"\"\xff\xfe bytes are repaired later\"", true, Kind::String},
        DocumentCase{"", false}, DocumentCase{"   ", false}, DocumentCase{"01", false},
        DocumentCase{"-", false}, DocumentCase{"1.", false}, DocumentCase{".5", false},
        DocumentCase{"1e", false}, DocumentCase{"+1", false}, DocumentCase{"0x10", false},
        DocumentCase{"NaN", false}, DocumentCase{"Infinity", false}, DocumentCase{"tru", false},
        DocumentCase{"nul", false}, DocumentCase{"nulll", false}, DocumentCase{"[1,]", false},
        DocumentCase{"[,1]", false}, DocumentCase{"[1 2]", false}, DocumentCase{"{\"a\"}", false},
        DocumentCase{"{\"a\":1,}", false}, DocumentCase{"{a:1}", false}, DocumentCase{"{'a':1}", false},
        DocumentCase{"[1]]", false}, DocumentCase{"[[1]", false}, DocumentCase{"1 2", false},
        DocumentCase{"\"\\x\"", false}, DocumentCase{"\"\\u12\"", false}, DocumentCase{"\"\\u12g4\"", false},
        DocumentCase{"\"tab\there\"", false}, DocumentCase{"\"unterminated", false},
        DocumentCase{"\xef\xbb\xbf{}", false}, DocumentCase{"{\"a\":1}}", false},
        DocumentCase{std::string("[1]\0", 4), false}));

TEST(ScanDocument, NestingIsReadToSixtyFourLevelsAndRefusedPastThemWithoutRecursion) {
  // Gives balanced brackets, so depth alone decides the outcome: nested(2, '[', ']') is "[[]]".
  const auto nested = [](size_t depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
  };
  bool tooDeep = false;
  const std::string deepest = nested(base::json::kMaxDepth, '[', ']');
  const auto span = ScanDocument(deepest, &tooDeep);
  ASSERT_TRUE(span.has_value());
  // The span of a document without outer spaces covers all of it, down to the last closing
  // bracket.
  EXPECT_EQ(span->text.size(), deepest.size());
  EXPECT_FALSE(tooDeep);
  for (const size_t depth : {base::json::kMaxDepth + 1, size_t{1'000'000}}) {
    // Reset each round, so that a true left by the round before cannot pass for this one's.
    tooDeep = false;
    EXPECT_FALSE(ScanDocument(nested(depth, '[', ']'), &tooDeep).has_value());
    EXPECT_TRUE(tooDeep) << depth;
  }
  tooDeep = false;
  // Ten opened and nine closed is broken JSON well inside the depth limit, so it is refused while
  // the flag stays false. The flag tells the two refusals apart.
  EXPECT_FALSE(ScanDocument(std::string(10, '[') + std::string(9, ']'), &tooDeep).has_value());
  EXPECT_FALSE(tooDeep);
  EXPECT_FALSE(ScanDocument(std::string(200000, '{')).has_value());
}

struct CheckCase {
  std::string text;
  base::json::Fault fault;
  std::string repaired;  // empty: the text needs no repair
  size_t maxBytes = 100;
};

TEST(CheckDocument, RefusesPastTheLimitsAndRepairsStringsToValidUtf8) {
  using base::json::Fault;
  // The text is 2,000,006 bytes long, so its row passes kDocumentBytes in place of the default
  // 100; the fault looked for is depth, not size.
  const std::string deep = "{\"a\":" + std::string(1'000'000, '[') + std::string(1'000'000, ']') + "}";
  const std::vector<CheckCase> cases = {
      {"{\"note\":\"a\\ud800b\"}", Fault::None, "{\"note\":\"a\\ufffdb\"}"},
      {"[\"\\udc00\",\"\\ud83d\\ude00\"]", Fault::None, "[\"\\ufffd\",\"\\ud83d\\ude00\"]"},
      {"[\"\\ud800\\u0041\"]", Fault::None, "[\"\\ufffd\\u0041\"]"},
      {"[\"a\xff\x62\"]", Fault::None, "[\"a\xef\xbf\xbd\x62\"]"},
      {"[\"\xed\xa0\x80\"]", Fault::None, "[\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"]"},
      {"{\"plain\":\"\\\\ud800 is text\"}", Fault::None, ""},
      {"[1,2", Fault::NotJson, ""},
      {deep, Fault::TooDeep, "", base::json::kDocumentBytes},
      {"\"" + std::string(100, 'x') + "\"", Fault::TooLarge, ""},
  };
  for (const CheckCase& c : cases) {
    // Starts non-empty, so a text that needs no repair passes only if the call clears the string.
    std::string repaired = "left over";
    EXPECT_EQ(base::json::CheckDocument(c.text, c.maxBytes, repaired), c.fault) << c.text.substr(0, 40);
    if (c.fault == Fault::None) {
      EXPECT_EQ(repaired, c.repaired) << c.text.substr(0, 40);
    }
  }
  size_t stoppedAt = 0;
  std::string repaired;
  EXPECT_EQ(base::json::CheckDocument("", 100, repaired, &stoppedAt), Fault::NotJson);
  // Positions count from 1: the empty text stops at 1, and in "[1,x]" the x is the fourth byte.
  EXPECT_EQ(stoppedAt, 1u);
  EXPECT_EQ(base::json::CheckDocument("[1,x]", 100, repaired, &stoppedAt), Fault::NotJson);
  EXPECT_EQ(stoppedAt, 4u);
  EXPECT_EQ(base::json::FaultText(Fault::TooLarge, base::json::kRequestBytes), "is larger than 1 MiB");
  EXPECT_EQ(base::json::FaultText(Fault::TooDeep, 0), "nests deeper than 64 levels");
}

TEST(ReadTree, GivesATreeOnlyOfTextThatPassedAndRefusesOverflowingNumbers) {
  using base::json::Fault;
  Fault fault = Fault::None;
  // The tree is built from the repaired text, so the lone surrogate is read back as the three
  // UTF-8 bytes of U+FFFD.
  const auto tree = base::json::ReadTree<nlohmann::json>("{\"n\":\"x\\ud800\"}", 1000, fault);
  EXPECT_EQ(fault, Fault::None);
  EXPECT_EQ(tree["n"], "x\xef\xbf\xbd");
  // Both follow the number grammar but are too large for a double; they are reported as NotJson,
  // with a discarded tree.
  for (const std::string text : {"1e999", "[-1e400]"}) {
    EXPECT_TRUE(base::json::ReadTree<nlohmann::json>(text, 1000, fault).is_discarded()) << text;
    EXPECT_EQ(fault, Fault::NotJson) << text;
  }
  // At 200 bytes the text is within the 1000 allowed, so only its 100 levels can be at fault.
  EXPECT_TRUE(base::json::ReadTree<nlohmann::ordered_json>(std::string(100, '[') + std::string(100, ']'), 1000, fault)
                  .is_discarded());
  EXPECT_EQ(fault, Fault::TooDeep);
}

TEST(IdOf, TakesOnlyWholeNumbersFromOneToTheLargestSigned64BitValue) {
  using nlohmann::json;
  EXPECT_EQ(base::json::IdOf(json::parse("1")), 1);
  EXPECT_EQ(base::json::IdOf(json::parse("9223372036854775807")), INT64_MAX);
  // 9223372036854775808 is one past INT64_MAX and still parses as an unsigned integer;
  // 18446744073709551616 is one past the unsigned range, so nlohmann stores it as a floating-point
  // number. Both kinds must be refused, not wrapped or rounded.
  for (const char* refused : {"0", "-1", "9223372036854775808", "18446744073709551615", "18446744073709551616",
                              "1.5", "\"3\"", "null"}) {
    EXPECT_FALSE(base::json::IdOf(json::parse(refused)).has_value()) << refused;
  }
}

TEST(ArrayElements, SplitsTopLevelElementsOnly) {
  const auto span = ScanDocument(R"( [ 1 , [2,3] , {"a":[4]} , "x,y" ] )");
  ASSERT_TRUE(span.has_value());
  // Commas inside nested arrays, objects and strings do not split, and the spaces around an
  // element are not part of its text.
  const auto elements = base::json::ArrayElements(*span);
  ASSERT_EQ(elements.size(), 4u);
  EXPECT_EQ(elements[0].text, "1");
  EXPECT_EQ(elements[1].text, "[2,3]");
  EXPECT_EQ(elements[2].text, R"({"a":[4]})");
  EXPECT_EQ(elements[3].text, R"("x,y")");
}

TEST(ObjectMembers, DecodesKeysAndKeepsOrder) {
  const auto span = ScanDocument(R"({"b":1, "\u0061" : [true], "b":"again"})");
  ASSERT_TRUE(span.has_value());
  const auto members = base::json::ObjectMembers(*span);
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].first, "b");
  EXPECT_EQ(members[1].first, "a");
  EXPECT_EQ(members[1].second.text, "[true]");
  EXPECT_EQ(members[2].second.text, "\"again\"");
}

}  // namespace
