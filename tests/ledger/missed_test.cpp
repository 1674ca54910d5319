// Last month's missed payments on a fixed clock: what makes a payment missed, where its
// amount comes from, and dismissals kept in the file.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "backend/ledger/payments.hpp"
#include "tests/ledger/ledger_fixture.hpp"
#include "tests/support/log_capture.hpp"

namespace {

using nlohmann::json;

// A case: the debt "Card" (due on `dueDay`, total `total`, created on `createdOn`), what
// happens to it, and what Missed then lists of it on 15 March 2027 (empty: nothing).
struct MissedCase {
  const char* name;
  int64_t dueDay;
  std::string total;
  base::Date createdOn;
  std::function<void(ledger::Payments&, int64_t card)> act;
  std::string missed;  // the listed payment without its debtId, or ""
};

void PrintTo(const MissedCase& c, std::ostream* out) { *out << c.name; }

auto Recorded(std::string on, std::string kind = "payment") {
  return [=](ledger::Payments& payments, int64_t card) {
    const std::string entry = json{{"kind", kind}, {"debtId", card}, {"on", on}, {"amount", "10"}}.dump();
    ASSERT_TRUE(payments.Post(entry).second.ok()) << payments.Post(entry).second.message();
  };
}
void NoEntry(ledger::Payments&, int64_t) {}

class Missed : public testing::TestWithParam<MissedCase> {};

TEST_P(Missed, ListsLastMonthsPaymentWhenItWasDueAndNotPaid) {
  const MissedCase& c = GetParam();
  LedgerHome home;
  home.storeToday = c.createdOn;
  ASSERT_TRUE(home.debts->CreateDebtItem(0, c.dueDay, c.total, "25", "50", "0", "Card", "Credit Card").ok());
  const int64_t card = home.debts->RetrieveDebts().value().at(0).ID;
  c.act(home.payments, card);
  const auto [text, status] = home.payments.Missed();
  ASSERT_TRUE(status.ok()) << status.message();
  const json answer = json::parse(text);
  EXPECT_EQ(answer["month"], "2027-02");
  if (c.missed.empty()) {
    EXPECT_EQ(answer["missed"], json::array());
  } else {
    json expected = json::parse(c.missed);
    expected["debtId"] = card;
    EXPECT_EQ(answer["missed"], json::array({expected}));
  }
}

const MissedCase kCases[] = {
    {"due and not paid", 5, "500", kCreatedOn, NoEntry,
     R"({"name":"Card","due":"2027-02-05","amount":"50.00","from":"monthlyActual"})"},
    {"paid in the month", 5, "500", kCreatedOn, Recorded("2027-02-20"), ""},
    {"paid before its due day, in the month", 5, "500", kCreatedOn, Recorded("2027-02-01"), ""},
    {"paid only this month", 5, "500", kCreatedOn, Recorded("2027-03-01"),
     R"({"name":"Card","due":"2027-02-05","amount":"50.00","from":"monthlyActual"})"},
    {"paid only the month before", 5, "500", kCreatedOn, Recorded("2027-01-31"),
     R"({"name":"Card","due":"2027-02-05","amount":"50.00","from":"monthlyActual"})"},
    {"a charge in the month is no payment", 5, "500", kCreatedOn, Recorded("2027-02-10", "charge"),
     R"({"name":"Card","due":"2027-02-05","amount":"50.00","from":"monthlyActual"})"},
    {"due on the 31st falls on February's last day", 31, "500", kCreatedOn, NoEntry,
     R"({"name":"Card","due":"2027-02-28","amount":"50.00","from":"monthlyActual"})"},
    {"balance known on the due day", 5, "500", base::Date{2027, 2, 5}, NoEntry,
     R"({"name":"Card","due":"2027-02-05","amount":"50.00","from":"monthlyActual"})"},
    {"balance known after the due day", 5, "500", base::Date{2027, 2, 6}, NoEntry, ""},
    // The balance date moves with each entry; the day the balance was first known decides.
    {"created after the due day, a charge since", 5, "500", base::Date{2027, 2, 6}, Recorded("2027-02-10", "charge"),
     ""},
    {"created before the due day, a charge after it", 5, "500", base::Date{2027, 2, 1},
     Recorded("2027-02-10", "charge"), R"({"name":"Card","due":"2027-02-05","amount":"50.00","from":"monthlyActual"})"},
    {"created this month", 5, "500", base::Date{2027, 3, 1}, NoEntry, ""},
    {"paid off", 5, "0", kCreatedOn, NoEntry, ""},
    {"a total that is no number", 5, "lots", kCreatedOn, NoEntry, ""},
    {"no due day", 0, "500", kCreatedOn, NoEntry, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, Missed, testing::ValuesIn(kCases));

json MissedOf(ledger::Payments& payments) {
  const auto [text, status] = payments.Missed();
  EXPECT_TRUE(status.ok()) << status.message();
  return json::parse(text);
}

std::vector<std::string> NamesMissed(ledger::Payments& payments) {
  std::vector<std::string> names;
  const json answer = MissedOf(payments);
  for (const json& missed : answer["missed"]) names.push_back(missed["name"]);
  return names;
}

// In January the month before is last year's December; the list goes by due date.
TEST(MissedPayments, InJanuaryLastMonthIsDecemberAndTheListGoesByDueDate) {
  LedgerHome home;
  home.storeToday = {2026, 11, 1};
  ASSERT_TRUE(home.debts->CreateDebtItem(0, 20, "900", "25", "40", "0", "Loan", "Loan").ok());
  ASSERT_TRUE(home.debts->CreateDebtItem(0, 3, "500", "25", "50", "0", "Card", "Credit Card").ok());
  ledger::Payments january{*home.debts, home.database, [] { return base::Date{2027, 1, 4}; }};
  const json answer = MissedOf(january);
  EXPECT_EQ(answer["month"], "2026-12");
  EXPECT_EQ(NamesMissed(january), (std::vector<std::string>{"Card", "Loan"}));
  EXPECT_EQ(answer["missed"][0]["due"], "2026-12-03");
  EXPECT_EQ(answer["missed"][1]["due"], "2026-12-20");
}

// A dismissal is kept in the file: the payment stays gone for a ledger opened afresh, and only
// for that debt and month.
TEST(MissedPayments, ADismissedPaymentStaysGoneAfterReopening) {
  LedgerHome home;
  const int64_t card = home.AddDebt("Card", "500");
  const int64_t loan = home.AddDebt("Loan", "900");
  EXPECT_EQ(NamesMissed(home.payments), (std::vector<std::string>{"Card", "Loan"}));
  const auto [text, status] = home.payments.Dismiss(card, "2027-02");
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(json::parse(text), MissedOf(home.payments));
  EXPECT_EQ(NamesMissed(home.payments), (std::vector<std::string>{"Loan"}));
  ASSERT_TRUE(home.payments.Dismiss(card, "2027-02").second.ok());  // again: nothing changes
  ledger::Payments reopened{*home.debts, home.database, [] { return kToday; }};
  EXPECT_EQ(NamesMissed(reopened), (std::vector<std::string>{"Loan"}));
  // A month later, March's payment of the card is missed like any other.
  ledger::Payments april{*home.debts, home.database, [] { return base::Date{2027, 4, 2}; }};
  EXPECT_EQ(NamesMissed(april), (std::vector<std::string>{"Card", "Loan"}));
  // Recording a payment in the month takes the loan off as well.
  ASSERT_TRUE(home.payments.Record(loan, "40", "2027-02-27").second.ok());
  EXPECT_EQ(NamesMissed(reopened), std::vector<std::string>{});
}

TEST(MissedPayments, DismissRefusesWhatNamesNoMonthOrNoDebtAndWritesNothing) {
  test_support::LogCapture quiet;
  LedgerHome home;
  const int64_t card = home.AddDebt("Card", "500");
  const struct {
    int64_t debtId;
    std::string month;
    std::string refusal;
  } cases[] = {
      {card, "2027-2", "The month \"2027-2\" is not a month written YYYY-MM."},
      {card, "2027-13", "The month \"2027-13\" is not a month written YYYY-MM."},
      {card, "2027-02-01", "The month \"2027-02-01\" is not a month written YYYY-MM."},
      {card, "", "The month \"\" is not a month written YYYY-MM."},
      {card, "2027-04", "The month April 2027 is after this month."},
      {card, "1899-12", "The month December 1899 is before 1900."},
      {card + 7, "2027-02", "There is no debt with id " + std::to_string(card + 7) + "."},
  };
  for (const auto& c : cases) {
    const auto [text, status] = home.payments.Dismiss(c.debtId, c.month);
    EXPECT_FALSE(status.ok()) << c.month;
    EXPECT_EQ(status.message(), c.refusal);
    EXPECT_EQ(text, "");
  }
  EXPECT_EQ(NamesMissed(home.payments), (std::vector<std::string>{"Card"}));
  // This month may be dismissed ahead, once its due day has passed unpaid.
  EXPECT_TRUE(home.payments.Dismiss(card, "2027-03").second.ok());
}

// The plans' amounts come first; a debt they do not pay is due its Monthly Actual, and one they
// pay nothing that month owes nothing.
TEST(MissedPayments, TheAmountIsThePlansWhereItHasOne) {
  LedgerHome home;
  const int64_t card = home.AddDebt("Card", "500");
  const int64_t loan = home.AddDebt("Loan", "900");
  const int64_t car = home.AddDebt("Car", "4000");
  const int64_t other = home.AddDebt("Other", "100");
  std::vector<std::pair<int, int>> asked;
  ledger::Payments payments{*home.debts, home.database, [] { return kToday; }, [&](int year, int month) {
                              asked.emplace_back(year, month);
                              return std::map<int64_t, ledger::DueAmount>{
                                  {card, {14500, "kept"}}, {loan, {7321, "plan"}}, {car, {0, "plan"}}};
                            }};
  const json missed = MissedOf(payments)["missed"];
  ASSERT_EQ(missed.size(), 3u);
  EXPECT_EQ(missed[0], json({{"debtId", card}, {"name", "Card"}, {"due", "2027-02-05"}, {"amount", "145.00"}, {"from", "kept"}}));
  EXPECT_EQ(missed[1], json({{"debtId", loan}, {"name", "Loan"}, {"due", "2027-02-05"}, {"amount", "73.21"}, {"from", "plan"}}));
  EXPECT_EQ(missed[2],
            json({{"debtId", other}, {"name", "Other"}, {"due", "2027-02-05"}, {"amount", "50.00"}, {"from", "monthlyActual"}}));
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{2027, 2}}));
}

// Before any debt was stored there is no file, and none is made by asking.
TEST(MissedPayments, NoFileMeansNothingMissedAndNoFileMade) {
  TempHome home;
  std::unique_ptr<debt::Debt> debts = debt::NewDebt("memory");
  const std::string database = base::HomePath("debt.db");
  ledger::Payments payments{*debts, database, [] { return kToday; }};
  EXPECT_EQ(payments.Missed().first, R"({"month":"2027-02","missed":[]})");
  EXPECT_FALSE(std::filesystem::exists(database));
}

}  // namespace
