#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/plan/plan.hpp"

namespace plan {

// A calendar day; `month` is 1 to 12.
struct Date {
  int year = 0;
  int month = 1;
  int day = 1;

  bool operator==(const Date&) const = default;
  auto operator<=>(const Date&) const = default;
};

inline constexpr int64_t kFirstDueDay = 1;
inline constexpr int64_t kLastDueDay = 31;

// The day a payment of `month` is due for a debt with `dueDay`: that day of the month, or the
// month's last day when the month is shorter (31 falls on 30 April, 29 on 28 February in a
// common year). A due day outside 1..31 gives no date.
std::optional<Date> DueDate(MonthIndex month, int64_t dueDay);
// The day after `date`.
Date NextDay(const Date& date);
// "2027-04-30".
std::string DateText(const Date& date);

// One planned payment with the day it is due.
struct DuePayment {
  size_t debt = 0;  // index into the plan's debts
  std::optional<Date> due;
  Cents amount = 0;
  Cents balanceAfter = 0;
};

// The payments of plan month `month` (1 = the plan's start) that are more than 0: by due
// date, the debts without one at the end, the table's order among equals.
std::vector<DuePayment> PaymentsDue(const Plan& plan, int month);

}  // namespace plan
