// The object the page calls to read a statement file for a debt: the file's bytes in base64,
// the type by its name, the choices as JSON; nothing is written.
#include "backend/ledger/statements.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <string>

#include "tests/ledger/ledger_fixture.hpp"
#include "tests/ledger/statement_check.hpp"
#include "tests/ledger/statement_files.hpp"
#include "tests/ledger/statement_request.hpp"

namespace {

using nlohmann::json;

class StatementsTest : public testing::Test {
 protected:
  // Encodes the raw bytes before the call, so the cases can hold plain file text. A case about
  // broken base64 has to call statements_.Read itself.
  std::pair<std::string, base::Status> Read(int64_t debt, const std::string& name, std::string_view bytes,
                                            const std::string& choices = "{}") {
    return statements_.Read(debt, name, Base64(bytes), choices);
  }
  // Returns the refusal's text after checking that the status failed and that no partial answer
  // came with it. The checks are EXPECT because gtest's ASSERT macros need a function returning
  // void.
  std::string Refusal(int64_t debt, const std::string& name, std::string_view bytes, const std::string& choices = "{}") {
    const auto [answer, status] = Read(debt, name, bytes, choices);
    EXPECT_FALSE(status.ok()) << answer;
    EXPECT_EQ(answer, "");
    return status.message();
  }

  // The order of these members matters: visa_ is created through home_, and statements_ is built
  // from home_'s debts and database. Members are built from top to bottom and destroyed in
  // reverse, so home_ outlives what was made from it.
  LedgerHome home_;
  int64_t visa_ = home_.AddDebt("Visa", "1523.47", "24.99");
  ledger::Statements statements_{*home_.debts, home_.database, [] { return kToday; }};
};

TEST_F(StatementsTest, ReadsEachFileTypeByItsName) {
  const struct {
    std::string name;
    std::string_view bytes;
    std::string format;
    size_t lines;
  } cases[] = {
      {"December.ofx", statement_files::CardOfx1252(), "OFX 1", 6},
      {"export.QFX", statement_files::CreditLineQfx(), "OFX 2", 4},
      {"card.qif", statement_files::CardDayMonthQif(), "QIF", 5},
      {"activity.csv", statement_files::CardAmountCsv(), "CSV", 4},
  };
  // The name's ending goes with each fixture, in upper case too (.QFX). SCOPED_TRACE adds the name
  // to a failure, as the checks are the same for each case.
  for (const auto& [name, bytes, format, lines] : cases) {
    SCOPED_TRACE(name);
    const auto [answer, status] = Read(visa_, name, bytes);
    ASSERT_TRUE(status.ok()) << status.message();
    const json read = json::parse(answer);
    EXPECT_EQ(read["format"], format);
    EXPECT_EQ(read["accounts"][0]["lines"].size(), lines);
  }
  // One card is read closely: the amount owed comes back as a negative closing balance, the
  // accented name as UTF-8, and "csv" is null because the file is not a CSV.
  const json card = json::parse(Read(visa_, "December.ofx", statement_files::CardOfx1252()).first);
  EXPECT_EQ(card["accounts"][0]["lastFour"], "4444");
  EXPECT_EQ(card["accounts"][0]["closingBalance"], "-1523.47");
  EXPECT_EQ(card["accounts"][0]["closingDate"], "2026-12-31");
  EXPECT_EQ(card["accounts"][0]["lines"][0]["name"], "CAF\u00c9 M\u00dcNCHEN");
  EXPECT_EQ(card["accounts"][0]["lines"][5]["kind"], "Interest");
  EXPECT_EQ(card["csv"], nullptr);
}

TEST_F(StatementsTest, TakesTheUsersChoicesWhereTheFileCannotTell) {
  // 01/02/2026 is valid both ways round, so the file alone cannot settle the order. Without a
  // choice the reader takes month first, giving 2 January, and flags the doubt; with day/month the
  // same line is 1 February.
  const std::string qif = "!Type:CCard\nD01/02/2026\nT-1.00\nPA\n^\n";
  const json guessed = json::parse(Read(visa_, "a.qif", qif).first);
  EXPECT_EQ(guessed["dateOrderAmbiguous"], true);
  EXPECT_EQ(guessed["accounts"][0]["lines"][0]["date"], "2026-01-02");
  const json chosen = json::parse(Read(visa_, "a.qif", qif, R"({"dateOrder":"day/month"})").first);
  EXPECT_EQ(chosen["dateOrder"], "day/month");
  EXPECT_EQ(chosen["accounts"][0]["lines"][0]["date"], "2026-02-01");

  // These headings do not tell the reader which column is which. It still succeeds, returning the
  // headings to choose from and an account without lines.
  const std::string csv = "When;What;Paid;Got\n01.05.2026;Shop;3,00;\n";
  const json unguessed = json::parse(Read(visa_, "a.csv", csv).first);
  EXPECT_EQ(unguessed["csv"]["header"], json::parse(R"(["When","What","Paid","Got"])"));
  EXPECT_EQ(unguessed["accounts"][0]["lines"].size(), 0u);
  // Columns are chosen by index from zero, and those not chosen come back as -1. The 3,00 in the
  // debit column becomes -3.00, with the comma found to be the decimal sign.
  const json columns = json::parse(
      Read(visa_, "a.csv", csv, R"({"columns":{"date":0,"description":1,"debit":2,"credit":3}})").first);
  EXPECT_EQ(columns["csv"]["columns"], json::parse(R"({"date":0,"description":1,"memo":-1,"type":-1,"amount":-1,"debit":2,"credit":3})"));
  EXPECT_EQ(columns["csv"]["decimal"], ",");
  EXPECT_EQ(columns["accounts"][0]["lines"][0]["amount"], "-3.00");
}

TEST_F(StatementsTest, RefusesWithAShortTextAndWritesNothing) {
  // The total is taken from the database file before any refusal and compared at the end, so a
  // write by any of the cases would show.
  const std::string before = TotalInFile(home_.database, visa_);
  const std::string card(statement_files::CardOfx1252());
  // The PNG bytes are built with an explicit length of 12, since a plain C string would stop at
  // the first zero byte. The last case is well-formed JSON whose 500 nested arrays alone get it
  // refused.
  const struct {
    int64_t debt;
    std::string name;
    std::string bytes;
    std::string choices;
    std::string text;
  } cases[] = {
      {visa_, "statement.pdf", card, "{}", "Choose a statement file: .ofx, .qfx, .qif or .csv."},
      {visa_ + 99, "statement.ofx", card, "{}", "There is no debt " + std::to_string(visa_ + 99) + "."},
      {visa_, "empty.ofx", "", "{}", "This file is not an OFX statement: it is empty."},
      {visa_, "picture.ofx", std::string("\x89PNG\r\n\x1a\n\0\0\0\r", 12), "{}",
       "This file is not an OFX statement: it holds binary data."},
      {visa_, "broken.ofx", card.substr(0, card.find("<BANKTRANLIST>")) + "</CCSTMTRS></OFX>", "{}",
       "This file is not an OFX statement: no transaction list was found."},
      {visa_, "a.qif", "!Type:CCard\n", "[]", "The choices for reading the file are not a JSON object."},
      {visa_, "a.qif", "!Type:CCard\n", R"({"dateOrder":"year/day"})",
       "The date order must be \"day/month\" or \"month/day\"."},
      {visa_, "a.csv", "Date,Amount\n", R"({"columns":{"date":"first"}})",
       "The column chosen for the date is not a column of the file."},
      {visa_, "a.csv", "Date,Amount\n", R"({"columns":[0]})", "The columns chosen are not a JSON object."},
      {visa_, "a.qif", "!Type:CCard\n", "{\"x\":" + std::string(500, '[') + std::string(500, ']') + "}",
       "The choices for reading the file are not a JSON object."},
  };
  for (const auto& [debt, name, bytes, choices, text] : cases) {
    SCOPED_TRACE(name + " " + choices);
    EXPECT_EQ(Refusal(debt, name, bytes, choices), text);
  }
  // Content that is not base64, and content too large to be a statement's.
  EXPECT_EQ(statements_.Read(visa_, "a.ofx", "not base64!", "{}").second.message(),
            "The file's content did not arrive whole.");
  // Each half is valid base64, but padding may stand only at the end.
  EXPECT_EQ(statements_.Read(visa_, "a.ofx", "QUJD=QUJD", "{}").second.message(),
            "The file's content did not arrive whole.");
  // Twenty million spaces are valid base64 once encoded, so it is the size that is refused.
  EXPECT_EQ(Refusal(visa_, "big.ofx", std::string(20'000'000, ' ')),
            "This file is too large for a statement: at most 10 MB can be read.");
  EXPECT_EQ(TotalInFile(home_.database, visa_), before);
  EXPECT_EQ(PaymentRowsInFile(home_.database, visa_), 0);
}

TEST(StatementReaders, HoldTheirLimitsOnChangedFixtures) {
  // The fuzz targets' checks, on each fixture with random bytes changed, cut or repeated.
  std::mt19937 random(20261231);
  const std::string_view fixtures[] = {
      statement_files::CardOfx1252(),     statement_files::CreditLineQfx(),      statement_files::CardDayMonthQif(),
      statement_files::LoanMonthDayQif(), statement_files::CardAmountCsv(),      statement_files::BankDebitCreditCsv(),
      statement_files::CardSemicolonCsv()};
  // Mostly characters with a meaning in these formats, plus bytes above 0x7F that can break a
  // character encoding, so changes hit the parsers' decisions more often than uniformly random
  // bytes would.
  const std::string alphabet = "<>/&;#x:^DTPM!\r\n\",;.- 0123456789\xC3\xA9\xE9\x80";
  for (const std::string_view fixture : fixtures) {
    for (int round = 0; round < 300; ++round) {
      std::string bytes(fixture);
      const int changes = 1 + static_cast<int>(random() % 8);
      // One to eight changes build on each other. Erasing may empty the text, and the loop must
      // stop then, because the next position is taken modulo the size.
      for (int change = 0; change < changes && !bytes.empty(); ++change) {
        const size_t at = random() % bytes.size();
        switch (random() % 3) {
          case 0: bytes[at] = alphabet[random() % alphabet.size()]; break;
          case 1: bytes.erase(at, random() % 16); break;
          // Repeats up to 63 bytes in place; substr makes a copy first, so the text is not
          // inserted from itself while it moves.
          default: bytes.insert(at, bytes.substr(at, random() % 64)); break;
        }
      }
      // Every reader gets every fixture, whatever its format, so each also meets files of the
      // wrong type. An empty string means the check found no problem.
      for (const auto check : {statement_check::CheckOfx, statement_check::CheckQif, statement_check::CheckCsv}) {
        const std::string problem = check(bytes);
        ASSERT_EQ(problem, "") << bytes;
      }
    }
  }
}

}  // namespace
