#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/debt/go_bill.hpp"
#include "backend/plan/money.hpp"
#include "base/clock.hpp"
#include "base/status.hpp"

namespace ledger {

// The `payments` table of the debt database at `path`, beside `go_bills`. Every function
// opens its own connection; a write changes a debt's `total` and its payments in one
// transaction, so a crash leaves both or neither. Refusals and failures come back as failed
// statuses whose text says why; failures of the database itself are logged too.

// One recorded payment: amounts and balances with two decimals, dates as YYYY-MM-DD.
struct Payment {
  int64_t id = 0;
  int64_t debtId = 0;
  std::string paidOn;
  std::string amount;
  std::string balanceBefore;
  std::string balanceAfter;
  std::string createdAt;  // UTC, YYYY-MM-DDTHH:MM:SSZ

  bool operator==(const Payment&) const = default;
};

// The total still owed at the end of a month that has payments.
struct MonthOwed {
  std::string month;  // YYYY-MM
  plan::Cents owed = 0;
  plan::Cents paid = 0;  // the payments of that month
  int64_t payments = 0;

  bool operator==(const MonthOwed&) const = default;
};

// `text` as a date written YYYY-MM-DD that exists in the calendar, or nothing.
std::optional<base::Date> ReadDate(std::string_view text);

// Creates the table and its index when the database holds `go_bills` but not them yet; a
// missing file or one without `go_bills` is left as it is.
base::Status EnsurePaymentsTable(const std::string& path);

// Lowers the debt's Total Amount by `amount` (more than 0) and records the payment. Refused
// when the debt is unknown, its total is not a number, or `amount` is more than the balance.
// Gives the debt as stored afterwards.
base::StatusOr<debt::GoBill> RecordPayment(const std::string& path, int64_t debtId, plan::Cents amount,
                                           const std::string& paidOn, const std::string& createdAt);

// Takes back the debt's last recorded payment: the total returns to that payment's balance
// before it. Refused when the debt is unknown, has no payments, or its total was changed since
// (it no longer equals the payment's balance after). Gives the debt as stored afterwards.
base::StatusOr<debt::GoBill> UndoLastPayment(const std::string& path, int64_t debtId);

// The payments of one debt (refused when it is unknown), or of every debt when `debtId` is
// nothing; newest first (by date, then by order of recording).
base::StatusOr<std::vector<Payment>> PaymentsOf(const std::string& path, std::optional<int64_t> debtId);

// The total owed at the end of each month with payments, oldest first. A debt with payments
// counts its balance before its first payment until then and its balance after each payment
// from that payment on; a debt without payments counts its Total Amount throughout (none
// when that is not a number or is 0 or less).
base::StatusOr<std::vector<MonthOwed>> OwedByMonth(const std::string& path);

}  // namespace ledger
