#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "backend/debt/debt.hpp"
#include "base/clock.hpp"
#include "base/status.hpp"

namespace ledger {

// The payments bound to the page: recorded against the debts of the debt service, in the
// same database file. Every change of a debt's Total Amount goes through the service, so its
// list and the file agree, and is written with the payment in one transaction.
//
// Answers are JSON texts; refusals and failures are plain texts saying why.
class Payments {
 public:
  using Today = std::function<base::Date()>;

  // `database` is the debt service's SQLite file; its `payments` table is created here when
  // missing. `today` gives the date that recorded payments may not come after.
  Payments(debt::Debt& debts, std::string database, Today today = base::LocalToday);

  // Records a payment of `amount` (read by the page's leading-number rule, more than 0 and at
  // most the balance) made on `paidOn` (YYYY-MM-DD, from 1900-01-01 to today); answers the
  // debt's record as stored afterwards.
  std::pair<std::string, base::Status> Record(int64_t debtId, std::string amount, std::string paidOn);
  // Takes back the debt's last recorded payment; answers the debt's record as stored afterwards.
  std::pair<std::string, base::Status> Undo(int64_t debtId);
  // The debt's payments, newest first; with `debtId` 0 those of every debt.
  std::pair<std::string, base::Status> History(int64_t debtId);
  // The total owed at the end of each month with payments, from the first payment on.
  std::pair<std::string, base::Status> Progress();

 private:
  debt::Debt& debts_;
  const std::string database_;
  const Today today_;
};

}  // namespace ledger
