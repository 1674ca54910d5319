// The guard of the planner's speed: 100 debts over 30 years, the size of a real household's
// plan and more. Built into plan_bench, and by bench/plan_baseline.sh against an older commit
// (so it uses only what both have), to be run side by side with it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "backend/plan/plan.hpp"

namespace {

// 100 debts, each with the level payment of 361 months at its rate as its minimum, and a
// budget of the minimums: the plan runs 360 months (the cents rounded up clear the last one).
const plan::Portfolio& ThirtyYears() {
  static const plan::Portfolio portfolio = [] {
    std::vector<debt::GoBill> bills;
    for (int64_t i = 0; i < 100; ++i) {
      const plan::Cents balance = 100'000 + (i * 7919) % 3'000'000;
      const plan::MicroPercent rate = 1'000'000 + (i * 37) % 24 * 1'000'000;
      const long double monthly = rate / 1.2e9L;
      const auto minimum = static_cast<plan::Cents>(std::ceil(balance * monthly / (1 - std::pow(1 + monthly, -361.0L))));
      bills.push_back({i + 1, i % 28 + 1, "Debt " + std::to_string(i), "Loan", plan::CentsText(balance),
                       plan::CentsText(minimum), plan::CentsText(minimum), std::to_string(rate / 1e6)});
    }
    return plan::ReadPortfolio(bills);
  }();
  return portfolio;
}

plan::Request ThirtyYearsRequest() {
  plan::Request request;
  request.strategy = plan::Strategy::Avalanche;
  request.start = 2027 * 12;
  plan::Cents budget = 0;
  for (const auto& debt : ThirtyYears().debts) budget += debt.minimum;
  request.budget = budget;
  return request;
}

// The whole plan as the bound planner makes it: the chosen strategy with its schedule, the
// other strategies, both baselines and the statement figures, in the memory of the last.
void BM_Guard_Plan(benchmark::State& state) {
  const plan::Request request = ThirtyYearsRequest();
  plan::Plan made;
  for (auto _ : state) {
    if (!plan::MakePlan(ThirtyYears(), request, made)) throw std::runtime_error("refused");
    benchmark::DoNotOptimize(made);
  }
  state.counters["months"] = made.run.scheduledMonths;
}
BENCHMARK(BM_Guard_Plan)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Its parts: one strategy's run with its schedule, and the statement figures' searches.
void BM_Guard_Run(benchmark::State& state) {
  plan::Rules rules;
  rules.budget = *ThirtyYearsRequest().budget;
  rules.keepSchedule = true;
  plan::Run run;
  for (auto _ : state) {
    plan::Simulate(ThirtyYears().debts, rules, run);
    benchmark::DoNotOptimize(run.balances.data());
  }
  state.counters["months"] = run.scheduledMonths;
}
BENCHMARK(BM_Guard_Run)->Unit(benchmark::kMicrosecond);

void BM_Guard_StatementFigures(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& debt : ThirtyYears().debts) benchmark::DoNotOptimize(plan::ClearingPayment(debt, plan::kStatementMonths));
  }
}
BENCHMARK(BM_Guard_StatementFigures)->Unit(benchmark::kMicrosecond);

}  // namespace
