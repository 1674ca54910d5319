// Payments recorded against the debts of debt.db: the table of records, undos and refusals,
// the history and progress answers, an older file that gains the table, and recordings made
// at the same time.
#include "backend/ledger/payments.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "backend/ledger/payments_store.hpp"
#include "tests/ledger/ledger_fixture.hpp"
#include "tests/support/log_capture.hpp"

namespace {

using nlohmann::json;

// What a case does to the debt "Card" (total `total`, identity `card`) after its `before` steps.
struct Case {
  // Also becomes part of the generated test name, where each character that is not a letter or
  // digit turns into an underscore. Two names that differ only in punctuation would therefore
  // collide.
  const char* name;
  std::string total;
  // Returns nothing, so the steps may use ASSERT macros, which need a void function. The test
  // checks for such a failure before it goes on.
  std::function<void(LedgerHome&, int64_t card)> before;
  std::function<std::pair<std::string, base::Status>(LedgerHome&, int64_t card)> act;
  // Compared word for word with the status message, so a change of wording in the ledger has to be
  // made here too.
  std::string refusal;      // empty: the action succeeds
  // Compared as text, not as a number. A recorded payment rewrites the total with two decimals
  // ("500" less 120.5 gives "379.50"), while a refused one must leave it exactly as typed
  // ("1234.5" stays "1234.5").
  std::string totalAfter;   // the card's Total Amount afterwards, in the file and in the list
  // Counts the debt's rows of every kind in the payments table, so an entry made by editing the
  // total counts as well.
  int64_t paymentsAfter;    // the card's payment rows afterwards
};

// GoogleTest finds this overload by argument lookup and prints the case's name in failure messages
// instead of the bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Copies its arguments into the closure, because the closure is stored in the table and runs long
// after this call has returned. The default day lies between the balance date, 1 December 2026,
// and the fixture's today, 15 March 2027, so a case that gives no date cannot be refused for its
// date.
auto Pay(std::string amount, std::string paidOn = "2027-03-01") {
  return [=](LedgerHome& home, int64_t card) { return home.payments.Record(card, amount, paidOn); };
}
auto UndoIt() {
  return [](LedgerHome& home, int64_t card) { return home.payments.Undo(card); };
}
// A preparing step: unlike Pay it asserts success itself, so that a payment refused here is not
// taken for the result of the action under test. Its default day is a month before Pay's.
auto Paid(std::string amount, std::string paidOn = "2027-02-01") {
  return [=](LedgerHome& home, int64_t card) { ASSERT_TRUE(home.payments.Record(card, amount, paidOn).second.ok()); };
}
// Edits through the debt service, not the ledger. Besides the total it moves the rate from the
// fixture's "0" to "19.9"; the other fields keep the values AddDebt gave them.
auto EditedTotal(std::string total) {
  return [=](LedgerHome& home, int64_t card) {
    ASSERT_TRUE(home.debts->UpdateDebtItem(card, 5, total, "25", "50", "19.9", "Card", "Credit Card").ok());
  };
}
void Nothing(LedgerHome&, int64_t) {}

const std::vector<Case>& Cases() {
  // Amounts are read up to the first character that cannot belong to a number, then rounded to the
  // cent: " 50abc" pays 50.00, 0.005 pays 0.01, and 0.004 becomes 0.00 and is refused. The same
  // reading applies to totals: "1,000" counts as 1 because it stops at the comma, which is why a
  // payment of 1 leaves "0.00". An amount as large as 1e300 is held at a ceiling, shown in its
  // message as $100,000,000,000.01, and is then refused like any other amount above the balance.
  static const std::vector<Case> cases = {
      {"records", "500", Nothing, Pay("120.5"), "", "379.50", 1},
      {"reads the amount by the leading-number rule", "500.00", Nothing, Pay(" 50abc"), "", "450.00", 1},
      {"rounds the amount to the cent", "500.00", Nothing, Pay("0.005"), "", "499.99", 1},
      {"pays off the whole balance", "1,000", Nothing, Pay("1"), "", "0.00", 1},
      {"takes today's date", "500", Nothing, Pay("1", "2027-03-15"), "", "499.00", 1},
      {"takes the balance date", "500", Nothing, Pay("1", "2026-12-01"), "", "499.00", 1},
      {"refuses a day before the balance date", "500", Nothing, Pay("1", "2026-11-30"),
       "The balance of Card is known as of 1 December 2026; an entry cannot be dated before it.", "500", 0},
      {"refuses a total that is not a number", "lots", Nothing, Pay("10"),
       "The Total Amount of Card (\"lots\") is not a number, so it cannot take a payment. Edit the debt to give it one.",
       "lots", 0},
      {"refuses an amount that is not a number", "500", Nothing, Pay("abc"), "The amount \"abc\" is not a number.",
       "500", 0},
      {"refuses 0", "500", Nothing, Pay("0"), "The amount must be more than $0.00.", "500", 0},
      {"refuses an empty amount, read as 0", "500", Nothing, Pay(""), "The amount must be more than $0.00.", "500", 0},
      {"refuses less than a cent", "500", Nothing, Pay("0.004"), "The amount must be more than $0.00.", "500", 0},
      {"refuses a negative amount", "500", Nothing, Pay("-5"), "The amount must be more than $0.00.", "500", 0},
      {"refuses more than the balance", "1234.5", Nothing, Pay("1234.51"),
       "The payment of $1,234.51 pays more than the $1,234.50 owed on 1 March 2027. To pay off more than is owed, "
       "edit the balance.",
       "1234.5", 0},
      {"refuses any payment of a debt paid off", "0", Nothing, Pay("0.01"),
       "The payment of $0.01 pays more than the $0.00 owed on 1 March 2027. To pay off more than is owed, edit the "
       "balance.",
       "0", 0},
      {"refuses an amount beyond any balance", "500", Nothing, Pay("1e300"),
       "The payment of $100,000,000,000.01 pays more than the $500.00 owed on 1 March 2027. To pay off more than is "
       "owed, edit the balance.",
       "500", 0},
      {"refuses a day the month does not have", "500", Nothing, Pay("1", "2027-02-29"),
       "The date \"2027-02-29\" is not a date written YYYY-MM-DD.", "500", 0},
      {"refuses a date in another form", "500", Nothing, Pay("1", "1/3/2027"),
       "The date \"1/3/2027\" is not a date written YYYY-MM-DD.", "500", 0},
      {"refuses a date with a sign", "500", Nothing, Pay("1", "2027-+3-01"),
       "The date \"2027-+3-01\" is not a date written YYYY-MM-DD.", "500", 0},
      {"refuses a future date", "500", Nothing, Pay("1", "2027-03-16"), "The date 16 March 2027 is after today.", "500",
       0},
      {"refuses a date before 1900", "500", Nothing, Pay("1", "1899-12-31"), "The date 31 December 1899 is before 1900.",
       "500", 0},
      {"refuses an unknown debt", "500", Nothing,
       [](LedgerHome& home, int64_t card) { return home.payments.Record(card + 2, "1", "2027-03-01"); },
       "There is no debt with id 3.", "500", 0},
      {"undoes the last payment", "500", Paid("100"), UndoIt(), "", "500.00", 0},
      {"undoes only the last of two", "500",
       [](LedgerHome& home, int64_t card) {
         // Paid returns a closure, which is called here at once. The total goes from 500 to 400.00
         // to 350.00, and one undo brings it back to 400.00 with the January row still there.
         Paid("100", "2027-01-01")(home, card);
         Paid("50", "2027-03-01")(home, card);
       },
       UndoIt(), "", "400.00", 1},
      {"undoes after an edit that kept the amount", "500", [](LedgerHome& home, int64_t card) {
         Paid("100")(home, card);
         // "400" and the stored "400.00" are the same amount, so this edit adds no entry and the
         // undo reaches the payment: 500.00 with no rows left. The changed rate does not stand in
         // the way either.
         EditedTotal("400")(home, card);
       },
       UndoIt(), "", "500.00", 0},
      // An edit of the total is an entry of its own, which Undo takes back first.
      {"undoes an edit of the total", "500", [](LedgerHome& home, int64_t card) {
         Paid("100")(home, card);
         // 380 differs from the 400.00 left by the payment, so the edit adds a second row. The
         // undo removes that row and restores 400.00; the payment's row stays.
         EditedTotal("380")(home, card);
       },
       UndoIt(), "", "400.00", 1},
      // A total changed in the file by other means (or by an edit before edits were entries)
      // leaves the entries behind: the payment can no longer be undone.
      {"refuses an undo after a total changed outside the ledger", "500", [](LedgerHome& home, int64_t card) {
         Paid("100")(home, card);
         // Writes with plain SQL, so no entry records the change. The connection is a temporary
         // that closes at the end of this statement, before the undo opens the file.
         SQLite::Database(home.database, SQLite::OPEN_READWRITE)
             .exec("UPDATE go_bills SET total = '380' WHERE id = " + std::to_string(card));
       },
       UndoIt(),
       "The Total Amount of Card was edited after the payment of $100.00 on 1 February 2027 (it is \"380\", not 400.00), "
       "so that payment can no longer be undone.",
       "380", 1},
      {"refuses an undo with no payments", "500", Nothing, UndoIt(), "There is no entry of Card to undo.", "500", 0},
      {"refuses an undo of an unknown debt", "500", Nothing,
       [](LedgerHome& home, int64_t card) { return home.payments.Undo(card + 7); }, "There is no debt with id 8.",
       "500", 0},
      {"deleting a debt removes its payments", "500", Paid("100"),
       [](LedgerHome& home, int64_t card) {
         // EXPECT rather than ASSERT, because this lambda returns a value and the ASSERT macros
         // compile only in functions that return void.
         EXPECT_TRUE(home.debts->DeleteDebtItem(card).ok());
         // A debt stored again under the same identity starts with no history.
         EXPECT_TRUE(home.debts->CreateDebtItem(card, 5, "500", "25", "50", "19.9", "Card", "Credit Card").ok());
         // History serves as the action here: it answers "[]", which is a non-empty string with a
         // good status, and so passes the test's check for success.
         return home.payments.History(card);
       },
       "", "500", 0},
  };
  return cases;
}

class PaymentCases : public testing::TestWithParam<Case> {};

// Checks each outcome in three places: the rows in the file, the ledger's history and the debt
// service's list. A refusal goes through the same checks as a success, which shows that it left
// neither a changed total nor a stray row behind.
TEST_P(PaymentCases, ChangeTheTotalAndThePaymentsTogetherOrNeither) {
  const Case& c = GetParam();
  test_support::LogCapture quiet;
  LedgerHome home;
  const int64_t card = home.AddDebt("Card", c.total);
  const int64_t other = home.AddDebt("Other", "70");
  // The table relies on these identities: the card is 1 and Other is 2, so card + 2 and card + 7
  // name no debt and the messages can spell out 3 and 8.
  ASSERT_EQ(card, 1);
  // A failed ASSERT inside a step returns from that step alone; this wrapper is what ends the test
  // as well.
  ASSERT_NO_FATAL_FAILURE(c.before(home, card));
  const auto [answer, status] = c.act(home, card);
  if (c.refusal.empty()) {
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_FALSE(answer.empty());
  } else {
    EXPECT_EQ(status.message(), c.refusal);
  }
  EXPECT_EQ(TotalInFile(home.database, card), c.totalAfter);
  EXPECT_EQ(PaymentRowsInFile(home.database, card), c.paymentsAfter);
  EXPECT_EQ(json::parse(home.payments.History(card).first).size(), static_cast<size_t>(c.paymentsAfter));
  // The service's own list holds what the file holds, and the other debt is untouched.
  const std::vector<debt::GoBill> listed = home.debts->RetrieveDebts().value();
  ASSERT_EQ(listed.size(), 2u);
  // Expects the card ahead of Other, also in the case that deletes the card and stores it again
  // under identity 1.
  EXPECT_EQ(listed[0].Total, c.totalAfter);
  // Still "70" as typed and not "70.00", so even a rewrite to the same amount would show.
  EXPECT_EQ(TotalInFile(home.database, other), "70");
  EXPECT_EQ(PaymentRowsInFile(home.database, other), 0);
}

INSTANTIATE_TEST_SUITE_P(Payments, PaymentCases, testing::ValuesIn(Cases()), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    // GoogleTest allows only letters, digits and underscores in these names. The cast is needed
    // because std::isalnum is undefined for negative values, which a plain char can hold.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

// The answers of Record and Undo are the debt's record; Record changes only the total.
TEST(Payments, RecordAndUndoAnswerTheDebtAsStored) {
  LedgerHome home;
  // The quotation marks in the name check that the answer is escaped properly; otherwise it would
  // not parse below.
  const int64_t card = home.AddDebt("Card \"Gold\"", "250");
  const auto [recorded, status] = home.payments.Record(card, "20", "2027-03-02");
  ASSERT_TRUE(status.ok()) << status.message();
  // Both sides are parsed, so the order of keys and the spacing do not matter. The total turns
  // into "230.00" while the minimum, the actual payment and the rate keep the text they were
  // created with.
  EXPECT_EQ(json::parse(recorded), json::parse(R"({"id":1,"dueDay":5,"name":"Card \"Gold\"","type":"Credit Card",
      "total":"230.00","monthlyMin":"25","monthlyActual":"50","interest":"0"})"));
  // Undo restores the amount, not the typed text: "250" comes back as "250.00".
  EXPECT_EQ(json::parse(home.payments.Undo(card).first)["total"], "250.00");
}

TEST(Payments, HistoryIsNewestFirstWithEveryField) {
  LedgerHome home;
  const int64_t card = home.AddDebt("Card", "1000");
  const int64_t loan = home.AddDebt("Loan", "90");
  // The loan's payment is recorded between the card's, so the card's history has to pick its rows
  // by debt. The last two payments share a day, and only the order of recording can tell them
  // apart.
  for (const auto& [id, amount, date] : std::vector<std::tuple<int64_t, std::string, std::string>>{
           {card, "100", "2027-01-10"}, {loan, "40", "2027-02-01"}, {card, "25", "2027-03-01"}, {card, "50", "2027-03-01"}}) {
    ASSERT_TRUE(home.payments.Record(id, amount, date).second.ok());
  }
  const json history = json::parse(home.payments.History(card).first);
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0]["paidOn"], "2027-03-01");
  // Two payments of one day: the one recorded later first.
  EXPECT_EQ(history[0]["amount"], "50.00");
  EXPECT_EQ(history[1]["amount"], "25.00");
  EXPECT_EQ(history[2]["amount"], "100.00");
  // The card's balance runs 1000, 900, 875, 825. The oldest entry shows the first step and the
  // newest the last.
  EXPECT_EQ(history[2]["balanceBefore"], "1000.00");
  EXPECT_EQ(history[2]["balanceAfter"], "900.00");
  EXPECT_EQ(history[0]["balanceAfter"], "825.00");
  EXPECT_EQ(history[0]["kind"], "payment");
  EXPECT_EQ(history[0]["interest"], "0.00");
  // The principal is the amount less the interest; at the fixture's rate of 0 the interest is 0.00
  // and the whole 50.00 is principal.
  EXPECT_EQ(history[0]["principal"], "50.00");
  EXPECT_EQ(history[0]["note"], "");
  EXPECT_EQ(history[0]["debtId"], card);
  // The ledger's fixed clock gives a date but no time of day, so only the length and the closing Z
  // are checked here, not the value.
  EXPECT_EQ(history[0]["createdAt"].get<std::string>().size(), std::string("2027-03-01T00:00:00Z").size());
  EXPECT_EQ(history[0]["createdAt"].get<std::string>().back(), 'Z');
  // Every debt's, with 0.
  const json every = json::parse(home.payments.History(0).first);
  ASSERT_EQ(every.size(), 4u);
  // Across all debts the order is card 50, card 25, loan 40, card 100, which puts the loan's
  // payment third.
  EXPECT_EQ(every[2]["debtId"], loan);
  EXPECT_EQ(home.payments.History(99).second.message(), "There is no debt with id 99.");
}

// Every debt's latest entry in one answer: the one recorded last (the one Undo takes back; of
// two on one day the later); debts without entries have none; an undo brings back the one before.
TEST(Payments, LatestGivesEachDebtsLastRecordedEntry) {
  LedgerHome home;
  // With no debts at all the answer is an empty array, not an error.
  EXPECT_EQ(home.payments.Latest().first, "[]");
  const int64_t card = home.AddDebt("Card", "1000");
  const int64_t loan = home.AddDebt("Loan", "90");
  home.AddDebt("Untouched", "70");
  // The card's 50 is recorded before its 25 on the same day, so the 25 must come out as the
  // latest.
  for (const auto& [id, amount, date] : std::vector<std::tuple<int64_t, std::string, std::string>>{
           {card, "100", "2027-01-10"}, {loan, "40", "2027-02-01"}, {card, "50", "2027-03-01"},
           {card, "25", "2027-03-01"}}) {
    ASSERT_TRUE(home.payments.Record(id, amount, date).second.ok());
  }
  // Identity 2 is the loan, the second debt added. A charge after the loan's payment shows that
  // the latest entry may be of another kind.
  ASSERT_TRUE(home.payments.Post(R"({"kind":"charge","debtId":2,"on":"2027-02-03","amount":"5"})").second.ok());
  // Asks the ledger afresh at each call, so the same lambda serves before and after the undos.
  // Comparing the whole list also proves that Untouched has no entry in it.
  const auto latest = [&] {
    std::vector<std::tuple<int64_t, std::string, std::string, std::string>> found;
    for (const json& entry : json::parse(home.payments.Latest().first)) {
      found.emplace_back(entry["debtId"], entry["kind"], entry["paidOn"], entry["amount"]);
    }
    return found;
  };
  using Found = std::vector<std::tuple<int64_t, std::string, std::string, std::string>>;
  EXPECT_EQ(latest(), (Found{{card, "payment", "2027-03-01", "25.00"}, {loan, "charge", "2027-02-03", "5.00"}}));
  // In History's form.
  EXPECT_EQ(json::parse(home.payments.Latest().first)[0], json::parse(home.payments.History(card).first)[0]);
  ASSERT_TRUE(home.payments.Undo(loan).second.ok());
  ASSERT_TRUE(home.payments.Undo(card).second.ok());
  // Each undo uncovers the entry before: the loan's charge gives way to its payment of 40, and the
  // card's 25 to its 50.
  EXPECT_EQ(latest(), (Found{{card, "payment", "2027-03-01", "50.00"}, {loan, "payment", "2027-02-01", "40.00"}}));
}

TEST(Payments, ProgressGivesTheTotalOwedAtTheEndOfEachMonthWithPayments) {
  LedgerHome home;
  const int64_t card = home.AddDebt("Card", "1000");
  const int64_t loan = home.AddDebt("Loan", "500");
  home.AddDebt("Car", "2000");       // no payments: counted throughout
  home.AddDebt("Odd", "not known");  // not a number: not counted
  home.AddDebt("Paid", "-5");        // nothing owed
  EXPECT_EQ(home.payments.Progress().first, "[]");
  // Recorded out of date order: the months follow the dates.
  ASSERT_TRUE(home.payments.Record(loan, "100", "2027-03-02").second.ok());
  // Dated before the loan's payment although recorded after it. That is allowed because the two
  // belong to different debts, and the card's own balance date is 1 December 2026.
  ASSERT_TRUE(home.payments.Record(card, "200", "2026-12-31").second.ok());
  ASSERT_TRUE(home.payments.Record(card, "50", "2027-03-01").second.ok());
  ASSERT_TRUE(home.payments.Record(card, "25", "2027-03-15").second.ok());
  // At the end of December 800 is owed on the card, 500 on the loan and 2000 on the car: 3300. At
  // the end of March it is 725, 400 and 2000: 3125, after payments of 100, 50 and 25. The debt at
  // -5 takes nothing off the sum, and January and February, without payments, get no line.
  EXPECT_EQ(json::parse(home.payments.Progress().first), json::parse(R"([
      {"month":"2026-12","owed":"3300.00","paid":"200.00","payments":1},
      {"month":"2027-03","owed":"3125.00","paid":"175.00","payments":3}])"));
  // A debt deleted takes its payments, and its balance, out of every month.
  ASSERT_TRUE(home.debts->DeleteDebtItem(loan).ok());
  // Without the loan December falls by 500 to 2800 and March by 400 to 2725; March also loses the
  // loan's payment of 100 from its 175.
  EXPECT_EQ(json::parse(home.payments.Progress().first), json::parse(R"([
      {"month":"2026-12","owed":"2800.00","paid":"200.00","payments":1},
      {"month":"2027-03","owed":"2725.00","paid":"75.00","payments":2}])"));
}

// Files made by earlier versions of the program: before payments, and with payments but
// before charges, statements and balance dates. Each opens and works; its debts keep every
// byte, and its payments read as payments without interest.
std::vector<std::string> DebtsSnapshot(const std::string& path) {
  SQLite::Database database(path, SQLite::OPEN_READONLY);
  std::vector<std::string> rows;
  // hex compares the stored bytes, so a trailing space or a non-ASCII character counts, and typeof
  // tells a text from a number that reads the same. Ordering by rowid keeps two snapshots
  // comparable entry by entry.
  SQLite::Statement query(database, "SELECT quote(id)||quote(due_day)||hex(name)||typeof(name)||hex(debt_type)||"
                                    "hex(total)||typeof(total)||hex(monthly_min)||hex(monthly_actual)||"
                                    "hex(interest) FROM go_bills ORDER BY rowid");
  while (query.executeStep()) rows.push_back(query.getColumn(0).getString());
  // The index that SQLite makes for the UNIQUE column has no SQL text, so its line is empty, but
  // it still adds an entry to the snapshot.
  SQLite::Statement schema(database, "SELECT type||name||sql FROM sqlite_master WHERE tbl_name = 'go_bills'");
  while (schema.executeStep()) rows.push_back(schema.getColumn(0).getString());
  return rows;
}

void WriteOlderFile(const std::string& path, bool withPayments) {
  SQLite::Database database(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  // The first two debts hold awkward text on purpose: a check mark, a total with a comma and a
  // trailing space, empty fields and "1e3". The third is plain, and is the one the test makes
  // entries on.
  database.exec(
      "CREATE TABLE `go_bills` (`id` integer UNIQUE,`due_day` integer,`name` text,`debt_type` text,`total` text,"
      "`monthly_min` text,`monthly_actual` text,`interest` text,PRIMARY KEY (`id`));"
      "CREATE INDEX `idx_go_bills_id` ON `go_bills`(`id`);"
      "INSERT INTO go_bills VALUES (1,3,'Visa ✓','Credit Card','1,200.50 ','25','','19.9'),"
      "(2,0,'','','abc','x','1e3','-1'),(3,28,'Loan','Loan','300.00','30','30','6');");
  if (!withPayments) return;
  // This table has no columns for kind, interest or note. The two payments run 400.00, 350.00,
  // 300.00 and end at the third debt's total, which an undo needs: it refuses when the total
  // differs from what the last entry left.
  database.exec(
      "CREATE TABLE `payments` (`id` INTEGER PRIMARY KEY, `debt_id` INTEGER NOT NULL, `paid_on` TEXT NOT NULL, "
      "`amount` TEXT NOT NULL, `balance_before` TEXT NOT NULL, `balance_after` TEXT NOT NULL, "
      "`created_at` TEXT NOT NULL);"
      "CREATE INDEX `idx_payments_debt_id` ON `payments`(`debt_id`, `id`);"
      "INSERT INTO payments (debt_id, paid_on, amount, balance_before, balance_after, created_at) VALUES "
      "(3,'2027-01-05','50.00','400.00','350.00','2027-01-05T10:00:00Z'),"
      "(3,'2027-02-05','50.00','350.00','300.00','2027-02-05T10:00:00Z');");
}

TEST(Payments, OlderFilesOpenAndKeepEveryByteOfTheirDebts) {
  for (const bool withPayments : {false, true}) {
    SCOPED_TRACE(withPayments ? "with payments" : "before payments");
    TempHome home;
    const std::string path = base::HomePath("debt.db");
    WriteOlderFile(path, withPayments);
    const std::vector<std::string> before = DebtsSnapshot(path);
    ASSERT_EQ(before.size(), 6u);  // three rows, the table, its unique index and its index
    std::unique_ptr<debt::Debt> debts = debt::NewDebt("debt");
    ledger::Payments payments(*debts, path, [] { return kToday; });
    // Compared after both the service and the ledger have opened the file, so a change made by
    // either would show.
    EXPECT_EQ(DebtsSnapshot(path), before);
    EXPECT_EQ(debts->RetrieveDebts().value().size(), 3u);
    const json history = json::parse(payments.History(3).first);
    ASSERT_EQ(history.size(), withPayments ? 2u : 0u);
    if (withPayments) {
      EXPECT_EQ(history[0], json::parse(R"({"id":2,"debtId":3,"kind":"payment","paidOn":"2027-02-05","amount":"50.00",
          "interest":"0.00","principal":"50.00","balanceBefore":"350.00","balanceAfter":"300.00","note":"",
          "createdAt":"2027-02-05T10:00:00Z","import":null})"));
      EXPECT_EQ(json::parse(payments.Progress().first).back()["paid"], "50.00");
    }
    // No balance date yet: the first entry brings no interest, and dates the balance.
    EXPECT_EQ(json::parse(payments.Estimate(3, "2027-03-01").first),
              json::parse(R"({"from":null,"days":0,"balance":"300.00","rate":"6","rates":[],"interest":"0.00","deferredEnded":false})"));
    // The debt carries a rate of 6, yet the whole 100 comes off the 300.00, since without a
    // balance date there is no period to charge interest for.
    ASSERT_TRUE(payments.Record(3, "100", "2027-03-01").second.ok());
    EXPECT_EQ(TotalInFile(path, 3), "200.00");
    EXPECT_EQ(BalanceDateInFile(path, 3), "2027-03-01");
    // Undo takes the file back to no balance date.
    ASSERT_TRUE(payments.Undo(3).second.ok());
    EXPECT_EQ(BalanceDateInFile(path, 3), "<none>");
    EXPECT_EQ(TotalInFile(path, 3), "300.00");
    if (withPayments) {
      // Reaches a payment written in the older table: its balance before, 350.00, becomes the
      // total again.
      ASSERT_TRUE(payments.Undo(3).second.ok());
      EXPECT_EQ(TotalInFile(path, 3), "350.00");
    }
    // The debts that no entry moved keep every byte.
    const std::vector<std::string> after = DebtsSnapshot(path);
    // The first two entries are the rows of debts 1 and 2; the third debt's row is left out
    // because its total may have moved. The parentheses matter: with braces std::vector would hold
    // the two iterators instead of copying the range.
    EXPECT_EQ(std::vector(after.begin(), after.begin() + 2), std::vector(before.begin(), before.begin() + 2));
  }
}

// A file without the debts' table is not the program's: it is left as it is.
TEST(Payments, AFileWithoutTheDebtsTableGetsNoPaymentsTable) {
  test_support::LogCapture quiet;
  TempHome home;
  const std::string path = base::HomePath("debt.db");
  {
    // The enclosing block closes this connection before the service and the ledger open the file.
    SQLite::Database database(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    database.exec("CREATE TABLE other (x)");
  }
  std::unique_ptr<debt::Debt> debts = debt::NewDebt("debt");
  ledger::Payments payments(*debts, path, [] { return kToday; });
  SQLite::Database database(path, SQLite::OPEN_READONLY);
  EXPECT_FALSE(database.tableExists("payments"));
  EXPECT_FALSE(payments.Record(1, "1", "2027-01-01").second.ok());
  // Asked again because Record, like the constructor, is a moment at which the table could have
  // been made.
  EXPECT_FALSE(database.tableExists("payments"));
}

// While debt.db cannot be read the service refuses every change, payments included.
TEST(Payments, AnUnreadableDatabaseRefusesPaymentsWithItsReason) {
  test_support::LogCapture quiet;
  LedgerHome home;
  const int64_t card = home.AddDebt("Card", "500");
  // Replaces the whole file with bytes that have no SQLite header. The stream is a temporary, so
  // the bytes are written out and the file closed by the end of this statement.
  std::ofstream(home.database, std::ios::binary | std::ios::trunc) << std::string(5000, 'g');
  // The list has to fail first; if it could still be read, the refusal below would prove nothing
  // about a damaged file.
  ASSERT_FALSE(home.debts->RetrieveDebts().ok());
  const auto [answer, status] = home.payments.Record(card, "1", "2027-01-01");
  EXPECT_EQ(status.message(), home.database + " cannot be read: file is not a database");
  // The reading calls must fail too: an empty list would look the same as a ledger without
  // entries.
  EXPECT_FALSE(home.payments.Progress().second.ok());
  EXPECT_FALSE(home.payments.Latest().second.ok());
}

// Several pages record at once, each through its own bridge worker: none is lost and every
// balance is exact.
TEST(Payments, RecordingsAtTheSameTimeAreAllKept) {
  LedgerHome home;
  const int64_t card = home.AddDebt("Card", "10000");
  const int64_t loan = home.AddDebt("Loan", "10000");
  constexpr int kThreads = 4;
  constexpr int kEach = 40;
  std::vector<std::thread> pages;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs;
    // everything else is shared by reference, including the one Payments object.
    pages.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // Alternates between the debts, with odd and even threads starting on different ones. Each
        // thread makes 20 payments on each debt, so both debts get 80 payments of 1.25, which is
        // 100.00, and end at 9900.00.
        const int64_t id = (t + i) % 2 == 0 ? card : loan;
        EXPECT_TRUE(home.payments.Record(id, "1.25", "2027-03-01").second.ok());
      }
    });
  }
  // All threads must have finished before the file is read, and before the home they use by
  // reference is destroyed.
  for (std::thread& page : pages) page.join();
  EXPECT_EQ(PaymentRowsInFile(home.database, card) + PaymentRowsInFile(home.database, loan), kThreads * kEach);
  EXPECT_EQ(TotalInFile(home.database, card), "9900.00");
  EXPECT_EQ(TotalInFile(home.database, loan), "9900.00");
}

TEST(ReadDate, TakesOnlyRealDatesWrittenYYYYMMDD) {
  // Covers the leap day in a leap year and in a common one, months and days out of range, a
  // missing zero, a trailing space, slashes, and full-width digits, which look like numbers but
  // are not ASCII.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"2024-02-29", true}, {"2023-02-29", false}, {"1900-01-01", true}, {"2027-12-31", true},
      {"2027-13-01", false}, {"2027-00-10", false}, {"2027-01-00", false}, {"2027-1-01", false},
      {"2027-01-01 ", false}, {"", false}, {"２０２７-01-01", false}, {"2027/01/01", false}};
  for (const auto& [text, valid] : cases) EXPECT_EQ(ledger::ReadDate(text).has_value(), valid) << text;
}

}  // namespace

namespace {

// SQLite gives the identity of the last debt, once deleted, to the next new one.
TEST(Payments, ANewDebtGivenADeletedDebtsIdentityHasNoHistory) {
  LedgerHome home;
  const int64_t card = home.AddDebt("Card", "500");
  ASSERT_TRUE(home.payments.Record(card, "100", "2027-03-01").second.ok());
  ASSERT_TRUE(home.debts->DeleteDebtItem(card).ok());
  // Checks the premise of the test: if the new debt got another identity, the empty history below
  // would be no evidence.
  ASSERT_EQ(home.AddDebt("Loan", "300"), card);
  EXPECT_EQ(home.payments.History(card).first, "[]");
  EXPECT_EQ(home.payments.Progress().first, "[]");
  // The message names Loan, so the undo looked up the new debt and found nothing of the card's
  // payment under the shared identity.
  EXPECT_EQ(home.payments.Undo(card).second.message(), "There is no entry of Loan to undo.");
}

}  // namespace
