#pragma once

#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include <string_view>
#include <utility>

#include "base/money.hpp"
#include "backend/plan/due_date.hpp"
#include "backend/plan/plan.hpp"
#include "base/status.hpp"

namespace plan {

// What the calendar export covers: the plan's first `months` months (fewer when it is
// debt-free sooner), each payment with a reminder `remindDays` before it is due (none at 0),
// its amounts written in the user's money format.
struct CalendarOptions {
  CalendarOptions(int months = 12, int remindDays = 3, MoneyFormat money = {})
      : months(months), remindDays(remindDays), money(std::move(money)) {}

  int months;
  int remindDays;
  MoneyFormat money;
};
inline constexpr int kMaxCalendarMonths = 120;
inline constexpr int kMaxRemindDays = 14;

// Reads {"months":12,"remindDays":3,"money":{...}}; a key left out keeps its default. The
// money format, when given, has every part: {"prefix":"","suffix":" €","negativePrefix":"-",
// "negativeSuffix":" €","group":".","decimal":",","groups":[3,3],"minimumGrouping":1}, the
// texts at most 16 bytes without control characters, the decimal separator not empty. A
// failure says in plain words what is wrong.
base::Status ReadCalendarOptions(std::string_view text, CalendarOptions& options);

// One payment event as the calendar writes it.
struct CalendarEvent {
  int64_t debtId = 0;
  MonthIndex month = 0;
  Date due;
  Cents amount = 0;
};

// What the ledger tells the export. Months before `current` are not written (a payment missed
// there is not the calendar's to remind of); in `current`, the payments of the debts in
// `paidThisMonth` (a payment entry is dated in it) are left out. `sequences` gives each event
// to write, in order, its SEQUENCE; without it every event has 0.
struct CalendarLedger {
  MonthIndex current = 0;
  std::set<int64_t> paidThisMonth;
  std::function<std::vector<int>(const std::vector<CalendarEvent>&)> sequences;
};

// The plan's payments as an iCalendar (RFC 5545) text, written by libical: one all-day event
// a payment that is more than 0 and has a due date, its UID "<debt id>-<YYYY-MM>@tallowin"
// and its SEQUENCE as `ledger` gives them, so that a newer export updates the events of an
// older one. `exportTime` is the events' DTSTAMP. The calendar says how many debts it leaves
// out for want of a due day.
std::string EncodeCalendar(const Plan& plan, const CalendarOptions& options, std::time_t exportTime,
                           const CalendarLedger& ledger = {});

// Request and options text in, iCalendar text or refusal out, the plan made in `workspace`.
std::pair<std::string, base::Status> CalendarAnswer(const Portfolio& portfolio, std::string_view request,
                                                       std::string_view options, MonthIndex currentMonth,
                                                       std::time_t exportTime, Plan& workspace,
                                                       const CalendarLedger& ledger = {});

}  // namespace plan
