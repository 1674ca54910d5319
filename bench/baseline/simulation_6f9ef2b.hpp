/*
 * Simulate turns debts and rules into a Run; the per-debt vectors, customOrder and PaymentOrder's
 * result all go by position in the debts vector, not by id.
 */
#pragma once

// The planner's month loop at 6f9ef2b (before per-debt terms), kept for the benchmark only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/money.hpp"

namespace plan_6f9ef2b {

using base::Cents;
using MicroPercent = int64_t;

inline constexpr int kMaxMonths = 1200;
inline constexpr Cents kBalanceCeiling = 100'000'000'000'000;

enum class Strategy { Avalanche, Snowball, Interest, Custom, Minimums, Current };

struct PlannedDebt {
  int64_t id = 0;
  std::string name;
  Cents balance = 0;
  Cents minimum = 0;
  Cents actual = 0;
  MicroPercent rate = 0;
};

struct Rules {
  Strategy strategy = Strategy::Avalanche;
  Cents budget = 0;
  std::vector<size_t> customOrder;
  // extras[0] belongs to month 1; months past the end get nothing extra.
  std::vector<Cents> extras;
  int lastMonth = kMaxMonths;
  bool keepSchedule = false;
};

struct Run {
  // Empty when a debt is still owing after lastMonth.
  std::optional<int> months;
  Cents interest = 0;
  Cents paid = 0;
  std::vector<std::optional<int>> payoffMonth;
  std::vector<Cents> interestByDebt;
  std::vector<int> rank;
  int scheduledMonths = 0;
  // Filled only with keepSchedule, a row of all debts per month: with 3 debts, month 2 of debt 0
  // is cell 3.
  std::vector<Cents> payments;
  std::vector<Cents> interestCharged;
  std::vector<Cents> balances;
};

Cents MonthlyInterest(Cents balance, MicroPercent rate);
std::vector<size_t> PaymentOrder(const std::vector<PlannedDebt>& debts, Strategy strategy);
bool MovesPaymentsOn(Strategy strategy);
Run Simulate(const std::vector<PlannedDebt>& debts, const Rules& rules);
void Simulate(const std::vector<PlannedDebt>& debts, const Rules& rules, Run& run);

}  // namespace plan_6f9ef2b
