// The ledger's interest between entries: the estimate against figures worked by hand, each
// kind of entry and its undo, the refusals, balance dates kept by the debt service, and the
// balances over thousands of random entries.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "backend/debt/terms_store.hpp"
#include "backend/ledger/payments_store.hpp"
#include "tests/ledger/ledger_fixture.hpp"
#include "tests/support/log_capture.hpp"

namespace {

using nlohmann::json;

// The car loan of the examples: $13,400.00 at 6.4%, its balance known on 15 January 2027.
struct CarLoan : LedgerHome {
  int64_t car = 0;
  // The balance is dated with the store's day at the moment the debt is added, so storeToday must
  // be set before AddDebt. Changing it afterwards leaves the stored date at 2027-01-15.
  CarLoan() {
    storeToday = {2027, 1, 15};
    car = AddDebt("Car", "13400", "6.4");
    storeToday = kCreatedOn;
  }
  // Meant for days the store accepts, since the Status is dropped and the answer alone is parsed.
  json Estimate(const std::string& on) { return json::parse(payments.Estimate(car, on).first); }
  // Takes the entry by value, so the debt's identity is added to a copy and the caller's table row
  // stays as it was.
  std::pair<std::string, base::Status> Post(json entry) {
    entry["debtId"] = car;
    return payments.Post(entry.dump());
  }
};

TEST(Estimate, WorkedByHand) {
  // The interest is balance x rate x days / 365, rounded once at the end. The divisor stays 365 in
  // a leap year, so 366 days on 365.00 at 10% give 36.60 and not 36.50. A rate that is unreadable,
  // zero or negative gives 0.00, as does a balance of zero or less.
  const struct {
    const char* name;
    std::string total;
    std::string rate;
    base::Date known;
    std::string on;
    int64_t days;
    std::string interest;
  } cases[] = {
      // 13,400 x 0.064 x 31 / 365 = 72.839...
      {"across a month end", "13400", "6.4", {2027, 1, 15}, "2027-02-15", 31, "72.84"},
      // 1,000 x 0.10 x 2 / 365 = 0.547...: 28 and 29 February 2028 are both days.
      {"across 29 February", "1000", "10", {2028, 2, 28}, "2028-03-01", 2, "0.55"},
      {"over 28 February of a common year", "1000", "10", {2027, 2, 28}, "2027-03-01", 1, "0.27"},
      {"over a whole leap year", "365", "10", {2028, 1, 1}, "2029-01-01", 366, "36.60"},
      // 182.50 x 0.01 / 365 is half a cent exactly: rounded up.
      {"half a cent, rounded up", "182.50", "1", {2027, 1, 1}, "2027-01-02", 1, "0.01"},
      {"0 days", "13400", "6.4", {2027, 1, 15}, "2027-01-15", 0, "0.00"},
      {"0%", "13400", "0", {2027, 1, 15}, "2027-02-15", 31, "0.00"},
      {"a rate that is not a number", "13400", "about six", {2027, 1, 15}, "2027-02-15", 31, "0.00"},
      {"a negative rate", "13400", "-3", {2027, 1, 15}, "2027-02-15", 31, "0.00"},
      {"a balance of 0", "0", "22.9", {2027, 1, 15}, "2027-02-15", 31, "0.00"},
      {"a balance below 0", "-40", "22.9", {2027, 1, 15}, "2027-02-15", 31, "0.00"},
      {"the largest balance and rate", "100000000000", "10000", {1900, 1, 1}, "2099-12-31", 73048,
       "2001315068493150.68"},
  };
  // The last row tests the precision: its interest is 200,131,506,849,315,068 cents, beyond the
  // range in which a double holds every whole number, yet within 64 bits.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LedgerHome home;
    // Set before AddDebt, because this day becomes the balance date from which the days are
    // counted.
    home.storeToday = c.known;
    const int64_t id = home.AddDebt("Debt", c.total, c.rate);
    // A second store over the same debts and database, with its today in 2100, because days after
    // today are refused and the table reaches 2099-12-31.
    ledger::Payments later(*home.debts, home.database, [] { return base::Date{2100, 1, 1}; });
    const auto [answer, status] = later.Estimate(id, c.on);
    ASSERT_TRUE(status.ok()) << status.message();
    const json estimate = json::parse(answer);
    EXPECT_EQ(estimate["from"], base::DateText(c.known));
    EXPECT_EQ(estimate["days"], c.days);
    EXPECT_EQ(estimate["interest"], c.interest);
  }
}

// $1,000.00 at 24% with an intro rate, against the day's rate worked by hand:
// round_half_up(1,000 x (the sum of the days' rates) / 100 / 365).
TEST(Estimate, EachDayAtTheRateInForceAcrossAnIntrosLastDay) {
  const struct {
    const char* name;
    const char* intro;
    base::Date from;
    std::string on;
    std::string interest;
    json rates;
    bool deferredEnded;
  } cases[] = {
      // 31 days at 0%.
      {"inside the intro", R"({"rate":"0","until":"2027-02"})", {2027, 1, 15}, "2027-02-15", "0.00",
       json::parse(R"([{"rate":"0","days":31}])"), false},
      // 20 to 28 February at 0% (9 days), 1 to 9 March at 24% (9): 1,000 x 216 / 36,500 = 5.917...
      {"across its last day", R"({"rate":"0","until":"2027-02"})", {2027, 2, 20}, "2027-03-10", "5.92",
       json::parse(R"([{"rate":"0","days":9},{"rate":"24","days":9}])"), false},
      // The intro's last day alone, then none: 1,000 x 24 / 36,500 = 0.657... for 28 February to 2 March.
      {"from its last day", R"({"rate":"0","until":"2027-02"})", {2027, 2, 28}, "2027-03-02", "0.66",
       json::parse(R"([{"rate":"0","days":1},{"rate":"24","days":1}])"), false},
      // 30 days at 24%: 1,000 x 720 / 36,500 = 19.726...
      {"after it", R"({"rate":"0","until":"2027-02"})", {2027, 3, 1}, "2027-03-31", "19.73",
       json::parse(R"([{"rate":"24","days":30}])"), false},
      // 20 to 29 February 2028 at 3% (10 days), 1 to 4 March at 24% (4): 1,000 x 126 / 36,500 = 3.452...
      {"across a leap February", R"({"rate":"3","until":"2028-02"})", {2028, 2, 20}, "2028-03-05", "3.45",
       json::parse(R"([{"rate":"3","days":10},{"rate":"24","days":4}])"), false},
      // The same days a year before, 28 February being the last: 9 days at 3%, 4 at 24%: 123 / 36.5 = 3.369...
      {"across a common February", R"({"rate":"3","until":"2027-02"})", {2027, 2, 20}, "2027-03-05", "3.37",
       json::parse(R"([{"rate":"3","days":9},{"rate":"24","days":4}])"), false},
      // In the month after a deferred intro, its charge-back is the statement's to bring.
      {"after a deferred intro", R"({"rate":"0","until":"2027-02","deferred":true})", {2027, 2, 20}, "2027-03-10",
       "5.92", json::parse(R"([{"rate":"0","days":9},{"rate":"24","days":9}])"), true},
      {"two months after it", R"({"rate":"0","until":"2027-02","deferred":true})", {2027, 3, 20}, "2027-04-09",
       "13.15", json::parse(R"([{"rate":"24","days":20}])"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LedgerHome home;
    const int64_t id = home.AddDebt("Card", "1000", "24");
    ASSERT_TRUE(debt::SaveTermsFile(home.database, id, std::string(R"({"intro":)") + c.intro + "}"));
    ledger::Payments later(*home.debts, home.database, [] { return base::Date{2100, 1, 1}; });
    ASSERT_TRUE(later.SetBalanceDate(id, base::DateText(c.from)).second.ok());
    const auto [answer, status] = later.Estimate(id, c.on);
    ASSERT_TRUE(status.ok()) << status.message();
    const json estimate = json::parse(answer);
    EXPECT_EQ(estimate["interest"], c.interest);
    EXPECT_EQ(estimate["rates"], c.rates);
    EXPECT_EQ(estimate["rate"], "24");
    EXPECT_EQ(estimate["deferredEnded"], c.deferredEnded);
    // A payment on that day takes the same interest.
    const auto posted = later.Post(json{{"kind", "payment"}, {"debtId", id}, {"on", c.on}, {"amount", "1"}}.dump());
    ASSERT_TRUE(posted.second.ok()) << posted.second.message();
    EXPECT_EQ(json::parse(later.History(id).first)[0]["interest"], c.interest);
  }
}

TEST(Estimate, InterestOverDaysSumsEachDaysRate) {
  const ledger::IntroTerm intro{5'000'000, {2027, 1, 31}};
  std::vector<ledger::RateDays> rates;
  // 1 to 31 January at 5%, 1 to 9 February at 10%: 36,500 x (155 + 90) / 36,500 = 245.
  EXPECT_EQ(ledger::InterestOverDays(3'650'000, {2027, 1, 1}, {2027, 2, 10}, 10'000'000, intro, &rates), 24'500);
  EXPECT_EQ(rates, (std::vector<ledger::RateDays>{{5'000'000, 31}, {10'000'000, 9}}));
  EXPECT_EQ(ledger::InterestOverDays(3'650'000, {2027, 1, 1}, {2027, 2, 10}, 10'000'000, std::nullopt),
            ledger::SimpleInterest(3'650'000, 10'000'000, 40));
  EXPECT_EQ(ledger::InterestOverDays(-100, {2027, 1, 1}, {2027, 2, 10}, 10'000'000, intro), 0);
  EXPECT_EQ(ledger::InterestOverDays(3'650'000, {2027, 1, 1}, {2027, 1, 1}, 10'000'000, intro), 0);
}

TEST(Estimate, AnswersTheBalanceAndRateItWorkedFrom) {
  CarLoan loan;
  EXPECT_EQ(loan.Estimate("2027-02-15"),
            json::parse(R"({"from":"2027-01-15","days":31,"balance":"13400.00","rate":"6.4","rates":[{"rate":"6.4","days":31}],
                        "interest":"72.84","deferredEnded":false})"));
}

TEST(Estimate, RefusesDaysAnEntryCouldNotHave) {
  CarLoan loan;
  const struct {
    std::string on;
    std::string refusal;
  } cases[] = {
      {"2027-01-14", "The balance of Car is known as of 15 January 2027; an entry cannot be dated before it."},
      {"2027-03-16", "The date 16 March 2027 is after today."},
      {"15/02/2027", "The date \"15/02/2027\" is not a date written YYYY-MM-DD."},
  };
  for (const auto& c : cases) EXPECT_EQ(loan.payments.Estimate(loan.car, c.on).second.message(), c.refusal) << c.on;
  EXPECT_EQ(loan.payments.Estimate(99, "2027-02-01").second.message(), "There is no debt with id 99.");
  const int64_t odd = loan.AddDebt("Odd", "lots", "5");
  EXPECT_EQ(loan.payments.Estimate(odd, "2027-02-01").second.message(),
            "The Total Amount of Odd (\"lots\") is not a number, so no interest can be estimated on it. Edit the "
            "debt to give it one.");
}

// Each kind of entry on the car loan: the total, the entry as History tells it, and the undo
// that takes both the balance and its date back.
TEST(Entries, EachKindMovesTheBalanceAndUndoTakesItBack) {
  // A payment covers the interest first and the rest is principal: 310.00 - 72.84 = 237.16, which
  // takes 13,400.00 to 13,162.84. An "interest" field replaces the estimate, even when it is 0.
  // When the payment is smaller than the interest, the principal is negative and the balance
  // grows: 50.00 - 72.84 = -22.84 gives 13,422.84.
  const struct {
    const char* name;
    // Written without "debtId", which CarLoan::Post adds once the loan of that case exists.
    json entry;
    std::string total;
    json listed;  // the fields of History's entry
  } cases[] = {
      {"payment with the estimate", {{"kind", "payment"}, {"on", "2027-02-15"}, {"amount", "310.00"}}, "13162.84",
       {{"kind", "payment"}, {"amount", "310.00"}, {"interest", "72.84"}, {"principal", "237.16"}}},
      {"payment with the statement's interest",
       {{"kind", "payment"}, {"on", "2027-02-15"}, {"amount", "310"}, {"interest", "71.2"}}, "13161.20",
       {{"kind", "payment"}, {"amount", "310.00"}, {"interest", "71.20"}, {"principal", "238.80"}}},
      {"payment with no interest", {{"kind", "payment"}, {"on", "2027-02-15"}, {"amount", "310"}, {"interest", "0"}},
       "13090.00", {{"kind", "payment"}, {"interest", "0.00"}, {"principal", "310.00"}}},
      {"payment smaller than its interest", {{"kind", "payment"}, {"on", "2027-02-15"}, {"amount", "50"}},
       "13422.84", {{"kind", "payment"}, {"interest", "72.84"}, {"principal", "-22.84"}}},
      {"payment of all that is owed", {{"kind", "payment"}, {"on", "2027-02-15"}, {"amount", "13472.84"}}, "0.00",
       {{"kind", "payment"}, {"principal", "13400.00"}}},
      // 13,400 x 0.064 x 36 / 365 = 84.585...
      {"charge", {{"kind", "charge"}, {"on", "2027-02-20"}, {"amount", "45.10"}, {"note", "groceries"}}, "13529.69",
       {{"kind", "charge"}, {"amount", "45.10"}, {"interest", "84.59"}, {"principal", nullptr}, {"note", "groceries"}}},
      // 13,400 x 0.064 x 44 / 365 = 103.381...; 13,182.40 - 13,503.38 = -320.98
      {"statement below the estimate", {{"kind", "statement"}, {"on", "2027-02-28"}, {"balance", "13182.40"}},
       "13182.40", {{"kind", "statement"}, {"amount", "-320.98"}, {"interest", "103.38"}}},
      {"statement above the estimate", {{"kind", "statement"}, {"on", "2027-02-28"}, {"balance", "13600"}},
       "13600.00", {{"kind", "statement"}, {"amount", "96.62"}, {"interest", "103.38"}}},
      {"statement of 0", {{"kind", "statement"}, {"on", "2027-02-28"}, {"balance", "0"}}, "0.00",
       {{"kind", "statement"}, {"amount", "-13503.38"}}},
      {"note of 200 characters", {{"kind", "charge"}, {"on", "2027-01-15"}, {"amount", "1"}, {"note", std::string(
                                     198, 'x') + "😀✓"}}, "13401.00", {{"kind", "charge"}, {"interest", "0.00"}}},
  };
  // Each case starts from a new loan, so none sees another's balance or date. The last row's note
  // has 198 letters and two symbols that take several bytes each, which shows that the limit of
  // 200 counts characters and not bytes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CarLoan loan;
    const auto [answer, status] = loan.Post(c.entry);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(json::parse(answer)["total"], c.total);
    // Read back from the database, so the answer and the stored total must agree.
    EXPECT_EQ(TotalInFile(loan.database, loan.car), c.total);
    // The entry's day becomes the new balance date, from which the next interest is counted.
    EXPECT_EQ(BalanceDateInFile(loan.database, loan.car), c.entry["on"]);
    const json history = json::parse(loan.payments.History(loan.car).first);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]["balanceBefore"], "13400.00");
    EXPECT_EQ(history[0]["balanceAfter"], c.total);
    // For a statement, "amount" is the correction and not the stated balance: 13,400.00 + 103.38 =
    // 13,503.38 was expected, so a statement of 13,600.00 is listed as 96.62 and one of 0 as
    // -13,503.38. Fields that a row does not list are not checked.
    for (const auto& [field, value] : c.listed.items()) EXPECT_EQ(history[0][field], value) << field;

    const auto [undone, undoStatus] = loan.payments.Undo(loan.car);
    ASSERT_TRUE(undoStatus.ok()) << undoStatus.message();
    EXPECT_EQ(json::parse(undone)["total"], "13400.00");
    // The date must go back with the balance; otherwise the next interest would start at the day
    // of an entry that no longer exists.
    EXPECT_EQ(BalanceDateInFile(loan.database, loan.car), "2027-01-15");
    // An undone entry leaves no row behind, not even one marked as undone.
    EXPECT_EQ(PaymentRowsInFile(loan.database, loan.car), 0);
  }
}

// One entry after another: each brings interest from the one before.
TEST(Entries, InterestRunsFromTheLatestEntry) {
  CarLoan loan;
  ASSERT_TRUE(loan.Post({{"kind", "payment"}, {"on", "2027-02-15"}, {"amount", "310"}}).second.ok());
  // 13,162.84 x 0.064 x 13 / 365 = 30.003...
  EXPECT_EQ(loan.Estimate("2027-02-28"),
            json::parse(R"({"from":"2027-02-15","days":13,"balance":"13162.84","rate":"6.4","rates":[{"rate":"6.4","days":13}],
                        "interest":"30.00","deferredEnded":false})"));
  ASSERT_TRUE(loan.payments.Record(loan.car, "310", "2027-02-28").second.ok());
  EXPECT_EQ(TotalInFile(loan.database, loan.car), "12882.84");
  // Undo goes back one entry at a time, each with its own balance date.
  ASSERT_TRUE(loan.payments.Undo(loan.car).second.ok());
  EXPECT_EQ(BalanceDateInFile(loan.database, loan.car), "2027-02-15");
  EXPECT_EQ(TotalInFile(loan.database, loan.car), "13162.84");
}

TEST(Entries, RefusalsSayWhyAndWriteNothing) {
  test_support::LogCapture quiet;
  const struct {
    std::string entry;  // JSON; "DEBT" stands for the car's identity
    std::string refusal;
  } cases[] = {
      {R"({"kind":"payment","debtId":DEBT,"on":"2027-01-14","amount":"10"})",
       "The balance of Car is known as of 15 January 2027; an entry cannot be dated before it."},
      {R"({"kind":"payment","debtId":DEBT,"on":"2027-02-15","amount":"13472.85"})",
       "The payment of $13,472.85 pays more than the $13,472.84 owed on 15 February 2027. To pay off more than is "
       "owed, edit the balance."},
      {R"({"kind":"payment","debtId":DEBT,"on":"2027-02-15","amount":"300","interest":"-1"})",
       "The interest must be $0.00 or more."},
      {R"({"kind":"payment","debtId":DEBT,"on":"2027-02-15","amount":"300","interest":"some"})",
       "The interest \"some\" is not a number."},
      {R"({"kind":"refund","debtId":DEBT,"on":"2027-02-15","amount":"300"})",
       "The kind \"refund\" is not one of payment, charge or statement."},
      {R"({"debtId":DEBT,"on":"2027-02-15","amount":"300"})",
       "The kind \"\" is not one of payment, charge or statement."},
      {R"({"kind":"charge","debtId":DEBT,"on":"2027-02-15","amount":"5","note":")" + std::string(201, 'n') + R"("})",
       "The note may hold at most 200 characters; this one has 201."},
      {R"({"kind":"charge","debtId":DEBT,"on":"2027-02-15","amount":"0"})", "The amount must be more than $0.00."},
      {R"({"kind":"charge","debtId":DEBT,"on":"2027-02-15","amount":"-4"})", "The amount must be more than $0.00."},
      {R"({"kind":"charge","debtId":DEBT,"on":"2027-02-15","amount":"1e300"})",
       "The balance of Car would be more than $100,000,000,000.00."},
      {R"({"kind":"statement","debtId":DEBT,"on":"2027-02-15","balance":"-0.01"})",
       "The statement balance must be $0.00 or more."},
      {R"({"kind":"statement","debtId":DEBT,"on":"2027-02-15"})", "The statement balance is missing."},
      {R"({"kind":"statement","debtId":DEBT,"on":"2027-02-15","balance":" "})", "The statement balance is missing."},
      {R"({"kind":"statement","debtId":DEBT,"on":"2027-02-15","balance":"n/a"})",
       "The statement balance \"n/a\" is not a number."},
      {R"({"kind":"charge","debtId":DEBT,"on":"2027-03-16","amount":"5"})", "The date 16 March 2027 is after today."},
      {R"({"kind":"charge","debtId":"DEBT","on":"2027-03-01","amount":"5"})", "The entry names no debt (\"debtId\")."},
      {R"({"kind":"charge","debtId":99,"on":"2027-03-01","amount":"5"})", "There is no debt with id 99."},
      {R"({"kind":"charge","debtId":DEBT,"on":"2027-03-01","amount":"5","note":[7]})",
       "The entry's \"note\" must be a text."},
      {R"([1,2])", "The entry is not a JSON object."},
      {R"({"kind":"charge","debtId":9223372036854775808,"on":"2027-03-01","amount":"5"})",
       "The entry's \"debtId\" 9223372036854775808 is not a debt's id (a whole number from 1 to 9223372036854775807)."},
      {R"({"kind":"charge","debtId":18446744073709551615,"on":"2027-03-01","amount":"5"})",
       "The entry's \"debtId\" 18446744073709551615 is not a debt's id (a whole number from 1 to 9223372036854775807)."},
      {R"({"kind":"charge","debtId":-1,"on":"2027-03-01","amount":"5"})",
       "The entry's \"debtId\" -1 is not a debt's id (a whole number from 1 to 9223372036854775807)."},
      {R"({"kind":"charge","debtId":0,"on":"2027-03-01","amount":"5"})",
       "The entry's \"debtId\" 0 is not a debt's id (a whole number from 1 to 9223372036854775807)."},
      {R"({"kind":"charge","debtId":DEBT,"on":")" + std::string(1 << 19, '2') + R"(","amount":"5"})",
       "The date \"" + std::string(80, '2') + "...\" (524,288 characters) is not a date written YYYY-MM-DD."},
      {R"({"kind":"charge","debtId":DEBT,"on":"2027-03-01","amount":1e999})", "The entry is not a JSON object."},
      {R"({"kind":"charge","debtId":DEBT,"on":"2027-03-01","x":)" + std::string(1000, '[') + std::string(1000, ']') + "}",
       "The entry nests deeper than 64 levels."},
      {R"({"kind":"charge","debtId":DEBT,"on":"2027-03-01","x":)" + std::string(1'000'000, '[') +
           std::string(1'000'000, ']') + "}",
       "The entry is larger than 1 MiB."},
      {R"({"kind":"charge",)", "The entry is not a JSON object."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    CarLoan loan;
    std::string entry = c.entry;
    if (const size_t at = entry.find("DEBT"); at != std::string::npos) entry.replace(at, 4, std::to_string(loan.car));
    const auto [answer, status] = loan.payments.Post(entry);
    EXPECT_EQ(status.message(), c.refusal);
    EXPECT_EQ(TotalInFile(loan.database, loan.car), "13400");
    EXPECT_EQ(PaymentRowsInFile(loan.database, loan.car), 0);
    EXPECT_EQ(BalanceDateInFile(loan.database, loan.car), "2027-01-15");
    EXPECT_EQ(loan.debts->RetrieveDebts().value()[0].Total, "13400");
  }
}

// Ids outside 1..2^63-1 are refused as such; a rate past the ceiling is refused, never read
// as 0; an escaped lone surrogate in a note is kept as U+FFFD.
TEST(Entries, IdsRatesAndNotesFromOutsideAreReadAsTheySay) {
  test_support::LogCapture quiet;
  CarLoan loan;
  const std::string refusal = " is not a debt's id (a whole number from 1 to 9223372036854775807).";
  EXPECT_EQ(loan.payments.Undo(-1).second.message(), "-1" + refusal);
  EXPECT_EQ(loan.payments.Estimate(0, "2027-02-15").second.message(), "0" + refusal);
  EXPECT_EQ(loan.payments.History(-7).second.message(), "-7" + refusal);
  EXPECT_EQ(loan.payments.Record(INT64_MIN, "5", "2027-02-15").second.message(), std::to_string(INT64_MIN) + refusal);

  const int64_t wild = loan.AddDebt("Wild", "500", "20000");
  for (const std::string& message :
       {loan.payments.Estimate(wild, "2027-02-15").second.message(),
        loan.payments.Post(R"({"kind":"charge","debtId":)" + std::to_string(wild) + R"(,"on":"2027-02-15","amount":"5"})")
            .second.message()}) {
    EXPECT_TRUE(message.starts_with("The Interest Rate of Wild (\"20000\") is above 10,000% a year, ")) << message;
  }
  EXPECT_EQ(PaymentRowsInFile(loan.database, wild), 0);

  const auto [answer, status] =
      loan.Post({{"kind", "charge"}, {"on", "2027-02-15"}, {"amount", "5"}, {"note", "x"}});
  ASSERT_TRUE(status.ok());
  std::string raw = R"({"kind":"charge","debtId":DEBT,"on":"2027-02-16","amount":"5","note":"caf\ud800!"})";
  raw.replace(raw.find("DEBT"), 4, std::to_string(loan.car));
  ASSERT_TRUE(loan.payments.Post(raw).second.ok());
  EXPECT_EQ(json::parse(loan.payments.History(loan.car).first)[0]["note"], "caf\xef\xbf\xbd!");
}

// The debt service dates a balance when the debt is created and when its total is edited to
// another amount, and forgets the date with the debt.
TEST(BalanceDates, FollowTheDebtServicesChanges) {
  LedgerHome home;
  home.storeToday = {2027, 1, 10};
  const int64_t card = home.AddDebt("Card", "500", "20");
  EXPECT_EQ(BalanceDateInFile(home.database, card), "2027-01-10");
  const auto edit = [&](const std::string& total, const std::string& name) {
    ASSERT_TRUE(home.debts->UpdateDebtItem(card, 5, total, "25", "50", "20", name, "Credit Card").ok());
  };
  home.storeToday = {2027, 1, 20};
  edit("500.00", "Card");  // the same amount written otherwise
  edit("500", "Visa");     // another name
  EXPECT_EQ(BalanceDateInFile(home.database, card), "2027-01-10");
  edit("650", "Visa");
  EXPECT_EQ(BalanceDateInFile(home.database, card), "2027-01-20");
  // An entry dates the balance; an edit after it is an entry too, whose Undo gives both back.
  ASSERT_TRUE(home.payments.Record(card, "50", "2027-02-01").second.ok());
  EXPECT_EQ(BalanceDateInFile(home.database, card), "2027-02-01");
  home.storeToday = {2027, 2, 5};
  edit("700", "Visa");
  EXPECT_EQ(BalanceDateInFile(home.database, card), "2027-02-05");
  ASSERT_TRUE(home.payments.Undo(card).second.ok());
  EXPECT_EQ(TotalInFile(home.database, card), "604.27");
  EXPECT_EQ(BalanceDateInFile(home.database, card), "2027-02-01");
  ASSERT_TRUE(home.debts->DeleteDebtItem(card).ok());
  EXPECT_EQ(BalanceDateInFile(home.database, card), "<none>");
}

// A debt added from last month's statement: its balance date moves back to the statement's
// day while it has no entries, so the payments made since can be recorded.
TEST(BalanceDates, MoveWhileTheDebtHasNoEntries) {
  CarLoan loan;  // known on 15 January 2027; today is 15 March 2027
  const auto moved = loan.payments.SetBalanceDate(loan.car, "2026-12-28");
  ASSERT_TRUE(moved.second.ok()) << moved.second.message();
  EXPECT_EQ(json::parse(moved.first)["total"], "13400");
  EXPECT_EQ(BalanceDateInFile(loan.database, loan.car), "2026-12-28");
  EXPECT_TRUE(loan.payments.SetBalanceDate(loan.car, "2027-03-15").second.ok());  // today, and later again
  EXPECT_TRUE(loan.payments.SetBalanceDate(loan.car, "2026-12-28").second.ok());
  // 13,400 x 0.064 x 18 / 365 = 42.29: the interest counts from the day moved to.
  EXPECT_EQ(loan.Estimate("2027-01-15")["interest"], "42.29");
  ASSERT_TRUE(loan.Post({{"kind", "payment"}, {"on", "2027-01-05"}, {"amount", "300"}}).second.ok());
  EXPECT_EQ(BalanceDateInFile(loan.database, loan.car), "2027-01-05");
  const struct {
    int64_t id;
    std::string on;
    std::string refusal;
  } refused[] = {
      {loan.car, "2026-12-01", "Car has entries; its balance date follows them."},
      {loan.car, "2027-03-16", "The date 16 March 2027 is after today."},
      {loan.car, "28/12/2026", "The date \"28/12/2026\" is not a date written YYYY-MM-DD."},
      {99, "2027-01-01", "There is no debt with id 99."},
  };
  for (const auto& c : refused) {
    const std::string datesThen = BalanceDateInFile(loan.database, loan.car);
    EXPECT_EQ(loan.payments.SetBalanceDate(c.id, c.on).second.message(), c.refusal) << c.on;
    EXPECT_EQ(BalanceDateInFile(loan.database, loan.car), datesThen);
  }
  // Undone, the entry gives back the moved date; with no entries it may move again.
  ASSERT_TRUE(loan.payments.Undo(loan.car).second.ok());
  EXPECT_EQ(BalanceDateInFile(loan.database, loan.car), "2026-12-28");
  EXPECT_TRUE(loan.payments.SetBalanceDate(loan.car, "2027-01-02").second.ok());
}

// An edit of Total Amount writes, with the row, an entry "correction" of the difference,
// dated today, without interest; an edit of anything else writes none.
TEST(Corrections, AnEditedTotalIsAnEntryThatUndoTakesBack) {
  LedgerHome home;
  home.storeToday = {2027, 1, 10};
  const int64_t card = home.AddDebt("Card", "500", "20");
  const auto edit = [&](const std::string& total, const std::string& name, const std::string& rate = "20") {
    ASSERT_TRUE(home.debts->UpdateDebtItem(card, 5, total, "25", "50", rate, name, "Credit Card").ok());
  };
  home.storeToday = {2027, 2, 3};
  edit("500.00", "Visa", "21");  // the same amount, another name and rate: no entry
  EXPECT_EQ(PaymentRowsInFile(home.database, card), 0);
  const struct {
    std::string total;
    std::string amount, before, after;
  } edits[] = {{"650", "150.00", "500.00", "650.00"}, {"600.50", "-49.50", "650.00", "600.50"}, {"0", "-600.50", "600.50", "0.00"}};
  for (const auto& e : edits) {
    edit(e.total, "Visa");
    const json latest = json::parse(home.payments.History(card).first)[0];
    EXPECT_EQ(latest["kind"], "correction");
    EXPECT_EQ(latest["paidOn"], "2027-02-03");
    EXPECT_EQ(latest["amount"], e.amount);
    EXPECT_EQ(latest["interest"], "0.00");
    EXPECT_EQ(latest["principal"], nullptr);
    EXPECT_EQ(latest["balanceBefore"], e.before);
    EXPECT_EQ(latest["balanceAfter"], e.after);
    EXPECT_EQ(latest["note"], "Total edited");
  }
  EXPECT_EQ(PaymentRowsInFile(home.database, card), 3);
  // Each Undo takes one edit back, the last giving back the creation's balance date.
  for (const char* total : {"600.50", "650.00", "500.00"}) {
    ASSERT_TRUE(home.payments.Undo(card).second.ok());
    EXPECT_EQ(TotalInFile(home.database, card), total);
  }
  EXPECT_EQ(PaymentRowsInFile(home.database, card), 0);
  EXPECT_EQ(BalanceDateInFile(home.database, card), "2027-01-10");
  // A total that is no amount, to or from, moves nothing the ledger can count.
  edit("lots", "Visa");
  edit("10", "Visa");
  EXPECT_EQ(PaymentRowsInFile(home.database, card), 0);
  // Progress counts a correction as a change of what is owed, not as a payment.
  edit("800", "Visa");
  EXPECT_EQ(json::parse(home.payments.Progress().first),
            json::parse(R"([{"month":"2027-02","owed":"800.00","paid":"0.00","payments":0}])"));
}

// Thousands of random entries and undos on a few debts: every total equals its starting
// balance plus all interest, charges and statement changes, less all payments; and each entry
// starts from the balance the one before it left.
TEST(Entries, BalancesAlwaysAddUpOverRandomEntries) {
  test_support::LogCapture quiet;
  LedgerHome home;
  home.storeToday = {2020, 1, 1};
  const std::vector<std::pair<std::string, std::string>> debts = {
      {"2000", "19.99"}, {"13400", "6.4"}, {"500.5", "0"}, {"90000", "3.1"}};
  std::vector<int64_t> ids;
  for (size_t i = 0; i < debts.size(); ++i) ids.push_back(home.AddDebt("D" + std::to_string(i), debts[i].first, debts[i].second));
  // Two of them with intro rates, one ending within the entries' days, one deferred.
  ASSERT_TRUE(debt::SaveTermsFile(home.database, ids[0], R"({"intro":{"rate":"0","until":"2020-06"}})"));
  ASSERT_TRUE(debt::SaveTermsFile(home.database, ids[1], R"({"intro":{"rate":"1.5","until":"2021-12","deferred":true}})"));
  ledger::Payments payments(*home.debts, home.database, [] { return base::Date{2100, 1, 1}; });
  std::mt19937 random(7);
  const auto pick = [&](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
  std::vector<std::chrono::sys_days> days(ids.size(), std::chrono::sys_days(std::chrono::year(2020) / 1 / 1));
  int posted = 0;
  for (int step = 0; step < 2500; ++step) {
    const size_t which = static_cast<size_t>(pick(static_cast<int>(ids.size())));
    if (pick(10) == 0) {
      (void)payments.Undo(ids[which]);
      continue;
    }
    days[which] += std::chrono::days(pick(20));
    const std::chrono::year_month_day date(days[which]);
    json entry = {{"debtId", ids[which]},
                  {"on", base::DateText({static_cast<int>(date.year()), static_cast<int>(unsigned(date.month())),
                                         static_cast<int>(unsigned(date.day()))})}};
    const std::string cents = std::to_string(pick(50000)) + "." + std::to_string(10 + pick(90));
    switch (pick(5)) {
      case 0: entry.update({{"kind", "charge"}, {"amount", cents}}); break;
      case 1: entry.update({{"kind", "statement"}, {"balance", cents}}); break;
      case 2: entry.update({{"kind", "payment"}, {"amount", cents}, {"interest", std::to_string(pick(300))}}); break;
      default: entry.update({{"kind", "payment"}, {"amount", std::to_string(pick(900))}}); break;
    }
    if (pick(25) == 0) {  // an edit of the total, which writes a correction
      const std::chrono::year_month_day today(days[which]);
      home.storeToday = {static_cast<int>(today.year()), static_cast<int>(unsigned(today.month())),
                         static_cast<int>(unsigned(today.day()))};
      (void)home.debts->UpdateDebtItem(ids[which], 5, std::to_string(pick(90000)) + ".50", "25", "50",
                                       debts[which].second, "D" + std::to_string(which), "Credit Card");
      continue;
    }
    posted += payments.Post(entry.dump()).second.ok();
  }
  EXPECT_GT(posted, 1000);
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(ids[i]);
    const json history = json::parse(payments.History(ids[i]).first);
    base::Cents expected = base::ReadCents(debts[i].first).value();
    std::string before = base::CentsText(expected);
    for (auto entry = history.rbegin(); entry != history.rend(); ++entry) {
      EXPECT_EQ((*entry)["balanceBefore"], before);
      const base::Cents amount = base::ReadCents((*entry)["amount"].get<std::string>()).value();
      expected += base::ReadCents((*entry)["interest"].get<std::string>()).value();
      expected += (*entry)["kind"] == "payment" ? -amount : amount;  // a correction's amount is its difference
      before = (*entry)["balanceAfter"];
      EXPECT_EQ(before, base::CentsText(expected));
    }
    EXPECT_EQ(TotalInFile(home.database, ids[i]), base::CentsText(expected));
  }
}

}  // namespace
