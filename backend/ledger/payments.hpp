#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "backend/debt/debt.hpp"
#include "base/clock.hpp"
#include "base/money.hpp"
#include "base/status.hpp"

namespace ledger {

struct Posting;

// The ledger bound to the page: payments, charges and statements recorded against the debts
// of the debt service, in the same database file, with the interest each debt's balance earns
// between them. Every change of a debt's Total Amount goes through the service, so its list
// and the file agree, and is written with its entry and balance date in one transaction.
//
// Answers are JSON texts; refusals and failures are plain texts saying why.
// A debt's payment of a month as a plan gives it, and which plan: "kept" (the plan in force)
// or "plan" (the plan of the saved choices).
struct DueAmount {
  base::Cents amount = 0;
  std::string from;
};
// The payments of the month `year`-`month` (1..12) by debt id; a debt not in it is paid its
// Monthly Actual.
using DueAmounts = std::function<std::map<int64_t, DueAmount>(int year, int month)>;

class Payments {
 public:
  using Today = std::function<base::Date()>;

  // `database` is the debt service's SQLite file; the ledger's tables are made ready here
  // when they can be, else with the first entry. `today` gives the date that entries may not
  // come after.
  // `dueAmounts` gives what the plans pay each month; without it every debt is due its
  // Monthly Actual.
  Payments(debt::Debt& debts, std::string database, Today today = base::LocalToday, DueAmounts dueAmounts = nullptr);

  // The interest the debt's balance earns from its balance date to `on` (YYYY-MM-DD, as for
  // an entry): {"from":"2027-01-15","days":31,"balance":"13400.00","rate":"6.4","interest":"72.84"}.
  std::pair<std::string, base::Status> Estimate(int64_t debtId, std::string on);
  // Records one entry given as JSON (a payment, charge or statement) and answers the debt's
  // record as stored afterwards.
  std::pair<std::string, base::Status> Post(std::string entry);
  // Records a payment of `amount` made on `paidOn` whose interest is the estimate.
  std::pair<std::string, base::Status> Record(int64_t debtId, std::string amount, std::string paidOn);
  // While the debt has no entries, moves its balance date (the day its Total Amount was
  // true) to `on`, a day up to today as for an entry; answers the debt's record as stored.
  // Refused once it has entries, as their dates then decide it.
  std::pair<std::string, base::Status> SetBalanceDate(int64_t debtId, std::string on);
  // Takes back the debt's latest entry; answers the debt's record as stored afterwards.
  std::pair<std::string, base::Status> Undo(int64_t debtId);
  // The debt's entries, newest first; with `debtId` 0 those of every debt.
  std::pair<std::string, base::Status> History(int64_t debtId);
  // Every debt's latest entry (as History gives entries), one per debt that has any.
  std::pair<std::string, base::Status> Latest();
  // The total owed at the end of each month with entries, from the first entry on.
  std::pair<std::string, base::Status> Progress();
  // Last month's missed payments, for today's month:
  // {"month":"2026-12","missed":[{"debtId":3,"name":"Visa","due":"2026-12-15","amount":"145.00","from":"plan"}]}.
  // A debt's payment is missed when it was due last month (its due day, or the month's last
  // day when that is shorter), more than 0 was due, no payment entry is dated in the month,
  // it was not dismissed, and its balance was known by the due date (its balance date before
  // its first entry, or while it has none, is not after it). `from` says where
  // the amount comes from: "kept", "plan" or "monthlyActual". By due date, then id.
  std::pair<std::string, base::Status> Missed();
  // Lets the debt's missed payment of `month` (YYYY-MM, not after this month) go for good;
  // answers Missed() afterwards.
  std::pair<std::string, base::Status> Dismiss(int64_t debtId, std::string month);

 private:
  std::pair<std::string, base::Status> Posted(const Posting& posting);

  debt::Debt& debts_;
  const std::string database_;
  const Today today_;
  const DueAmounts dueAmounts_;
};

}  // namespace ledger
