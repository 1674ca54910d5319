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

// From `month` (1 = the first payment month) on, the budget is `budget`.
struct BudgetStep {
  int month = 1;
  Cents budget = 0;
};

struct Rules {
  Strategy strategy = Strategy::Avalanche;
  Cents budget = 0;                // the ordered strategies only
  std::vector<BudgetStep> budgetSteps;  // in month order, months all different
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
  std::vector<Cents> leftOver;  // each debt's balance at the end
  // Months whose budget fell short of their minimums (which were paid in full all the same).
  int shortMonths = 0;
  int firstShortMonth = 0;
  Cents largestShortfall = 0;
};

// Interest of one month on `balance` at `rate`, rounded half up to the cent.
Cents MonthlyInterest(Cents balance, MicroPercent rate);

// `percent` of `balance`, rounded half up to the cent.
Cents PercentOf(Cents balance, MicroPercent percent);

// The minimum of a month whose interest has been added: `due` is the balance with it,
// `interest` that month's interest.
Cents MinimumDue(const PlannedDebt& debt, Cents due, Cents interest);

// The interest and the minimum of the first month.
struct FirstMonth {
  Cents interest = 0;
  Cents minimum = 0;
};
FirstMonth FirstMonthOf(const PlannedDebt& debt);

// The owing debts (indices) in the order the strategy pays them; ties keep the table order.
// Custom and the baselines give the table order.
std::vector<size_t> PaymentOrder(const std::vector<PlannedDebt>& debts, Strategy strategy);

bool MovesPaymentsOn(Strategy strategy);

Run Simulate(const std::vector<PlannedDebt>& debts, const Rules& rules);
// The same into `run`, overwriting it but keeping its schedule's memory: a caller that plans
// again and again saves the page faults of a fresh schedule (tens of megabytes for a large
// portfolio over 100 years).
void Simulate(const std::vector<PlannedDebt>& debts, const Rules& rules, Run& run);

// One debt alone under the "current" baseline, paying at least `payment` a month for up to
// `months` months: whether it is paid off by then, and what it paid. The figures of Simulate
// of the debt alone with that Monthly Actual, without the memory of a whole run (the
// statement's 36-month payment is searched for with several of these a debt).
struct AloneRun {
  bool paidOff = false;
  Cents paid = 0;
};
AloneRun RunAlone(const PlannedDebt& debt, Cents payment, int months);

}  // namespace plan
