#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backend/debt/go_bill.hpp"
#include "backend/plan/money.hpp"

namespace plan {

// The yearly rate in millionths of a percent: 22.99% is 22,990,000.
using MicroPercent = int64_t;
inline constexpr MicroPercent kMaxRate = 10'000'000'000;  // 10,000% a year

// One debt as the planner sees it, amounts read from the stored text.
struct PlannedDebt {
  int64_t id = 0;
  std::string name;
  Cents balance = 0;  // 0 or less: paid already
  Cents minimum = 0;
  Cents actual = 0;  // the Monthly Actual; 0 when it is not a usable amount
  MicroPercent rate = 0;
  int64_t dueDay = 0;  // as stored; only 1..31 gives a date
};

// A stored debt the plan leaves out, with the reason in words.
struct Notice {
  int64_t id = 0;
  std::string name;
  std::string text;
};

// The debts in the table's order, split into those planned and those skipped.
struct Portfolio {
  std::vector<PlannedDebt> debts;
  std::vector<Notice> skipped;
};

Portfolio ReadPortfolio(const std::vector<debt::GoBill>& bills);

}  // namespace plan
