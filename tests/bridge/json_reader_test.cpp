/*
 * Tests the JSON scanner from the whole text down to its parts. ScanDocument accepts or refuses a
 * text and reports the kind of its root value, and ArrayElements and ObjectMembers then split the
 * span it returned. Each splitting test therefore asserts that the scan succeeded before it uses
 * the span. Element and member values are compared as raw JSON text, object keys in decoded form.
 */
#include "shell/bridge/json_reader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using shell::bridge::json::Kind;
using shell::bridge::json::ScanDocument;

// The kind is compared only for valid texts, so refused rows leave it at its default.
struct DocumentCase {
  std::string text;
  bool valid;
  Kind kind = Kind::Null;
};

class ScanDocumentTest : public testing::TestWithParam<DocumentCase> {};

TEST_P(ScanDocumentTest, AcceptsExactlyTheJsonGrammar) {
  const auto& c = GetParam();
  const auto span = ScanDocument(c.text);
  // Has to be an assertion that stops the test, since the span is dereferenced below when the case
  // is valid.
  ASSERT_EQ(span.has_value(), c.valid) << c.text;
  if (c.valid) {
    EXPECT_EQ(span->kind, c.kind) << c.text;
  }
}

// Whitespace may surround the root value, but anything else after it is refused, even a NUL: that
// row gives the length 4 so the string keeps the byte. A byte order mark is refused too. Invalid
// UTF-8 inside a string passes the scan, while a raw tab there does not.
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

TEST(ScanDocument, TenThousandDeepNestingIsReadWithoutRecursion) {
  const std::string deep = std::string(10000, '[') + std::string(10000, ']');
  const auto span = ScanDocument(deep);
  ASSERT_TRUE(span.has_value());
  // With no whitespace around the value, the span must cover all 20000 characters.
  EXPECT_EQ(span->text.size(), deep.size());
  // One closing bracket short, so the outermost array stays open and the depth count must notice
  // it.
  EXPECT_FALSE(ScanDocument(std::string(10000, '[') + std::string(9999, ']')).has_value());
  // An object needs a key or a closing brace after its opening brace, so this is invalid from the
  // second character on.
  EXPECT_FALSE(ScanDocument(std::string(200000, '{')).has_value());
}

// Commas inside nested arrays, objects and strings must not split, so seven values in brackets,
// braces and quotes still give four elements. The spaces around each element are not part of its
// text.
TEST(ArrayElements, SplitsTopLevelElementsOnly) {
  const auto span = ScanDocument(R"( [ 1 , [2,3] , {"a":[4]} , "x,y" ] )");
  ASSERT_TRUE(span.has_value());
  const auto elements = shell::bridge::json::ArrayElements(*span);
  ASSERT_EQ(elements.size(), 4u);
  EXPECT_EQ(elements[0].text, "1");
  EXPECT_EQ(elements[1].text, "[2,3]");
  EXPECT_EQ(elements[2].text, R"({"a":[4]})");
  EXPECT_EQ(elements[3].text, R"("x,y")");
}

TEST(ObjectMembers, DecodesKeysAndKeepsOrder) {
  const auto span = ScanDocument(R"({"b":1, "\u0061" : [true], "b":"again"})");
  ASSERT_TRUE(span.has_value());
  const auto members = shell::bridge::json::ObjectMembers(*span);
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].first, "b");
  EXPECT_EQ(members[1].first, "a");
  EXPECT_EQ(members[1].second.text, "[true]");
  EXPECT_EQ(members[2].second.text, "\"again\"");
}

}  // namespace
