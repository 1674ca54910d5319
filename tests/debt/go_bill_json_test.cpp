/*
 * Checks both directions of the JSON form of bills, plus the conversion of older records into
 * bills. Encoding has a compact and an indented layout with a fixed key order. Decoding returns
 * records and a status together: a wrong type leaves a zero value and an error but keeps the rest,
 * while a syntax error gives no records at all. Older records are first decoded as text and then
 * converted one by one, which is when their due day is parsed as a number.
 */
#include "backend/debt/go_bill_json.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace {

using debt::DecodeGoBills;
using debt::DecodeOldDebtItems;
using debt::EncodeGoBills;
using debt::GoBill;

GoBill Sample() {
  return GoBill{7, 15, "Visa", "Credit Card", "1200.50", "25", "100", "19.99"};
}

// Zero values are written out, not left out. The field DebtType appears under the key "type".
TEST(EncodeGoBills, ZeroRecordHasAllEightKeysInOrder) {
  EXPECT_EQ(EncodeGoBills({GoBill{}}),
            R"([{"id":0,"dueDay":0,"name":"","type":"","total":"","monthlyMin":"",)"
            R"("monthlyActual":"","interest":""}])");
}

TEST(EncodeGoBills, ListInOrderAndEmptyListAsEmptyArray) {
  EXPECT_EQ(EncodeGoBills({}), "[]");
  GoBill second = Sample();
  second.ID = -3;
  second.DueDay = INT64_MIN;
  second.Name = "A & B <c> \"d\"";
  EXPECT_EQ(EncodeGoBills({Sample(), second}),
            R"([{"id":7,"dueDay":15,"name":"Visa","type":"Credit Card","total":"1200.50",)"
            R"("monthlyMin":"25","monthlyActual":"100","interest":"19.99"},)"
            R"({"id":-3,"dueDay":-9223372036854775808,"name":"A \u0026 B \u003cc\u003e \"d\"",)"
            R"("type":"Credit Card","total":"1200.50","monthlyMin":"25","monthlyActual":"100",)"
            R"("interest":"19.99"}])");
}

TEST(EncodeGoBillsIndented, FileLayoutWithFourSpacesAndNoFinalLineFeed) {
  GoBill second{0, 1, "Car", "Car Loan", "", "", "", ""};
  EXPECT_EQ(debt::EncodeGoBillsIndented({Sample(), second}),
            "[\n"
            "    {\n"
            "        \"id\": 7,\n"
            "        \"dueDay\": 15,\n"
            "        \"name\": \"Visa\",\n"
            "        \"type\": \"Credit Card\",\n"
            "        \"total\": \"1200.50\",\n"
            "        \"monthlyMin\": \"25\",\n"
            "        \"monthlyActual\": \"100\",\n"
            "        \"interest\": \"19.99\"\n"
            "    },\n"
            "    {\n"
            "        \"id\": 0,\n"
            "        \"dueDay\": 1,\n"
            "        \"name\": \"Car\",\n"
            "        \"type\": \"Car Loan\",\n"
            "        \"total\": \"\",\n"
            "        \"monthlyMin\": \"\",\n"
            "        \"monthlyActual\": \"\",\n"
            "        \"interest\": \"\"\n"
            "    }\n"
            "]");
  // An empty list stays on one line even in the indented layout.
  EXPECT_EQ(debt::EncodeGoBillsIndented({}), "[]");
}

TEST(DecodeGoBills, WhatIsWrittenReadsBackUnchanged) {
  // The length 10 is given explicitly because the text contains a zero byte, at which a plain
  // literal would end. The other fields hold SQL text, line breaks and multi-byte characters, all
  // of which must come back unchanged.
  GoBill odd{INT64_MAX, INT64_MIN, "Tom & Jerry <3>", std::string("nul\0inside", 10),
             "'; DROP TABLE go_bills;--", "line\nbreak\r\n", "\xe2\x80\xa8\xe2\x80\xa9", "\xc3\xa9"};
  const std::vector<GoBill> bills = {Sample(), odd, GoBill{}};
  for (const std::string& text : {EncodeGoBills(bills), debt::EncodeGoBillsIndented(bills)}) {
    const auto decoded = DecodeGoBills(text);
    EXPECT_TRUE(decoded.status.ok()) << decoded.status.message();
    EXPECT_EQ(decoded.records, bills);
  }
}

TEST(DecodeGoBills, KeysMatchWithoutRegardToCaseAndExactMatchWins) {
  // The first record has both "NAME" and "name", and the exact key supplies the value. The second
  // has only inexact spellings, and the later one counts. An unknown key is skipped without an
  // error.
  const auto decoded = DecodeGoBills(
      R"([{"ID":4,"DueDay":9,"NAME":"upper","name":"exact","Type":"t","unknown":1,"TOTAL":"5"},)"
      R"({"Name":"first","nAmE":"last"}])");
  ASSERT_TRUE(decoded.status.ok()) << decoded.status.message();
  ASSERT_EQ(decoded.records.size(), 2u);
  EXPECT_EQ(decoded.records[0], (GoBill{4, 9, "exact", "t", "5", "", "", ""}));
  EXPECT_EQ(decoded.records[1].Name, "last");
}

TEST(DecodeGoBills, DuplicateExactKeyTakesTheLastValue) {
  const auto decoded = DecodeGoBills(R"([{"name":"a","name":"b"}])");
  ASSERT_EQ(decoded.records.size(), 1u);
  EXPECT_EQ(decoded.records[0].Name, "b");
}

TEST(DecodeGoBills, NullValuesAndMissingKeysLeaveZero) {
  // A null member leaves its field at zero. A null element still takes a place in the list, so
  // three elements give three records.
  const auto decoded = DecodeGoBills(R"([{"id":null,"name":null,"total":"3"}, null, {}])");
  EXPECT_TRUE(decoded.status.ok());
  EXPECT_EQ(decoded.records,
            (std::vector<GoBill>{GoBill{0, 0, "", "", "3", "", "", ""}, GoBill{}, GoBill{}}));
}

// Each document holds one value of its own; an ill-typed one stays zero, the rest is read.
TEST(DecodeGoBills, WrongTypeLeavesTheFieldAtZeroReadsTheRestAndReportsIt) {
  // One member to insert, the identity expected afterwards, and whether decoding should report
  // success.
  struct Case {
    std::string member;
    int64_t id;
    bool ok;
  };
  // A number with a fraction or an exponent is refused for an integer field even if its value is
  // whole, as in 5.0 or 1e3. Values one past either end of int64_t are refused and not wrapped or
  // clamped, while the ends themselves are read.
  const Case cases[] = {
      {R"("total":100)", 0, false},
      {R"("total":true)", 0, false},
      {R"("total":["x"])", 0, false},
      {R"("id":"5")", 0, false},
      {R"("id":5.5)", 0, false},
      {R"("id":5.0)", 0, false},
      {R"("id":1e3)", 0, false},
      {R"("id":1E+2)", 0, false},
      {R"("id":9223372036854775808)", 0, false},
      {R"("id":-9223372036854775809)", 0, false},
      {R"("id":18446744073709551616)", 0, false},
      {R"("id":{})", 0, false},
      {R"("id":)" + std::string(400, '9'), 0, false},
      {R"("id":-1e400)", 0, false},
      {R"("total":1e999)", 0, false},
      {R"("id":9223372036854775807)", INT64_MAX, true},
      {R"("id":-9223372036854775808)", INT64_MIN, true},
      {R"("id":-0)", 0, true},
  };
  for (const Case& c : cases) {
    // Puts the member between two good ones. A due day of 3 and the name "n" in the result show
    // that reading went on past the bad value.
    const std::string text = R"([{"dueDay":3,)" + c.member + R"(,"name":"n"}])";
    const auto decoded = DecodeGoBills(text);
    ASSERT_EQ(decoded.records.size(), 1u) << text;
    EXPECT_EQ(decoded.records[0], (GoBill{c.id, 3, "n", "", "", "", "", ""})) << text;
    EXPECT_EQ(decoded.status.ok(), c.ok) << text;
  }
}

TEST(DecodeGoBills, FirstMismatchIsTheOneReported) {
  const auto decoded = DecodeGoBills(R"([{"name":1},{"total":2}])");
  ASSERT_FALSE(decoded.status.ok());
  // Both elements have a wrong type. Only the first is named in the message, yet both records are
  // kept.
  EXPECT_NE(decoded.status.message().find("\"name\""), std::string::npos)
      << decoded.status.message();
  EXPECT_EQ(decoded.records.size(), 2u);
}

TEST(DecodeGoBills, TextThatIsNotJsonGivesNoRecordsAndASyntaxError) {
  // Some of these texts hold a complete record before the error, such as the one followed by x.
  // That record must not be returned either.
  for (const char* text : {"", "   ", "[", "[{\"name\":\"a\"}", "[{\"name\":\"a\"}]x", "nul",
                           "[{'name':'a'}]", "[1,]", "\xff"}) {
    const auto decoded = DecodeGoBills(text);
    EXPECT_TRUE(decoded.records.empty()) << text;
    EXPECT_FALSE(decoded.status.ok()) << text;
  }
}

TEST(DecodeGoBills, NullDocumentGivesNothingAndNoError) {
  // Blanks around the document are allowed, and null counts as no list rather than as an error.
  const auto decoded = DecodeGoBills(" null ");
  EXPECT_TRUE(decoded.records.empty());
  EXPECT_TRUE(decoded.status.ok());
}

TEST(DecodeGoBills, DocumentThatIsNotAListGivesNothingAndAnError) {
  // These are valid JSON, so they are refused for their type and not for their syntax.
  for (const char* text : {"{}", "5", "\"x\"", "true"}) {
    const auto decoded = DecodeGoBills(text);
    EXPECT_TRUE(decoded.records.empty()) << text;
    EXPECT_FALSE(decoded.status.ok()) << text;
  }
}

TEST(DecodeGoBills, ElementThatIsNotAnObjectBecomesAZeroRecordWithAnError) {
  const auto decoded = DecodeGoBills(R"([5, {"name":"b"}])");
  EXPECT_FALSE(decoded.status.ok());
  // The number 5 becomes a zero record and keeps its place, so the bill after it remains second.
  EXPECT_EQ(decoded.records, (std::vector<GoBill>{GoBill{}, GoBill{0, 0, "b", "", "", "", "", ""}}));
}

TEST(DecodeGoBills, BadUnicodeInStringsBecomesReplacementCharacter) {
  struct Case {
    std::string text;
    std::string name;
  };
  const std::string fffd = "\xef\xbf\xbd";
  // Each broken unit gives one replacement character, so two high surrogates give two, while a
  // proper pair gives the one character it stands for. An escaped backslash before ud800 is plain
  // text. The first literal is split in two because the hexadecimal escape would otherwise take in
  // the b.
  const Case cases[] = {
      {"[{\"name\":\"a\xff" "b\"}]", "a" + fffd + "b"},
      {R"([{"name":"\ud800x"}])", fffd + "x"},
      {R"([{"name":"\udc00"}])", fffd},
      {R"([{"name":"\ud800\ud800"}])", fffd + fffd},
      {R"([{"name":"\ud83d\udcb3"}])", "\xf0\x9f\x92\xb3"},
      {R"([{"name":"\\ud800"}])", "\\ud800"},
      {R"([{"name":"\u0000"}])", std::string("\0", 1)},
      {R"([{"name":"\u003c\u0026"}])", "<&"},
  };
  for (const Case& c : cases) {
    const auto decoded = DecodeGoBills(c.text);
    ASSERT_TRUE(decoded.status.ok()) << c.text << ": " << decoded.status.message();
    ASSERT_EQ(decoded.records.size(), 1u);
    EXPECT_EQ(decoded.records[0].Name, c.name) << c.text;
  }
}

TEST(DecodeGoBills, DeeplyNestedGarbageIsAnErrorNotACrash) {
  // At 100000 levels, a reader that recursed without a limit could exhaust the stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const auto decoded = DecodeGoBills(deep);
  EXPECT_FALSE(decoded.status.ok());
}

// Damaged files: whatever is read must be a list that writes and reads back unchanged.
TEST(DecodeGoBills, RandomlyDamagedDocumentsGiveRecordsThatRoundTrip) {
  const std::string valid = EncodeGoBills({Sample(), GoBill{}, Sample()});
  // Drawn mostly from characters that occur in JSON, so an edit often gives text that is nearly
  // valid and gets further than random bytes would.
  const std::string alphabet = "[]{}\":,.-+eE0123456789 \\u\xff\xc3nulltruefalse";
  std::mt19937 random(77);
  for (int round = 0; round < 4000; ++round) {
    std::string damaged = valid;
    // One to four edits, depending on the round: round 6 gives 1 + 6 % 4 = 3. The text is far
    // longer than four bytes, so it cannot become empty and the modulo below stays valid.
    for (int edits = 1 + round % 4; edits > 0; --edits) {
      const size_t at = random() % damaged.size();
      const char c = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0: damaged[at] = c; break;
        case 1: damaged.insert(at, 1, c); break;
        default: damaged.erase(at, 1); break;
      }
    }
    const auto decoded = DecodeGoBills(damaged);
    // Whether the damaged text itself decodes is left open. The records it gave, possibly none,
    // must encode to text that reads back without an error.
    const auto again = DecodeGoBills(EncodeGoBills(decoded.records));
    ASSERT_TRUE(again.status.ok()) << damaged;
    ASSERT_EQ(again.records, decoded.records) << damaged;
  }
}

TEST(DecodeOldDebtItems, ReadsTheSevenKeysUnderTheSameRules) {
  const auto decoded = DecodeOldDebtItems(
      R"([{"name":"A","type":"Card","link":"http://x","total":"10","monthly":"2","due":"5",)"
      R"("interest":"3"},{"NAME":"B","total":10,"due":"x"}])");
  ASSERT_EQ(decoded.records.size(), 2u);
  EXPECT_EQ(decoded.records[0], (debt::OldDebtItem{"A", "Card", "http://x", "10", "2", "5", "3"}));
  // The key "NAME" matches in spite of its case. The numeric total is left empty and causes the
  // error, while "x" is accepted as a due day because the field is still text at this stage.
  EXPECT_EQ(decoded.records[1], (debt::OldDebtItem{"B", "", "", "", "", "x", ""}));
  EXPECT_FALSE(decoded.status.ok());
}

TEST(ParseDecimalInt64, SignAndDigitsOnlyWithinRange) {
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  };
  // The whole text has to be an optional single sign followed by digits. "007" gives 7, but
  // blanks, a second sign, a fraction or trailing letters give no value, and so does
  // 9223372036854775808, one past the largest.
  const Case cases[] = {
      {"15", 15},
      {"+7", 7},
      {"-3", -3},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {" 15", std::nullopt},
      {"15 ", std::nullopt},
      {"15th", std::nullopt},
      {"1.5", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-5", std::nullopt},
      {"--5", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
  };
  // Compares optionals, so a refused text is distinct from one that gives 0.
  for (const Case& c : cases) EXPECT_EQ(debt::ParseDecimalInt64(c.text), c.value) << c.text;
}

TEST(ConvertOldDebtItem, MonthlyFillsBothPaymentsAndLinkIsDropped) {
  // Starts as a failure to show that a successful conversion overwrites the status passed in.
  base::Status due = base::Status::Failure("not reset");
  const GoBill bill =
      debt::ConvertOldDebtItem({"Loan", "Car Loan", "http://bank", "9000", "250", "+12", "4.5"}, due);
  EXPECT_TRUE(due.ok());
  // The one monthly amount, 250, is used for both the minimum and the actual payment. "+12" gives
  // the due day 12, and the identity is 0 because old records have none.
  EXPECT_EQ(bill, (GoBill{0, 12, "Loan", "Car Loan", "9000", "250", "250", "4.5"}));
}

TEST(ConvertOldDebtItem, DueThatIsNotAnIntegerGivesZeroAndTheParseError) {
  base::Status due = base::Status::Ok();
  const GoBill bill = debt::ConvertOldDebtItem({"B", "", "", "", "", "15th", ""}, due);
  // The leading digits of "15th" are not used: the day is 0, not 15, and the message quotes the
  // text that was refused.
  EXPECT_EQ(bill.DueDay, 0);
  ASSERT_FALSE(due.ok());
  EXPECT_NE(due.message().find("15th"), std::string::npos);
}

}  // namespace
