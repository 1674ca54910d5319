#include "backend/plan/plan.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <limits>
#include <set>
#include <tuple>

#include "base/clock.hpp"

namespace plan {
namespace {

bool Owing(const PlannedDebt& debt) { return debt.balance > 0; }

Cents SumOf(const std::vector<PlannedDebt>& debts, Cents PlannedDebt::*amount) {
  Cents sum = 0;
  for (const PlannedDebt& debt : debts) {
    if (Owing(debt)) sum += debt.*amount;
  }
  return sum;
}

// What the debts owing demand in the first month: their minimums, or all that is due.
Cents FirstMonthSum(const std::vector<PlannedDebt>& debts, bool allDue) {
  Cents sum = 0;
  for (const PlannedDebt& debt : debts) {
    if (!Owing(debt)) continue;
    const FirstMonth first = FirstMonthOf(debt);
    sum += allDue ? debt.balance + first.interest : first.minimum;
  }
  return sum;
}

Cents FirstMonthBudget(const Request& request, Cents budget) {
  return !request.budgetSteps.empty() && request.budgetSteps.front().month == 1 ? request.budgetSteps.front().budget
                                                                                 : budget;
}

base::Status ShortOfMinimums(Cents budget, Cents minimums) {
  return base::Status::Failure("The budget of " + GroupedCentsText(budget) + " is " +
                                  GroupedCentsText(minimums - budget) +
                                  " short of the minimum payments, which add up to " +
                                  GroupedCentsText(minimums) + ".");
}

bool LeftOut(const Request& request, int64_t id) {
  const auto found = request.terms.find(id);
  return found != request.terms.end() && found->second.leftOut;
}

// The custom order as indices: every owing debt exactly once, ids of debts paid already or
// left out allowed, nothing else.
base::Status CustomOrder(const std::vector<PlannedDebt>& debts, const Request& request, std::vector<size_t>& order) {
  std::set<int64_t> seen;
  for (const int64_t id : request.order) {
    if (LeftOut(request, id)) continue;
    size_t i = 0;
    while (i < debts.size() && debts[i].id != id) ++i;
    if (i == debts.size()) return base::Status::Failure("The order names " + std::to_string(id) + ", which is no debt of the plan.");
    if (!seen.insert(id).second) return base::Status::Failure("The order names " + debts[i].name + " twice.");
    if (Owing(debts[i])) order.push_back(i);
  }
  for (const PlannedDebt& debt : debts) {
    if (Owing(debt) && !seen.contains(debt.id)) {
      return base::Status::Failure("The order leaves out " + debt.name + ".");
    }
  }
  return base::Status::Ok();
}

// The monthly payment that clears `balance` in 60 equal payments at `rate`, rounded up.
Cents SixtyMonthPayment(Cents balance, MicroPercent rate) {
  if (rate == 0) return (balance + 59) / 60;
  const long double monthly = static_cast<long double>(rate) / 1.2e9L;
  const long double payment = balance * monthly / (1 - std::pow(1 + monthly, -60.0L));
  return static_cast<Cents>(std::ceil(payment - 1e-6L));
}

std::vector<Warning> Warnings(const Portfolio& portfolio, const Run& run) {
  std::vector<Warning> warnings;
  for (size_t i = 0; i < portfolio.debts.size(); ++i) {
    const PlannedDebt& debt = portfolio.debts[i];
    if (!Owing(debt)) continue;
    const auto [interest, minimum] = FirstMonthOf(debt);
    if (minimum < interest) {
      const Cents sixty = SixtyMonthPayment(debt.balance, debt.rate);
      warnings.push_back({debt.id, debt.name,
                          debt.name + ": the minimum payment of " + GroupedCentsText(minimum) +
                              " does not cover the first month's interest of " + GroupedCentsText(interest) +
                              ". Paying " + GroupedCentsText(interest) + " a month covers the interest; " +
                              GroupedCentsText(sixty) + " a month pays it off in 60 months.",
                          interest, sixty});
    }
    if (!run.payoffMonth[i]) {
      warnings.push_back({debt.id, debt.name, debt.name + " is not paid off within 100 years.", {}, {}});
    }
  }
  return warnings;
}

std::optional<ShortBudget> ShortBudgetOf(const Run& run) {
  if (run.shortMonths == 0) return std::nullopt;
  const std::string by = GroupedCentsText(run.largestShortfall);
  const std::string from = std::to_string(run.firstShortMonth);
  const std::string text =
      run.shortMonths == 1
          ? "In payment " + from + " the budget falls " + by + " short of the minimum payments"
          : "In " + std::to_string(run.shortMonths) + " months from payment " + from +
                " on, the budget falls short of the minimum payments, by up to " + by;
  return ShortBudget{text + "; every minimum is paid in full all the same.", run.firstShortMonth, run.shortMonths,
                     run.largestShortfall};
}

const Run& RunOf(const Plan& plan, Strategy strategy) {
  for (const auto& [which, run] : plan.compare) {
    if (which == strategy) return run;
  }
  return plan.run;
}

// The statement's figures of every debt: what paying only the minimums gives comes from the
// "minimums" baseline; the 36-month payments are searched for here (on a thread of their own
// in MakePlan).
std::vector<StatementFigures> ClearingFigures(const std::vector<PlannedDebt>& debts) {
  std::vector<StatementFigures> figures(debts.size());
  for (size_t i = 0; i < debts.size(); ++i) {
    if (Owing(debts[i])) std::tie(figures[i].in36Payment, figures[i].in36Paid) = ClearingPayment(debts[i], kStatementMonths);
  }
  return figures;
}

// The rules of `strategy` for the request, the custom order already checked.
Rules RulesFor(Strategy strategy, Cents budget, const Request& request, std::vector<size_t> customOrder) {
  Rules rules;
  rules.strategy = strategy;
  rules.budget = budget;
  rules.budgetSteps = request.budgetSteps;
  if (strategy == Strategy::Custom) rules.customOrder = std::move(customOrder);
  for (const Extra& extra : request.extras) {
    if (rules.extras.size() < static_cast<size_t>(extra.month)) rules.extras.resize(extra.month, 0);
    rules.extras[extra.month - 1] += extra.amount;
  }
  return rules;
}

// The checked order and rules of the request's own strategy.
base::Status RequestRules(const Portfolio& portfolio, const Request& request, Cents budget, Rules& rules) {
  std::vector<size_t> customOrder;
  if (request.strategy == Strategy::Custom) {
    const base::Status checked = CustomOrder(portfolio.debts, request, customOrder);
    if (!checked) return checked;
  }
  rules = RulesFor(request.strategy, budget, request, std::move(customOrder));
  return base::Status::Ok();
}

}  // namespace

std::optional<MonthIndex> ReadMonth(std::string_view text) {
  const auto digits = [&](size_t from, size_t count) {
    int value = 0;
    for (size_t i = from; i < from + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  if (text.size() != 7 || text[4] != '-') return std::nullopt;
  const int year = digits(0, 4);
  const int month = digits(5, 2);
  if (year < 1900 || year > 9899 || month < 1 || month > 12) return std::nullopt;
  return year * 12 + month - 1;
}

std::string ReadableMonth(MonthIndex month) { return base::LongMonthText({month / 12, month % 12 + 1, 1}); }

std::string MonthText(MonthIndex month) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d", month / 12, month % 12 + 1);
  return text;
}

std::string_view StrategyName(Strategy strategy) {
  switch (strategy) {
    case Strategy::Avalanche: return "avalanche";
    case Strategy::Snowball: return "snowball";
    case Strategy::Interest: return "interest";
    case Strategy::Custom: return "custom";
    case Strategy::Minimums: return "minimums";
    case Strategy::Current: return "current";
  }
  return "";
}

void ApplyTerms(const Request& request, Portfolio& portfolio, std::vector<Notice>& leftOut) {
  leftOut.clear();
  if (request.terms.empty()) return;
  const auto termsOf = [&](int64_t id) {
    const auto found = request.terms.find(id);
    return found == request.terms.end() ? nullptr : &found->second;
  };
  std::erase_if(portfolio.debts, [&](PlannedDebt& debt) {
    const Terms* terms = termsOf(debt.id);
    if (terms == nullptr) return false;
    if (terms->leftOut) {
      leftOut.push_back({debt.id, debt.name, "", debt.row});
      return true;
    }
    debt.minimumRule = terms->minimum;
    debt.intro = terms->intro;
    return false;
  });
  std::erase_if(portfolio.skipped, [&](const Notice& skipped) {
    const Terms* terms = termsOf(skipped.id);
    if (terms == nullptr || !terms->leftOut) return false;
    leftOut.push_back({skipped.id, skipped.name, "", skipped.row});
    return true;
  });
  std::stable_sort(leftOut.begin(), leftOut.end(), [](const Notice& a, const Notice& b) { return a.row < b.row; });
}

namespace {

// The level payment that clears `debt` in `months` months at its rates, rounded up, leaving
// the minimum rule aside: the intro's rate in its months and, for a deferred intro not cleared
// in time, the interest it put off charged in the month after. After each month the balance
// is B x growth - P x paidGrowth: the month multiplies both by 1 + its rate and adds one
// payment to paidGrowth.
Cents LevelPaymentOf(const PlannedDebt& debt, int months) {
  long double growth = 1;
  long double paidGrowth = 0;
  long double deferredGrowth = 0;  // the same for the interest a deferred intro puts off
  long double deferredPaidGrowth = 0;
  const bool deferred = debt.intro && debt.intro->deferred;
  const long double ownRate = static_cast<long double>(debt.rate) / 1.2e9L;
  for (int month = 1; month <= months; ++month) {
    const bool intro = debt.intro && month <= debt.intro->months;
    if (deferred && month == debt.intro->months + 1) {
      growth += deferredGrowth;
      paidGrowth += deferredPaidGrowth;
    }
    if (deferred && intro) {
      deferredGrowth += ownRate * growth;
      deferredPaidGrowth += ownRate * paidGrowth;
    }
    const long double factor = 1 + static_cast<long double>(intro ? debt.intro->rate : debt.rate) / 1.2e9L;
    growth *= factor;
    paidGrowth = paidGrowth * factor + 1;
  }
  const long double payment = std::ceil(debt.balance * growth / paidGrowth - 1e-6L);
  constexpr Cents kLargest = std::numeric_limits<Cents>::max();
  return payment < static_cast<long double>(kLargest) ? static_cast<Cents>(payment) : kLargest;
}

}  // namespace

// The "current" baseline pays min(balance, max(Monthly Actual, minimum)): with the payment as
// the Monthly Actual, a run of the debt alone is the fixed payment's. A larger payment never
// clears a debt later, so the least one is found by halving, between a payment that falls
// short and one that is enough. The level payment is within a few cents of the answer when
// no minimum rule raises the payments, so the first runs step from it by 1, 2, 4... cents
// until they pass the answer: a handful of runs of the debt rather than a score.
std::pair<Cents, Cents> ClearingPayment(const PlannedDebt& debt, int months) {
  if (!Owing(debt)) return {0, 0};
  const FirstMonth first = FirstMonthOf(debt);
  Cents low = first.minimum;
  const AloneRun atMinimum = RunAlone(debt, low, months);
  if (atMinimum.paidOff) return {low, atMinimum.paid};
  Cents high = debt.balance + first.interest;  // all of it in the first month
  std::optional<Cents> paidAtHigh;
  // Runs `payment`, which becomes `high` if it clears the debt and `low` if not.
  const auto tryPayment = [&](Cents payment) {
    const AloneRun run = RunAlone(debt, payment, months);
    if (run.paidOff) {
      high = payment;
      paidAtHigh = run.paid;
    } else {
      low = payment;
    }
    return run.paidOff;
  };
  const Cents level = LevelPaymentOf(debt, months);
  if (level > low && level < high) {
    const bool up = !tryPayment(level);
    for (Cents step = 1; high - low > 1; step *= 2) {
      const Cents next = up ? level + step : level - step;
      if (next <= low || next >= high || tryPayment(next) == up) break;
    }
  }
  while (high - low > 1) tryPayment(low + (high - low) / 2);
  if (!paidAtHigh) paidAtHigh = RunAlone(debt, high, months).paid;
  return {high, *paidAtHigh};
}

namespace {

// What a plan and a schedule both start from: the request's terms on the debts, the budget,
// the first month's minimums within it, and the rules of the request's own run.
base::Status Prepare(const Request& request, Portfolio& portfolio, std::vector<Notice>& leftOut, Cents& budget,
                     Rules& rules) {
  ApplyTerms(request, portfolio, leftOut);
  const Cents minimums = FirstMonthSum(portfolio.debts, false);
  budget = request.budget.value_or(SumOf(portfolio.debts, &PlannedDebt::actual));
  const Cents firstBudget = FirstMonthBudget(request, budget);
  if (firstBudget < minimums) return ShortOfMinimums(firstBudget, minimums);
  return RequestRules(portfolio, request, budget, rules);
}

// And what both keep of the question they answered.
void Keep(const Request& request, Cents budget, Portfolio portfolio, std::vector<Notice> leftOut, Plan& plan) {
  plan.request = request;
  plan.budget = budget;
  plan.portfolio = std::move(portfolio);
  plan.leftOut = std::move(leftOut);
}

}  // namespace

base::Status MakePlan(Portfolio portfolio, const Request& request, Plan& plan) {
  std::vector<Notice> leftOut;
  Cents budget = 0;
  Rules rules;
  const base::Status checked = Prepare(request, portfolio, leftOut, budget, rules);
  if (!checked) return checked;
  std::vector<Strategy> compared = {Strategy::Avalanche, Strategy::Snowball, Strategy::Interest,
                                    Strategy::Minimums, Strategy::Current};
  if (request.strategy == Strategy::Custom) compared.push_back(Strategy::Custom);
  // The runs compared with the plan, and the statement figures' searches, are independent of
  // the plan and of each other: they run on threads of their own while this one makes the
  // plan with its schedule. (Where no thread can be started, a run is made when its result
  // is asked for.)
  constexpr auto kAsync = std::launch::async | std::launch::deferred;
  std::vector<std::pair<Strategy, std::future<Run>>> others;
  for (const Strategy strategy : compared) {
    if (strategy == request.strategy) continue;
    others.emplace_back(strategy, std::async(kAsync, [&, strategy] {
                          return Simulate(portfolio.debts, RulesFor(strategy, budget, request, {}));
                        }));
  }
  std::future<std::vector<StatementFigures>> clearing = std::async(kAsync, [&] { return ClearingFigures(portfolio.debts); });
  rules.keepSchedule = true;
  Simulate(portfolio.debts, rules, plan.run);
  plan.compare.clear();
  for (auto& [strategy, run] : others) plan.compare.emplace_back(strategy, run.get());
  plan.figures = clearing.get();
  const Run& minimumsOnly = RunOf(plan, Strategy::Minimums);
  for (size_t i = 0; i < portfolio.debts.size(); ++i) {
    const PlannedDebt& debt = portfolio.debts[i];
    if (!Owing(debt)) {
      plan.figures[i].minimumsOnlyMonths = 0;
      continue;
    }
    plan.figures[i].minimumsOnlyMonths = minimumsOnly.payoffMonth[i];
    plan.figures[i].minimumsOnlyPaid = debt.balance + minimumsOnly.interestByDebt[i] - minimumsOnly.leftOver[i];
  }
  plan.warnings = Warnings(portfolio, plan.run);
  plan.shortBudget = ShortBudgetOf(plan.run);
  Keep(request, budget, std::move(portfolio), std::move(leftOut), plan);
  return base::Status::Ok();
}

base::Status MakeSchedule(Portfolio portfolio, const Request& request, Plan& plan) {
  std::vector<Notice> leftOut;
  Cents budget = 0;
  Rules rules;
  const base::Status checked = Prepare(request, portfolio, leftOut, budget, rules);
  if (!checked) return checked;
  rules.keepSchedule = true;
  Simulate(portfolio.debts, rules, plan.run);
  plan.compare.clear();
  plan.figures.clear();
  plan.warnings.clear();
  plan.shortBudget = ShortBudgetOf(plan.run);
  Keep(request, budget, std::move(portfolio), std::move(leftOut), plan);
  return base::Status::Ok();
}

base::Status SolveBudget(const Portfolio& stored, const Request& request, MonthIndex debtFree, Cents& budget) {
  if (debtFree < request.start) {
    return base::Status::Failure("The month " + ReadableMonth(debtFree) + " is before the first payment month " +
                                    ReadableMonth(request.start) + ".");
  }
  Portfolio portfolio = stored;
  std::vector<Notice> leftOut;
  ApplyTerms(request, portfolio, leftOut);
  Rules rules;
  const base::Status checked = RequestRules(portfolio, request, 0, rules);
  if (!checked) return checked;
  rules.budgetSteps.clear();  // one budget for every month is what is asked for
  rules.lastMonth = std::min(debtFree - request.start + 1, kMaxMonths);
  Run run;
  const auto debtFreeWith = [&](Cents candidate) {
    rules.budget = candidate;
    Simulate(portfolio.debts, rules, run);
    return run.months.has_value();
  };
  Cents low = FirstMonthSum(portfolio.debts, false);
  Cents high = low + FirstMonthSum(portfolio.debts, true);  // all of it in the first month
  if (debtFreeWith(low)) {
    budget = low;
    return base::Status::Ok();
  }
  while (high - low > 1) {  // `low` falls short, `high` is enough
    const Cents middle = low + (high - low) / 2;
    (debtFreeWith(middle) ? high : low) = middle;
  }
  budget = high;
  return base::Status::Ok();
}

}  // namespace plan
