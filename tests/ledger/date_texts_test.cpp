// Every refusal of the ledger that names a day or a month writes it out ("4 February 2027"),
// on a fixed clock; the days stay ISO in the answers' JSON.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

#include "backend/ledger/payments.hpp"
#include "tests/ledger/ledger_fixture.hpp"
#include "tests/support/log_capture.hpp"

namespace {

using nlohmann::json;

TEST(DateTexts, RefusalsNameDaysAndMonthsWrittenOut) {
  test_support::LogCapture quiet;
  LedgerHome home;
  const int64_t card = home.AddDebt("Card", "500");
  const int64_t paid = home.AddDebt("Paid", "500");
  ASSERT_TRUE(home.payments.Record(paid, "100", "2027-02-01").second.ok());
  using Ask = std::function<std::pair<std::string, base::Status>()>;
  const struct {
    const char* what;
    Ask ask;
    std::string refusal;
  } cases[] = {
      {"a payment after today", [&] { return home.payments.Record(card, "10", "2027-03-16"); },
       "The date 16 March 2027 is after today."},
      {"a payment before 1900", [&] { return home.payments.Record(card, "10", "1899-12-31"); },
       "The date 31 December 1899 is before 1900."},
      {"a payment before the balance date", [&] { return home.payments.Record(card, "10", "2026-11-30"); },
       "The balance of Card is known as of 1 December 2026; an entry cannot be dated before it."},
      {"an entry after today",
       [&] { return home.payments.Post(json{{"kind", "charge"}, {"debtId", card}, {"on", "2027-04-04"}, {"amount", "5"}}.dump()); },
       "The date 4 April 2027 is after today."},
      {"an estimate after today", [&] { return home.payments.Estimate(card, "2028-02-29"); },
       "The date 29 February 2028 is after today."},
      {"a balance date after today", [&] { return home.payments.SetBalanceDate(card, "2027-03-16"); },
       "The date 16 March 2027 is after today."},
      {"a payment more than is owed", [&] { return home.payments.Record(card, "600", "2027-02-04"); },
       "The payment of $600.00 pays more than the $500.00 owed on 4 February 2027. To pay off more than is owed, "
       "edit the balance."},
      {"a dismissal of a later month", [&] { return home.payments.Dismiss(card, "2027-04"); },
       "The month April 2027 is after this month."},
      {"a dismissal before 1900", [&] { return home.payments.Dismiss(card, "1899-12"); },
       "The month December 1899 is before 1900."},
  };
  for (const auto& c : cases) {
    const auto [text, status] = c.ask();
    EXPECT_FALSE(status.ok()) << c.what;
    EXPECT_EQ(status.message(), c.refusal) << c.what;
  }
  // An undo refused after an edit outside the ledger names its entry's day the same way (the
  // payments' cases). The answers keep ISO days.
  EXPECT_EQ(json::parse(home.payments.History(paid).first)[0]["paidOn"], "2027-02-01");
  EXPECT_EQ(json::parse(home.payments.Missed().first)["missed"][0]["due"], "2027-02-05");
}

}  // namespace
