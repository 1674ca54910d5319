/*
 * Checks how text is written as a JSON string, how bad UTF-8 is replaced, and how a refused value
 * is quoted in a message. Fixed cases pin the exact bytes, and a random run then ties
 * AppendJsonString to ToValidUtf8: parsing what the first wrote must give what the second returns.
 */
#include "base/json_string.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

namespace {

std::string Written(std::string_view text) {
  std::string out;
  base::AppendJsonString(out, text);
  return out;
}

TEST(AppendJsonString, EscapesByTheRecordRules) {
  struct Case {
    std::string text;
    std::string written;
  };
  // The control-byte row gives its length because a plain literal would end at the NUL. "a\xff"
  // "b" is split so that b is not taken as another hex digit. The expected bytes show that / and
  // 0x7f stay as they are, while <, > and & are escaped.
  const Case cases[] = {
      {"", R"("")"},
      {"Visa", R"("Visa")"},
      {"a\"b\\c/d", R"("a\"b\\c/d")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x7f", "\"\x7f\""},
      {"<b> & </b>", R"("\u003cb\u003e \u0026 \u003c/b\u003e")"},
      {"'; DROP TABLE go_bills;--", R"("'; DROP TABLE go_bills;--")"},
      {"line\xe2\x80\xa8para\xe2\x80\xa9", R"("line\u2028para\u2029")"},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x92\xb3", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x92\xb3\""},
      {"a\xff" "b", "\"a\xef\xbf\xbd" "b\""},
      {"\xe2\x82", "\"\xef\xbf\xbd\xef\xbf\xbd\""},                     // cut short
      {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},                     // overlong
      {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},     // surrogate
      {"\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},  // > U+10FFFF
      {"\x80x", "\"\xef\xbf\xbdx\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Written(c.text), c.written) << c.text;
}

TEST(AppendJsonString, AppendsToWhatIsThere) {
  std::string out = "[";
  base::AppendJsonString(out, "x");
  EXPECT_EQ(out, "[\"x\"");
}

// Any bytes at all: the output is valid JSON whose string is the input made valid UTF-8.
TEST(AppendJsonString, AnyBytesGiveJsonThatReadsBackAsTheValidText) {
  // The fixed seed makes a failing round repeatable with the same standard library.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(0, 40);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int i = length(random); i > 0; --i) text += static_cast<char>(byte(random));
    const std::string json = Written(text);
    ASSERT_EQ(json.find_first_of("<>&"), std::string::npos);
    // parse throws on malformed JSON, which fails the test too.
    const nlohmann::json parsed = nlohmann::json::parse(json);
    ASSERT_EQ(parsed.get<std::string>(), base::ToValidUtf8(text));
  }
}

TEST(ToValidUtf8, KeepsValidTextAndReplacesEachBadByte) {
  EXPECT_EQ(base::ToValidUtf8("ok \xc3\xa9"), "ok \xc3\xa9");
  EXPECT_EQ(base::ToValidUtf8("\xff\xfe"), "\xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_EQ(base::ToValidUtf8(std::string("\0", 1)), std::string("\0", 1));
}

TEST(QuotedForRefusal, QuotesAtMostEightyCharactersAndCountsTheRest) {
  EXPECT_EQ(base::QuotedForRefusal("2027-02-30"), "\"2027-02-30\"");
  EXPECT_EQ(base::QuotedForRefusal(std::string(80, 'x')), "\"" + std::string(80, 'x') + "\"");
  // Exactly 80 characters are quoted whole; beyond that come the first 80, an ellipsis and the
  // full count with thousands separators.
  EXPECT_EQ(base::QuotedForRefusal(std::string(1'048'576, '2')),
            "\"" + std::string(80, '2') + "...\" (1,048,576 characters)");
  // Characters, not bytes: 81 euro signs are cut after the 80th, never inside one.
  std::string euros;
  for (int i = 0; i < 81; ++i) euros += "\xe2\x82\xac";
  // Each euro sign takes three bytes, so 80 of them end at byte 240 of 243.
  EXPECT_EQ(base::QuotedForRefusal(euros), "\"" + euros.substr(0, 240) + "...\" (81 characters)");
}

}  // namespace
