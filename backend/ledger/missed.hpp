#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/status.hpp"

namespace ledger {

// What the missed payments of one month are made from, read from the debt database at `path`
// in one read: every debt with its due day, amounts and the day its balance was first known,
// whether a payment entry is dated in the month, and whether a missed payment of the month was
// dismissed.
struct DebtInMonth {
  int64_t id = 0;
  int64_t dueDay = 0;
  std::string name;
  std::string total;
  std::string monthlyActual;
  // The balance date before the debt's first entry (its balance date while it has none): the
  // balance date itself moves with every entry.
  std::optional<base::Date> knownSince;
  bool paid = false;
  bool dismissed = false;
};

// "2027-02": the month as the tables and answers write it.
std::string MonthKey(int year, int month);

// `year` and `month` (1..12) name the month; the debts come in id order. A file without the
// dismissals' table has dismissed none, and nothing is written.
base::StatusOr<std::vector<DebtInMonth>> DebtsInMonth(const std::string& path, int year, int month);

// Keeps that the debt's missed payment of the month is let go; dismissing it again changes
// nothing. Refused when the debt is unknown. `at` is the moment, UTC.
base::Status DismissMissed(const std::string& path, int64_t debtId, int year, int month, const std::string& at);

}  // namespace ledger
