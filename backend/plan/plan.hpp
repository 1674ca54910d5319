#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend/plan/simulation.hpp"
#include "base/status.hpp"

namespace plan {

// Months are counted from year 0: 2027-01 is 2027 x 12.
using MonthIndex = int;
inline constexpr int kMaxExtras = 1200;
inline constexpr int kMaxBudgetSteps = 1200;
inline constexpr int kStatementMonths = 36;  // a card statement's "pay it off in three years"

// "YYYY-MM" with a year from 1900 to 9899 (so a whole plan's dates keep four digits).
std::optional<MonthIndex> ReadMonth(std::string_view text);
std::string MonthText(MonthIndex month);
// "March 2027", as sentences name a month.
std::string ReadableMonth(MonthIndex month);

struct Extra {
  int month = 1;  // 1 = the first payment month
  Cents amount = 0;
};

// What the user set for one debt in the planner; each part is optional.
struct Terms {
  std::optional<MinimumRule> minimum;  // nothing: the Monthly Minimum
  std::optional<IntroRate> intro;
  bool leftOut = false;  // no part in the plan, the other strategies or the baselines
};

// How much of each month the answer's schedule carries: every column, or only the balances
// (all a chart needs, a third of the text), or those as each debt's series (plan_summary.hpp).
enum class ScheduleDetail { Full, Balances, Series };

// What the page asks for; the debts come from the store.
struct Request {
  Strategy strategy = Strategy::Avalanche;
  std::optional<Cents> budget;   // nothing: the sum of the Monthly Actual amounts
  std::vector<int64_t> order;    // debt ids, for Custom
  std::vector<Extra> extras;
  std::map<int64_t, Terms> terms;  // by debt id; ids of no stored debt are ignored
  std::vector<BudgetStep> budgetSteps;  // in month order
  MonthIndex start = 0;
  ScheduleDetail schedule = ScheduleDetail::Full;
};

// A problem with one debt, in words, with the two payments that would fix it when the
// minimum does not cover the interest.
struct Warning {
  int64_t id = 0;
  std::string name;
  std::string text;
  std::optional<Cents> covers;
  std::optional<Cents> inSixtyMonths;
};

// Months whose budget, after a budget change or as minimums rise, falls short of the
// minimums; they pay every minimum in full all the same.
struct ShortBudget {
  std::string text;
  int firstMonth = 0;
  int months = 0;
  Cents shortfall = 0;  // the largest
};

// The two figures a card statement shows, for one debt alone under its terms: paying only
// the minimum (months, nothing beyond 1,200), and the least fixed payment that clears it
// within 36 months, with what each pays in all.
struct StatementFigures {
  std::optional<int> minimumsOnlyMonths;
  Cents minimumsOnlyPaid = 0;
  Cents in36Payment = 0;
  Cents in36Paid = 0;
};

struct Plan {
  Request request;
  Cents budget = 0;
  Portfolio portfolio;  // without the debts left out
  std::vector<Notice> leftOut;  // in table order, no text
  Run run;  // with the schedule
  std::vector<std::pair<Strategy, Run>> compare;
  std::vector<Warning> warnings;
  std::optional<ShortBudget> shortBudget;
  std::vector<StatementFigures> figures;  // aligned with portfolio.debts
};

std::string_view StrategyName(Strategy strategy);

// The terms of `request` given to the debts of `portfolio`; the debts left out move to
// `leftOut` (in table order), whether they could be planned or not.
void ApplyTerms(const Request& request, Portfolio& portfolio, std::vector<Notice>& leftOut);

// The least whole-cent payment, no less than the first month's minimum, that clears the debt
// within `months` paying min(balance, max(payment, that month's minimum)); and what it pays.
std::pair<Cents, Cents> ClearingPayment(const PlannedDebt& debt, int months);

// The plan of `portfolio` for `request` into `plan` (a plan made before is overwritten, its
// schedule's memory reused), or the refusal of a budget short of the minimums or
// an order that does not list every owing debt once.
base::Status MakePlan(Portfolio portfolio, const Request& request, Plan& plan);

// The plan's own run with its schedule alone, refused as MakePlan refuses: no other
// strategies, baselines, statement figures or warnings (what keeping a plan needs).
base::Status MakeSchedule(Portfolio portfolio, const Request& request, Plan& plan);

// The smallest budget, to the cent, with which the request's strategy pays every debt off
// by the month `debtFree` (the request's budget and budget steps are not used).
base::Status SolveBudget(const Portfolio& portfolio, const Request& request, MonthIndex debtFree, Cents& budget);

}  // namespace plan
