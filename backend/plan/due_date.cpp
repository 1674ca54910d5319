/*
 * Turns a plan's month numbers and the debts' due days into calendar dates, and lists one month's
 * payments in the order they fall due. PaymentsDue reads that month's row of the plan's schedule
 * and has DueDate date each amount, so the plan must have been made with its schedule.
 */
#include "backend/plan/due_date.hpp"

#include <algorithm>
#include <cstdio>

namespace plan {
namespace {

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<Date> DueDate(MonthIndex month, int64_t dueDay) {
  if (dueDay < kFirstDueDay || dueDay > kLastDueDay) return std::nullopt;
  // A month index counts months from year 0 with January as 0: 24327 gives 24327 / 12 = 2027 and
  // 24327 % 12 + 1 = 4, April.
  const int year = month / 12;
  const int number = month % 12 + 1;
  return Date{year, number, std::min(static_cast<int>(dueDay), DaysIn(year, number))};
}

Date NextDay(const Date& date) {
  if (date.day < DaysIn(date.year, date.month)) return {date.year, date.month, date.day + 1};
  if (date.month < 12) return {date.year, date.month + 1, 1};
  return {date.year + 1, 1, 1};
}

std::string DateText(const Date& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::vector<DuePayment> PaymentsDue(const Plan& plan, int month) {
  std::vector<DuePayment> due;
  if (month < 1 || month > plan.run.scheduledMonths) return due;
  const size_t width = plan.portfolio.debts.size();
  // The schedule is one flat list with a row of `width` debts a month: with 3 debts, month 2
  // starts at index 3.
  const size_t row = static_cast<size_t>(month - 1) * width;
  for (size_t i = 0; i < width; ++i) {
    const Cents amount = plan.run.payments[row + i];
    if (amount <= 0) continue;
    due.push_back({i, DueDate(plan.request.start + month - 1, plan.portfolio.debts[i].dueDay), amount,
                   plan.run.balances[row + i]});
  }
  // Dated payments first (an empty optional sorts first, so it is compared as "later").
  std::stable_sort(due.begin(), due.end(), [](const DuePayment& a, const DuePayment& b) {
    if (a.due.has_value() != b.due.has_value()) return a.due.has_value();
    return a.due < b.due;
  });
  return due;
}

}  // namespace plan
