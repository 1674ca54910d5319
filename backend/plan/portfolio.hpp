#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/debt/go_bill.hpp"
#include "base/money.hpp"

namespace plan {

// Money as the whole program reads and writes it.
using base::Cents;
using base::CentsText;
using base::GroupedCentsText;
using base::kMaxAmount;
using base::LeadingNumber;
using base::MoneyFormat;
using base::MoneyText;
using base::ReadCents;
using base::ReadLeadingNumber;
using base::ScaledValue;

// The yearly rate in millionths of a percent: 22.99% is 22,990,000.
using MicroPercent = int64_t;
inline constexpr MicroPercent kMaxRate = 10'000'000'000;  // 10,000% a year

// A minimum that follows the balance: each month, once its interest is added,
// min(balance, max(floor, balance x percent / 100 rounded half up, plus that month's interest
// when `plusInterest`)).
struct MinimumRule {
  MicroPercent percent = 0;  // more than 0, at most 100%
  Cents floor = 0;
  bool plusInterest = false;
};

// An introductory rate for the first `months` payment months. A deferred one charges, when a
// balance is left after them, the interest the debt's own rate would have charged meanwhile.
struct IntroRate {
  MicroPercent rate = 0;
  int months = 0;
  bool deferred = false;
};

// One debt as the planner sees it, amounts read from the stored text, with the terms the
// user gave it in the planner.
struct PlannedDebt {
  int64_t id = 0;
  std::string name;
  Cents balance = 0;  // 0 or less: paid already
  Cents minimum = 0;  // the Monthly Minimum, the minimum when there is no rule
  Cents actual = 0;  // the Monthly Actual; 0 when it is not a usable amount
  MicroPercent rate = 0;  // its own rate, after any intro
  int64_t dueDay = 0;  // as stored; only 1..31 gives a date
  std::optional<MinimumRule> minimumRule;
  std::optional<IntroRate> intro;
  size_t row = 0;  // its place in the table
};

// A stored debt the plan leaves out, with the reason in words.
struct Notice {
  int64_t id = 0;
  std::string name;
  std::string text;
  size_t row = 0;
};

// The debts in the table's order, split into those planned and those skipped.
struct Portfolio {
  std::vector<PlannedDebt> debts;
  std::vector<Notice> skipped;
};

Portfolio ReadPortfolio(const std::vector<debt::GoBill>& bills);

}  // namespace plan
