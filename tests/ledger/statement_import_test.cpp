// Statement files posted into a debt's ledger: what each fixture posts, worked by hand; never
// twice; an overlapping next statement; undo of a whole import; the ledger started from a
// statement; the choices remembered; refusals that write nothing; and the ledger's chain
// holding over random imports, payments and undos.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <string>
#include <vector>

#include "backend/ledger/statements.hpp"
#include "base/money.hpp"
#include "tests/ledger/ledger_fixture.hpp"
#include "tests/ledger/statement_files.hpp"
#include "tests/ledger/statement_request.hpp"

namespace {

using nlohmann::json;

// Every row of the debt's entries as "kind amount before after note", in the order of recording.
std::vector<std::string> EntryRowsInFile(const std::string& path, int64_t debtId) {
  SQLite::Database database(path, SQLite::OPEN_READONLY);
  SQLite::Statement query(database,
                          "SELECT kind || ' ' || amount || ' ' || balance_before || ' ' || balance_after || ' ' || "
                          "interest || ' ' || note FROM payments WHERE debt_id = ? ORDER BY id");
  query.bind(1, debtId);
  std::vector<std::string> rows;
  while (query.executeStep()) rows.push_back(query.getColumn(0).getString());
  return rows;
}

// The rows of `table`; 0 while the file has no such table.
int64_t RowsIn(const std::string& path, const std::string& table) {
  SQLite::Database database(path, SQLite::OPEN_READONLY);
  if (!database.tableExists(table)) return 0;
  return database.execAndGet("SELECT count(*) FROM " + table).getInt64();
}

// The ledger's chain: each entry starts from the balance the one before it left, adds its
// interest and amount, and the debt's total is the last entry's balance after.
void ExpectChainHolds(const std::string& path, int64_t debtId) {
  SQLite::Database database(path, SQLite::OPEN_READONLY);
  SQLite::Statement query(database,
                          "SELECT kind, amount, interest, balance_before, balance_after FROM payments WHERE debt_id = ? "
                          "ORDER BY id");
  query.bind(1, debtId);
  std::optional<base::Cents> last;
  int row = 0;
  while (query.executeStep()) {
    ++row;
    const std::string kind = query.getColumn(0).getString();
    const base::Cents amount = base::ReadCents(query.getColumn(1).getString()).value();
    const base::Cents interest = base::ReadCents(query.getColumn(2).getString()).value();
    const base::Cents before = base::ReadCents(query.getColumn(3).getString()).value();
    const base::Cents after = base::ReadCents(query.getColumn(4).getString()).value();
    if (last) {
      EXPECT_EQ(before, *last) << "entry " << row;
    }
    EXPECT_EQ(after, before + interest + (kind == "payment" ? -amount : amount)) << "entry " << row;
    if (kind == "payment" || kind == "charge" || kind == "interest") {
      EXPECT_GT(amount, 0) << "entry " << row;
    }
    if (kind == "statement") {
      EXPECT_GE(after, 0) << "entry " << row;
    }
    last = after;
  }
  if (last) {
    EXPECT_EQ(TotalInFile(path, debtId), base::CentsText(*last));
  }
}

class StatementImportTest : public testing::Test {
 protected:
  std::pair<std::string, base::Status> Read(int64_t debt, const std::string& name, std::string_view bytes,
                                            const std::string& choices = "{}") {
    return statements_.Read(debt, name, Base64(bytes), choices);
  }
  std::pair<std::string, base::Status> Import(int64_t debt, const std::string& name, std::string_view bytes,
                                              const std::string& choices = "{}") {
    return statements_.Import(debt, name, Base64(bytes), choices);
  }
  json Preview(int64_t debt, const std::string& name, std::string_view bytes, const std::string& choices = "{}") {
    const auto [answer, status] = Read(debt, name, bytes, choices);
    EXPECT_TRUE(status.ok()) << name << ": " << status.message();
    return status.ok() ? json::parse(answer) : json();
  }
  json Imported(int64_t debt, const std::string& name, std::string_view bytes, const std::string& choices = "{}") {
    const auto [answer, status] = Import(debt, name, bytes, choices);
    EXPECT_TRUE(status.ok()) << status.message();
    return status.ok() ? json::parse(answer) : json();
  }
  // The file's state a refused call must leave: the debt's row, its entries, the imports and
  // (unless `choices` is false: an undo keeps them) the choices remembered.
  std::vector<std::string> Snapshot(int64_t debt, bool choices = true) {
    std::vector<std::string> out = EntryRowsInFile(home_.database, debt);
    out.push_back(TotalInFile(home_.database, debt));
    out.push_back(BalanceDateInFile(home_.database, debt));
    out.push_back(std::to_string(RowsIn(home_.database, "statement_imports")));
    if (choices) out.push_back(std::to_string(RowsIn(home_.database, "import_choices")));
    return out;
  }
  json History(int64_t debt) { return json::parse(home_.payments.History(debt).first); }

  LedgerHome home_;
  // Created on 1 December 2026: the balance date of each debt below.
  ledger::Statements statements_{*home_.debts, home_.database, [] { return kToday; }};
};

// Each fixture into a debt of its own, worked by hand from the file's lines after 1 December
// (the balance date): a charge adds, a payment takes off, no interest is estimated.
TEST_F(StatementImportTest, EachFixturePostsItsNewLinesAndTheBalanceWorkedByHand) {
  const struct {
    std::string name;
    std::string_view bytes;
    std::string total;
    std::vector<std::string> rows;  // kind amount before after interest note
    std::string balance, on;
    std::string difference;  // "" for none
  } cases[] = {
      // 30 November is counted in the balance; the statement of 31 December closes the import
      // and shows the $22.49 its lines do not explain as other changes.
      {"card.ofx", statement_files::CardOfx1252(), "1700.00",
       {"payment 250.00 1700.00 1450.00 0.00 PAYMENT - THANK YOU", "charge 12.50 1450.00 1462.50 0.00 H&M STORE 0042",
        "payment 19.99 1462.50 1442.51 0.00 H&M STORE 0042 RETURN", "charge 35.00 1442.51 1477.51 0.00 LATE PAYMENT",
        "interest 23.47 1477.51 1500.98 0.00 INTEREST CHARGE ON PURCHASES", "statement 22.49 1500.98 1523.47 0.00 "},
       "1523.47", "2026-12-31", "22.49"},
      // A cash advance is a charge, the service charge's memo is in its note; the lender's balance
      // is the ledger's own sum.
      {"credit.qfx", statement_files::CreditLineQfx(), "2000.00",
       {"charge 500.00 2000.00 2500.00 0.00 ADVANCE TO CHECKING", "payment 200.00 2500.00 2300.00 0.00 ONLINE PAYMENT",
        "charge 5.00 2300.00 2305.00 0.00 MONTHLY SERVICE (Barnes & Noble \u2013 n\u00e9e)",
        "interest 8.31 2305.00 2313.31 0.00 INTEREST", "statement 0.00 2313.31 2313.31 0.00 "},
       "2313.31", "2026-12-31", "0.00"},
      // Day/month dates; two equal coffees on one day are two lines.
      {"card.qif", statement_files::CardDayMonthQif(), "1000.00",
       {"charge 45.00 1000.00 1045.00 0.00 Tesco Metro", "charge 3.50 1045.00 1048.50 0.00 Coffee Corner",
        "charge 3.50 1048.50 1052.00 0.00 Coffee Corner", "charge 1234.56 1052.00 2286.56 0.00 John Lewis (Sofa)",
        "payment 500.00 2286.56 1786.56 0.00 Payment received, thank you"},
       "1786.56", "2026-12-20", ""},
      {"loan.qif", statement_files::LoanMonthDayQif(), "5000.00",
       {"interest 12.34 5000.00 5012.34 0.00 Interest", "payment 250.00 5012.34 4762.34 0.00 Payment",
        "charge 5.00 4762.34 4767.34 0.00 Late fee"},
       "4767.34", "2026-12-31", ""},
      // Dated by its post date: the coffee bought on 1 December posted on the 2nd.
      {"card.csv", statement_files::CardAmountCsv(), "1000.00",
       {"charge 5.75 1000.00 1005.75 0.00 STARBUCKS #123, SEATTLE", "payment 200.00 1005.75 805.75 0.00 ONLINE PAYMENT",
        "charge 29.00 805.75 834.75 0.00 LATE FEE", "interest 11.02 834.75 845.77 0.00 INTEREST CHARGE (said \"thanks\")"},
       "845.77", "2026-12-31", ""},
      {"bank.csv", statement_files::BankDebitCreditCsv(), "2000.00",
       {"charge 54.20 2000.00 2054.20 0.00 Grocery store", "payment 300.00 2054.20 1754.20 0.00 Payment received",
        "payment 19.99 1754.20 1734.21 0.00 Refund, shoes", "interest 1002.07 1734.21 2736.28 0.00 Interest"},
       "2736.28", "2026-12-31", ""},
      {"semicolon.csv", statement_files::CardSemicolonCsv(), "1000.00",
       {"charge 1234.56 1000.00 2234.56 0.00 Supermarch\u00e9 Lumi\u00e8re",
        "payment 500.00 2234.56 1734.56 0.00 Paiement re\u00e7u", "interest 7.50 1734.56 1742.06 0.00 Interest; December"},
       "1742.06", "2026-12-31", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t debt = home_.AddDebt("Debt " + c.name, c.total);
    const json preview = Preview(debt, c.name, c.bytes);
    int64_t lines = 0;
    for (const std::string& row : c.rows) lines += row.rfind("statement", 0) != 0;
    EXPECT_EQ(preview["newCount"], lines);
    EXPECT_EQ(preview["after"], json({{"balance", c.balance}, {"on", c.on}}));
    EXPECT_EQ(preview["refused"], nullptr);
    EXPECT_EQ(preview["balanceDate"], "2026-12-01");
    const json done = Imported(debt, c.name, c.bytes);
    EXPECT_EQ(done["imported"], lines);
    EXPECT_EQ(done["balance"], c.balance);
    EXPECT_EQ(done["on"], c.on);
    EXPECT_EQ(done["debt"]["total"], c.balance);
    EXPECT_EQ(done["difference"], c.difference.empty() ? json(nullptr) : json(c.difference));
    EXPECT_EQ(done["started"], false);
    EXPECT_EQ(EntryRowsInFile(home_.database, debt), c.rows);
    EXPECT_EQ(TotalInFile(home_.database, debt), c.balance);
    EXPECT_EQ(BalanceDateInFile(home_.database, debt), c.on);
    ExpectChainHolds(home_.database, debt);
    // History names the import of each entry.
    const json history = History(debt);
    ASSERT_EQ(history.size(), c.rows.size());
    for (const json& entry : history) {
      EXPECT_EQ(entry["import"], json({{"id", done["importId"]}, {"on", c.on}, {"entries", lines}}));
    }
  }
}

TEST_F(StatementImportTest, PreviewMarksEachLineAndTheStatement) {
  const int64_t visa = home_.AddDebt("Visa", "1700.00");
  const json preview = Preview(visa, "card.ofx", statement_files::CardOfx1252());
  const json& lines = preview["accounts"][0]["lines"];
  const char* statuses[] = {"counted", "new", "new", "new", "new", "new"};
  const char* kinds[] = {"charge", "payment", "charge", "payment", "charge", "interest"};
  for (size_t at = 0; at < 6; ++at) {
    EXPECT_EQ(lines[at]["status"], statuses[at]) << at;
    EXPECT_EQ(lines[at]["entryKind"], kinds[at]) << at;
  }
  EXPECT_EQ(lines[5]["entryAmount"], "23.47");
  EXPECT_EQ(lines[5]["amount"], "-23.47");
  EXPECT_EQ(preview["statement"], json({{"balance", "1523.47"}, {"on", "2026-12-31"}}));
  EXPECT_EQ(preview["difference"], "22.49");
  EXPECT_EQ(preview["remembered"], json::object());
  EXPECT_EQ(preview["chosen"]["account"], "4111222233334444");
  EXPECT_EQ(preview["chosen"]["reversed"], false);
  // The debt has no entries but its balance date is after the first line: it may start here.
  EXPECT_EQ(preview["startOffer"], json({{"balanceDate", "2026-11-29"}, {"balance", "1677.49"}}));
  // Reading wrote nothing.
  EXPECT_EQ(PaymentRowsInFile(home_.database, visa), 0);
  EXPECT_EQ(TotalInFile(home_.database, visa), "1700.00");
}

// The same file again posts nothing: the preview shows nothing new, and Import, whose button
// is then disabled, refuses with a text. The next statement, overlapping this one, posts only
// its new lines.
TEST_F(StatementImportTest, NeverPostsALineTwice) {
  const int64_t visa = home_.AddDebt("Visa", "1700.00");
  const std::string card(statement_files::CardOfx1252());
  ASSERT_EQ(Imported(visa, "card.ofx", card)["imported"], 5);
  const std::vector<std::string> after = Snapshot(visa);
  const json again = Preview(visa, "card.ofx", card);
  EXPECT_EQ(again["newCount"], 0);
  for (const json& line : again["accounts"][0]["lines"]) EXPECT_NE(line["status"], "new");
  EXPECT_EQ(again["accounts"][0]["lines"][1]["status"], "imported");
  EXPECT_EQ(again["refused"], "Nothing in this statement is new to Visa.");
  EXPECT_EQ(again["after"], json({{"balance", "1523.47"}, {"on", "2026-12-31"}}));
  EXPECT_EQ(again["difference"], "0.00");
  EXPECT_EQ(again["startOffer"], nullptr);
  EXPECT_EQ(Import(visa, "card.ofx", card).second.message(), "Nothing in this statement is new to Visa.");
  EXPECT_EQ(Snapshot(visa), after);

  // January's file repeats December's last line with its FITID and brings two more.
  std::string next = card;
  const std::string extra =
      "<STMTTRN>\r\n<TRNTYPE>DEBIT\r\n<DTPOSTED>20270104\r\n<TRNAMT>-10.00\r\n<FITID>2027010401\r\n<NAME>BOOKS\r\n"
      "</STMTTRN>\r\n<STMTTRN>\r\n<TRNTYPE>CREDIT\r\n<DTPOSTED>20270110\r\n<TRNAMT>100.00\r\n<FITID>2027011001\r\n"
      "<NAME>PAYMENT\r\n</STMTTRN>\r\n";
  next.insert(next.find("</BANKTRANLIST>"), extra);
  next.replace(next.find("<BALAMT>-1523.47"), 16, "<BALAMT>-1433.47");
  next.replace(next.find("<DTASOF>20261231235959"), 22, "<DTASOF>20270131000000");
  const json overlap = Imported(visa, "january.ofx", next);
  EXPECT_EQ(overlap["imported"], 2);
  EXPECT_EQ(overlap["balance"], "1433.47");
  EXPECT_EQ(overlap["difference"], "0.00");
  const std::vector<std::string> rows = EntryRowsInFile(home_.database, visa);
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[6], "charge 10.00 1523.47 1533.47 0.00 BOOKS");
  EXPECT_EQ(rows[7], "payment 100.00 1533.47 1433.47 0.00 PAYMENT");
  EXPECT_EQ(rows[8], "statement 0.00 1433.47 1433.47 0.00 ");
  ExpectChainHolds(home_.database, visa);

  // Files without ids: the same line twice in one file is two lines, and the next file's copy
  // of them is not posted again.
  const int64_t store = home_.AddDebt("Store card", "100.00");
  const std::string first = "!Type:CCard\nD12/10/2026\nT-5.00\nPTea\n^\nD12/10/2026\nT-5.00\nPTea\n^\n";
  ASSERT_EQ(Imported(store, "a.qif", first)["imported"], 2);
  const std::string second = first + "D12/10/2026\nT-5.00\nPTea\n^\nD12/12/2026\nT-1.00\nPCake\n^\n";
  // Only the third tea of 10 December and the cake are new, but the third is on the balance
  // date the first import left, so it counts as in the balance.
  const json seen = Preview(store, "b.qif", second);
  EXPECT_EQ(seen["accounts"][0]["lines"][0]["status"], "imported");
  EXPECT_EQ(seen["accounts"][0]["lines"][1]["status"], "imported");
  EXPECT_EQ(seen["accounts"][0]["lines"][2]["status"], "counted");
  EXPECT_EQ(seen["accounts"][0]["lines"][3]["status"], "new");
  EXPECT_EQ(Imported(store, "b.qif", second)["balance"], "111.00");
}

TEST_F(StatementImportTest, UndoTakesTheWholeImportBack) {
  const int64_t visa = home_.AddDebt("Visa", "1700.00");
  ASSERT_TRUE(home_.payments.Record(visa, "100.00", "2026-12-02").second.ok());
  const std::vector<std::string> before = Snapshot(visa, false);
  const std::string card(statement_files::CardOfx1252());
  // The payment dated the balance 2 December: the lines after it are posted.
  const json done = Imported(visa, "card.ofx", card);
  EXPECT_EQ(done["imported"], 5);
  const auto [undone, status] = home_.payments.Undo(visa);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(json::parse(undone)["total"], "1600.00");
  EXPECT_EQ(Snapshot(visa, false), before);
  EXPECT_EQ(History(visa).size(), 1u);
  // The lines are new again, and the next undo takes back the payment alone.
  EXPECT_EQ(Preview(visa, "card.ofx", card)["newCount"], 5);
  ASSERT_TRUE(home_.payments.Undo(visa).second.ok());
  EXPECT_EQ(TotalInFile(home_.database, visa), "1700.00");
  EXPECT_EQ(BalanceDateInFile(home_.database, visa), "2026-12-01");

  // An entry after the import is undone first, alone; then the import.
  ASSERT_EQ(Imported(visa, "card.ofx", card)["balance"], "1523.47");
  ASSERT_TRUE(home_.payments.Record(visa, "23.47", "2027-01-05").second.ok());
  ASSERT_TRUE(home_.payments.Undo(visa).second.ok());
  EXPECT_EQ(TotalInFile(home_.database, visa), "1523.47");
  ASSERT_TRUE(home_.payments.Undo(visa).second.ok());
  EXPECT_EQ(TotalInFile(home_.database, visa), "1700.00");
  EXPECT_EQ(PaymentRowsInFile(home_.database, visa), 0);

  // A total edited since the import stops its undo.
  ASSERT_EQ(Imported(visa, "card.ofx", card)["balance"], "1523.47");
  SQLite::Database(home_.database, SQLite::OPEN_READWRITE).exec("UPDATE go_bills SET total = '1.00' WHERE id = " +
                                                                std::to_string(visa));
  EXPECT_EQ(home_.payments.Undo(visa).second.message(),
            "The Total Amount of Visa was edited after the import of 31 December 2026 (it is \"1.00\", not 1523.47), so "
            "that import can no longer be undone.");
}

TEST_F(StatementImportTest, StartsTheLedgerFromTheStatement) {
  const int64_t visa = home_.AddDebt("Visa", "1700.00");
  const std::string card(statement_files::CardOfx1252());
  const json preview = Preview(visa, "card.ofx", card, R"({"start":true})");
  EXPECT_EQ(preview["started"], true);
  EXPECT_EQ(preview["newCount"], 6);
  EXPECT_EQ(preview["accounts"][0]["lines"][0]["status"], "new");
  EXPECT_EQ(preview["difference"], "0.00");
  const json done = Imported(visa, "card.ofx", card, R"({"start":true})");
  EXPECT_EQ(done["started"], true);
  EXPECT_EQ(done["imported"], 6);
  EXPECT_EQ(done["balance"], "1523.47");
  const std::vector<std::string> rows = EntryRowsInFile(home_.database, visa);
  ASSERT_EQ(rows.size(), 7u);
  // The balance the file implies on 29 November, then every line, the non-ASCII payee as
  // decoded from Windows-1252.
  EXPECT_EQ(rows[0], "charge 45.00 1677.49 1722.49 0.00 CAF\u00c9 M\u00dcNCHEN (Fr\u00fchst\u00fcck \u20ac 41,20)");
  EXPECT_EQ(rows[6], "statement 0.00 1523.47 1523.47 0.00 ");
  ExpectChainHolds(home_.database, visa);
  // Undo brings back the balance typed by hand and its date.
  ASSERT_TRUE(home_.payments.Undo(visa).second.ok());
  EXPECT_EQ(TotalInFile(home_.database, visa), "1700.00");
  EXPECT_EQ(BalanceDateInFile(home_.database, visa), "2026-12-01");

  // A debt with entries is not offered a start, and asking for one changes nothing.
  ASSERT_TRUE(home_.payments.Record(visa, "1.00", "2026-12-01").second.ok());
  const json later = Preview(visa, "card.ofx", card, R"({"start":true})");
  EXPECT_EQ(later["startOffer"], nullptr);
  EXPECT_EQ(later["started"], false);
  EXPECT_EQ(later["accounts"][0]["lines"][0]["status"], "counted");
}

TEST_F(StatementImportTest, RemembersTheChoicesForTheDebt) {
  const int64_t visa = home_.AddDebt("Visa", "100.00");
  const int64_t other = home_.AddDebt("Other", "100.00");
  // A lender that writes charges as positive, in dates that cannot tell their order.
  const std::string qif = "!Type:CCard\nD02/03/2026\nT5.00\nPShop\n^\n";
  const json reversed = Preview(visa, "a.qif", qif, R"({"reversed":true,"dateOrder":"day/month"})");
  EXPECT_EQ(reversed["accounts"][0]["lines"][0]["entryKind"], "charge");
  EXPECT_EQ(reversed["accounts"][0]["lines"][0]["kind"], "Purchase");
  EXPECT_EQ(reversed["accounts"][0]["lines"][0]["amount"], "-5.00");
  // Dated 2 March 2026, before the balance date, it counts in the balance.
  EXPECT_EQ(reversed["accounts"][0]["lines"][0]["status"], "counted");
  const std::string later = "!Type:CCard\nD02/12/2026\nT5.00\nPShop\n^\n";
  ASSERT_EQ(Imported(visa, "a.qif", later, R"({"reversed":true,"dateOrder":"day/month"})")["balance"], "105.00");
  const json next = Preview(visa, "b.qif", "!Type:CCard\nD03/12/2026\nT7.00\nPShop\n^\n");
  EXPECT_EQ(next["remembered"]["reversed"], true);
  EXPECT_EQ(next["remembered"]["dateOrder"], "day/month");
  EXPECT_EQ(next["chosen"]["reversed"], true);
  EXPECT_EQ(next["dateOrder"], "day/month");
  EXPECT_EQ(next["accounts"][0]["lines"][0]["date"], "2026-12-03");
  EXPECT_EQ(next["accounts"][0]["lines"][0]["entryKind"], "charge");
  // A choice given overrides the remembered one; another debt remembers nothing.
  EXPECT_EQ(Preview(visa, "b.qif", "!Type:CCard\nD03/12/2026\nT7.00\nPShop\n^\n", R"({"reversed":false})")
                ["accounts"][0]["lines"][0]["entryKind"],
            "payment");
  EXPECT_EQ(Preview(other, "b.qif", "!Type:CCard\nD03/12/2026\nT7.00\nPShop\n^\n")["remembered"], json::object());

  // CSV columns are remembered with the header they were chosen for.
  const std::string csv = "When;What;Paid;Got\n05.12.2026;Shop;3,00;\n";
  const std::string columns = R"({"columns":{"date":0,"description":1,"debit":2,"credit":3},"dateOrder":"day/month"})";
  ASSERT_EQ(Imported(other, "a.csv", csv, columns)["balance"], "103.00");
  const json same = Preview(other, "b.csv", "When;What;Paid;Got\n06.12.2026;Shop;4,00;\n");
  EXPECT_EQ(same["csv"]["columns"]["debit"], 2);
  EXPECT_EQ(same["newCount"], 1);
  const json changed = Preview(other, "c.csv", "Date;Amount\n06.12.2026;-4,00\n");
  EXPECT_EQ(changed["csv"]["columns"]["amount"], 1);
  EXPECT_EQ(changed["newCount"], 1);

  // A header of long names, far longer than the choices the page may send, is remembered too.
  std::string header;
  for (int column = 0; column < 20; ++column) header += (column ? ";" : "") + std::string(300, char('a' + column));
  const std::string wide = header + "\n07.12.2026;Shop;2,00" + std::string(17, ';') + "\n";
  ASSERT_EQ(Imported(other, "wide.csv", wide, R"({"columns":{"date":0,"description":1,"amount":2},"reversed":true})")
                ["balance"], "105.00");
  const json again = Preview(other, "wide.csv", header + "\n08.12.2026;Shop;1,00" + std::string(17, ';') + "\n");
  EXPECT_EQ(again["csv"]["columns"]["amount"], 2);
  EXPECT_EQ(again["chosen"]["reversed"], true);
  EXPECT_EQ(again["after"]["balance"], "106.00");
}

// A file of two cards: the first is read until the user chooses, and the choice is remembered.
TEST_F(StatementImportTest, PostsTheAccountChosenAndRemembersIt) {
  const int64_t visa = home_.AddDebt("Visa", "1700.00");
  std::string card(statement_files::CardOfx1252());
  const size_t from = card.find("<CCSTMTTRNRS>");
  const size_t to = card.find("</CCSTMTTRNRS>") + std::string("</CCSTMTTRNRS>").size();
  std::string second = card.substr(from, to - from);
  second.replace(second.find("4111222233334444"), 16, "5500000000009999");
  second.replace(second.find("<TRNAMT>250.00"), 14, "<TRNAMT>150.00");
  card.insert(to, "\r\n" + second);
  const json first = Preview(visa, "two.ofx", card);
  ASSERT_EQ(first["accounts"].size(), 2u);
  EXPECT_EQ(first["chosen"]["account"], "4111222233334444");
  EXPECT_EQ(first["accounts"][1]["lines"][1].contains("status"), false);
  const std::string choice = R"({"account":"5500000000009999"})";
  const json chosen = Preview(visa, "two.ofx", card, choice);
  EXPECT_EQ(chosen["chosen"]["account"], "5500000000009999");
  EXPECT_EQ(chosen["accounts"][1]["lines"][1]["status"], "new");
  EXPECT_EQ(chosen["accounts"][0]["lines"][1].contains("status"), false);
  EXPECT_EQ(chosen["difference"], "-77.51");
  // The $150 payment instead of $250: $100 more owed before the statement's other changes.
  const json done = Imported(visa, "two.ofx", card, choice);
  EXPECT_EQ(done["balance"], "1523.47");
  EXPECT_EQ(EntryRowsInFile(home_.database, visa)[0], "payment 150.00 1700.00 1550.00 0.00 PAYMENT - THANK YOU");
  EXPECT_EQ(Preview(visa, "two.ofx", card)["chosen"]["account"], "5500000000009999");
  // The other card's lines, of another origin, are not taken as imported; dated before the
  // balance date the import left, they count as in the balance.
  EXPECT_EQ(Preview(visa, "two.ofx", card, R"({"account":"4111222233334444"})")["accounts"][0]["lines"][2]["status"],
            "counted");
}

// A deleted debt takes its imports and remembered choices along: a later debt given its id
// starts with none.
TEST_F(StatementImportTest, ADeletedDebtTakesItsImportsAlong) {
  const int64_t visa = home_.AddDebt("Visa", "1700.00");
  ASSERT_TRUE(Imported(visa, "card.ofx", statement_files::CardOfx1252(), R"({"reversed":false})").is_object());
  ASSERT_EQ(RowsIn(home_.database, "statement_imports"), 1);
  ASSERT_TRUE(home_.debts->DeleteDebtItem(visa).ok());
  EXPECT_EQ(RowsIn(home_.database, "statement_imports"), 0);
  EXPECT_EQ(RowsIn(home_.database, "imported_entries"), 0);
  EXPECT_EQ(RowsIn(home_.database, "import_choices"), 0);
  EXPECT_EQ(PaymentRowsInFile(home_.database, visa), 0);
}

TEST_F(StatementImportTest, RefusesAndWritesNothing) {
  const int64_t visa = home_.AddDebt("Visa", "10.00");
  const std::vector<std::string> before = Snapshot(visa);
  const std::string card(statement_files::CardOfx1252());
  const struct {
    std::string name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"broken.ofx", card.substr(0, card.find("<BANKTRANLIST>")) + "</CCSTMTRS></OFX>",
       "This file is not an OFX statement: no transaction list was found."},
      {"picture.ofx", std::string("\x89PNG\r\n\x1a\n\0\0\0\r", 12), "This file is not an OFX statement: it holds binary data."},
      {"empty.qif", "", "This file is not a QIF statement: it is empty."},
      {"big.csv", std::string(20'000'000, 'a'), "This file is too large for a statement: at most 10 MB can be read."},
      // 20 March 2027 is after today (15 March): the whole import is refused.
      {"future.qif", "!Type:CCard\nD12/20/2026\nT-5.00\nPShop\n^\nD03/20/2027\nT-5.00\nPLater\n^\n",
       "The line of 2027-03-20 (Later) is dated after today, so nothing in this statement can be imported."},
      // The card's payment of $250 on 5 December pays more than the $10.00 owed.
      {"card.ofx", card,
       "The payment of $250.00 on 5 December 2026 pays more than the $10.00 owed then, so this statement cannot be "
       "imported. To pay off more than is owed, edit the balance."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [answer, status] = Import(visa, c.name, c.bytes);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(answer, "");
    EXPECT_EQ(status.message().substr(0, c.text.size()), c.text);
    EXPECT_EQ(Snapshot(visa), before);
  }
  // The preview says why the import would be refused.
  EXPECT_EQ(Preview(visa, "future.qif", "!Type:CCard\nD03/20/2027\nT-5.00\nPLater\n^\n")["refused"],
            "The line of 2027-03-20 (Later) is dated after today, so nothing in this statement can be imported.");
  // Interest entries come from statement files alone.
  EXPECT_EQ(home_.payments.Post(R"({"kind":"interest","debtId":)" + std::to_string(visa) +
                                R"(,"on":"2027-01-01","amount":"1"})").second.message(),
            "The kind \"interest\" is not one of payment, charge or statement.");
  EXPECT_EQ(Snapshot(visa), before);
}

// Random files of random lines, imported, overlapping, with payments recorded and undos
// between them: after every step each entry follows the one before it, the total is the last
// balance after, and no origin is in the ledger twice.
TEST_F(StatementImportTest, TheLedgerHoldsOverRandomImportsAndUndos) {
  std::mt19937 random(20270105);
  const int64_t debt = home_.AddDebt("Random", "5000.00");
  int day = 0;  // days after 1 December 2026
  const auto dateOf = [](int offset) {
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::year(2026) / 12 / 1} +
                                           std::chrono::days(offset)};
    char text[16];
    std::snprintf(text, sizeof text, "%02u/%02u/%04d", unsigned(date.month()), unsigned(date.day()), int(date.year()));
    return std::string(text);
  };
  std::vector<std::string> files;
  for (int step = 0; step < 60; ++step) {
    SCOPED_TRACE(step);
    const int what = std::uniform_int_distribution<int>(0, 9)(random);
    if (what < 6) {
      // A file overlapping the last one by a few lines, or a new one.
      std::string file = "!Type:CCard\n";
      const int lines = std::uniform_int_distribution<int>(1, 6)(random);
      if (!files.empty() && what < 3) file = files.back();
      for (int i = 0; i < lines; ++i) {
        day += std::uniform_int_distribution<int>(0, 2)(random);
        const int cents = std::uniform_int_distribution<int>(1, 20000)(random);
        const bool payment = std::uniform_int_distribution<int>(0, 3)(random) == 0;
        file += "D" + dateOf(day) + "\nT" + (payment ? "" : "-") + base::CentsText(cents) + "\nP" +
                (cents % 5 == 0 ? "INTEREST" : "Shop") + "\n^\n";
      }
      files.push_back(file);
      // Refused when nothing is new or a payment pays more than is owed; else the answer is the file's.
      const auto [answer, status] = Import(debt, "r.qif", file);
      if (status.ok()) {
        EXPECT_EQ(json::parse(answer)["balance"], TotalInFile(home_.database, debt));
      }
    } else if (what < 8) {
      (void)home_.payments.Undo(debt);
    } else {
      day += 1;
      const std::string on = dateOf(day);
      const std::string iso = on.substr(6, 4) + "-" + on.substr(0, 2) + "-" + on.substr(3, 2);
      (void)home_.payments.Record(debt, "10.00", iso);
    }
    ExpectChainHolds(home_.database, debt);
    SQLite::Database database(home_.database, SQLite::OPEN_READONLY);
    if (!database.tableExists("imported_entries")) continue;
    EXPECT_EQ(database.execAndGet("SELECT count(*) FROM (SELECT origin FROM imported_entries WHERE origin IS NOT NULL "
                                  "GROUP BY debt_id, origin HAVING count(*) > 1)").getInt64(), 0);
    EXPECT_EQ(database.execAndGet("SELECT count(*) FROM statement_imports i WHERE entries != (SELECT count(*) FROM "
                                  "imported_entries e JOIN payments p ON p.id = e.entry_id WHERE e.import_id = i.id "
                                  "AND p.kind != 'statement')").getInt64(), 0);
    EXPECT_EQ(database.execAndGet("SELECT count(*) FROM imported_entries e WHERE NOT EXISTS (SELECT 1 FROM payments p "
                                  "WHERE p.id = e.entry_id)").getInt64(), 0);
  }
}

}  // namespace
