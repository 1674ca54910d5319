#include "backend/plan/plan.hpp"

#include <cmath>
#include <future>
#include <set>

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

base::Status ShortOfMinimums(Cents budget, Cents minimums) {
  return base::Status::Failure("The budget of " + GroupedCentsText(budget) + " is " +
                                  GroupedCentsText(minimums - budget) +
                                  " short of the minimum payments, which add up to " +
                                  GroupedCentsText(minimums) + ".");
}

// The custom order as indices: every owing debt exactly once, ids of debts paid already
// allowed, nothing else.
base::Status CustomOrder(const std::vector<PlannedDebt>& debts, const std::vector<int64_t>& ids,
                            std::vector<size_t>& order) {
  std::set<int64_t> seen;
  for (const int64_t id : ids) {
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
    const Cents interest = MonthlyInterest(debt.balance, debt.rate);
    if (debt.minimum < interest) {
      const Cents sixty = SixtyMonthPayment(debt.balance, debt.rate);
      warnings.push_back({debt.id, debt.name,
                          debt.name + ": the minimum payment of " + GroupedCentsText(debt.minimum) +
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

// The rules of `strategy` for the request, the custom order already checked.
Rules RulesFor(Strategy strategy, Cents budget, const Request& request, std::vector<size_t> customOrder) {
  Rules rules;
  rules.strategy = strategy;
  rules.budget = budget;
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
    const base::Status checked = CustomOrder(portfolio.debts, request.order, customOrder);
    if (!checked) return checked;
  }
  rules = RulesFor(request.strategy, budget, request, std::move(customOrder));
  return base::Status::Ok();
}

}  // namespace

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

base::Status MakePlan(Portfolio portfolio, const Request& request, Plan& plan) {
  const Cents minimums = SumOf(portfolio.debts, &PlannedDebt::minimum);
  const Cents budget = request.budget.value_or(SumOf(portfolio.debts, &PlannedDebt::actual));
  if (budget < minimums) return ShortOfMinimums(budget, minimums);
  Rules rules;
  const base::Status checked = RequestRules(portfolio, request, budget, rules);
  if (!checked) return checked;
  std::vector<Strategy> compared = {Strategy::Avalanche, Strategy::Snowball, Strategy::Interest,
                                    Strategy::Minimums, Strategy::Current};
  if (request.strategy == Strategy::Custom) compared.push_back(Strategy::Custom);
  // The runs compared with the plan are independent of it and of each other: they run on
  // threads of their own while this one makes the plan with its schedule. (Where no thread
  // can be started, a run is made when its result is asked for.)
  std::vector<std::pair<Strategy, std::future<Run>>> others;
  for (const Strategy strategy : compared) {
    if (strategy == request.strategy) continue;
    others.emplace_back(strategy, std::async(std::launch::async | std::launch::deferred, [&, strategy] {
                          return Simulate(portfolio.debts, RulesFor(strategy, budget, request, {}));
                        }));
  }
  rules.keepSchedule = true;
  Simulate(portfolio.debts, rules, plan.run);
  plan.compare.clear();
  for (auto& [strategy, run] : others) plan.compare.emplace_back(strategy, run.get());
  plan.warnings = Warnings(portfolio, plan.run);
  plan.request = request;
  plan.budget = budget;
  plan.portfolio = std::move(portfolio);
  return base::Status::Ok();
}

base::Status SolveBudget(const Portfolio& portfolio, const Request& request, MonthIndex debtFree, Cents& budget) {
  if (debtFree < request.start) {
    return base::Status::Failure("The month " + MonthText(debtFree) + " is before the first payment month " +
                                    MonthText(request.start) + ".");
  }
  Rules rules;
  const base::Status checked = RequestRules(portfolio, request, 0, rules);
  if (!checked) return checked;
  rules.lastMonth = std::min(debtFree - request.start + 1, kMaxMonths);
  const auto debtFreeWith = [&](Cents candidate) {
    rules.budget = candidate;
    return Simulate(portfolio.debts, rules).months.has_value();
  };
  Cents low = SumOf(portfolio.debts, &PlannedDebt::minimum);
  Cents high = low;
  for (const PlannedDebt& debt : portfolio.debts) {
    if (Owing(debt)) high += debt.balance + MonthlyInterest(debt.balance, debt.rate);  // all in the first month
  }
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

std::pair<std::string, base::Status> PlanAnswer(const Portfolio& portfolio, std::string_view requestText,
                                                   MonthIndex currentMonth, Plan& workspace) {
  Request request;
  base::Status status = ReadRequest(requestText, currentMonth, request);
  if (status) status = MakePlan(portfolio, request, workspace);
  return {status ? EncodePlan(workspace) : std::string(), status};
}

std::pair<std::string, base::Status> PlanAnswer(const Portfolio& portfolio, std::string_view requestText,
                                                   MonthIndex currentMonth) {
  Plan workspace;
  return PlanAnswer(portfolio, requestText, currentMonth, workspace);
}

std::pair<std::string, base::Status> BudgetAnswer(const Portfolio& portfolio, std::string_view requestText,
                                                     std::string_view debtFreeText, MonthIndex currentMonth) {
  Request request;
  base::Status status = ReadRequest(requestText, currentMonth, request);
  const std::optional<MonthIndex> debtFree = ReadMonth(debtFreeText);
  if (status && !debtFree) status = base::Status::Failure("The debt-free month must be written YYYY-MM.");
  Cents budget = 0;
  if (status) status = SolveBudget(portfolio, request, *debtFree, budget);
  return {status ? R"({"budget":")" + CentsText(budget) + "\"}" : std::string(), status};
}

}  // namespace plan
