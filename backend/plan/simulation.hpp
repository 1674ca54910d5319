#pragma once

#include <optional>
#include <vector>

#include "backend/plan/portfolio.hpp"

namespace plan {

inline constexpr int kMaxMonths = 1200;  // 100 years

// A balance past this size (1,000,000,000,000.00) accrues no more interest, which keeps a
// debt that grows for a century, and the sums over thousands of them, inside 64 bits.
inline constexpr Cents kBalanceCeiling = 100'000'000'000'000;

// How the payments of a month are found. The three ordered strategies and "custom" move the
// budget left after the minimums on to the debts in their order; the baselines pay each
// debt a fixed amount and move nothing on.
enum class Strategy { Avalanche, Snowball, Interest, Custom, Minimums, Current };

struct Rules {
  Strategy strategy = Strategy::Avalanche;
  Cents budget = 0;                // the ordered strategies only
  std::vector<size_t> customOrder;  // indices of the owing debts, for Custom
  std::vector<Cents> extras;        // one-off extras by month (index 0 = month 1)
  int lastMonth = kMaxMonths;
  bool keepSchedule = false;
};

// One month-by-month run. The schedule holds one row per month, `debts.size()` values a row.
struct Run {
  std::optional<int> months;  // the month the last debt is paid off; nothing when not by lastMonth
  Cents interest = 0;
  Cents paid = 0;
  std::vector<std::optional<int>> payoffMonth;  // 0: paid already at the start
  std::vector<Cents> interestByDebt;
  std::vector<int> rank;  // 1 = paid first; 0: no place in the order
  int scheduledMonths = 0;
  std::vector<Cents> payments;
  std::vector<Cents> interestCharged;
  std::vector<Cents> balances;
};

// Interest of one month on `balance` at `rate`, rounded half up to the cent.
Cents MonthlyInterest(Cents balance, MicroPercent rate);

// The owing debts (indices) in the order the strategy pays them; ties keep the table order.
// Custom and the baselines give the table order.
std::vector<size_t> PaymentOrder(const std::vector<PlannedDebt>& debts, Strategy strategy);

bool MovesPaymentsOn(Strategy strategy);

Run Simulate(const std::vector<PlannedDebt>& debts, const Rules& rules);
// The same into `run`, overwriting it but keeping its schedule's memory: a caller that plans
// again and again saves the page faults of a fresh schedule (tens of megabytes for a large
// portfolio over 100 years).
void Simulate(const std::vector<PlannedDebt>& debts, const Rules& rules, Run& run);

}  // namespace plan
