// The payoff planner on 1,000 debts: the month loop without and with terms on every debt;
// one strategy's run beside the whole plan (the chosen strategy with its schedule, the other
// strategies and both baselines; in fresh and in reused memory), the same plan with terms on
// every debt beside it, and the answer's JSON, all over the full 1,200 months; the budget
// solver for several debt-free months; the statement figures of 100 debts; the calendar
// export of 100 debts over 120 months, and its events' sequences kept in debt.db. The guard of 100 debts over 30 years is in
// plan_guard.cpp (bench/plan_baseline.sh runs it beside an older build).
#include <benchmark/benchmark.h>

#include <random>
#include <stdexcept>
#include <string>

#include "backend/plan/calendar.hpp"
#include "backend/plan/calendar_store.hpp"
#include "backend/store/connection.hpp"
#include "backend/plan/kept.hpp"
#include "backend/plan/plan_json.hpp"
#include "backend/plan/planner.hpp"
#include "backend/ledger/payments.hpp"
#include "base/home.hpp"
#include "tests/support/temp_home.hpp"

namespace {

// `count` ordinary debts (1,000 unless said), due on each day of the month in turn. `stuck`:
// each minimum is exactly the first month's interest and the budget is the sum of the
// minimums, so every debt owes for the whole 1,200 months (the most work a plan can be);
// otherwise the minimums pay a little of each balance too.
plan::Portfolio Debts(bool stuck, int64_t count = 1000) {
  std::mt19937_64 random(1000);
  std::vector<debt::GoBill> bills;
  for (int64_t i = 0; i < count; ++i) {
    const plan::Cents balance = 50000 + static_cast<plan::Cents>(random() % 2000000);
    const plan::MicroPercent rate = static_cast<plan::MicroPercent>(random() % 2500) * 10000 + 10000;
    const plan::Cents interest = plan::MonthlyInterest(balance, rate);
    const plan::Cents minimum = stuck ? interest : interest + balance / 100 + 500;
    bills.push_back({i + 1, i % 31 + 1, "Debt " + std::to_string(i), "Loan", plan::CentsText(balance),
                     plan::CentsText(minimum), plan::CentsText(minimum), std::to_string(rate / 1e6)});
  }
  return plan::ReadPortfolio(bills);
}

const plan::Portfolio& Stuck() {
  static const plan::Portfolio portfolio = Debts(true);
  return portfolio;
}

const plan::Portfolio& Payable() {
  static const plan::Portfolio portfolio = Debts(false);
  return portfolio;
}

plan::Request Request(const plan::Portfolio& portfolio) {
  plan::Request request;
  request.strategy = plan::Strategy::Avalanche;
  request.start = *plan::ReadMonth("2027-01");
  plan::Cents minimums = 0;
  for (const auto& debt : portfolio.debts) minimums += debt.minimum;
  request.budget = minimums;
  return request;
}

// Terms on every debt that keep the same 1,000 debts owing for the whole 1,200 months, so
// that the plan does the same number of debt-months as without them: a minimum of a
// millionth of a percent plus the interest, and 0% for the first year, deferred on every
// other debt. The budget is the first month's minimums (a few cents a debt): from the
// thirteenth month on every month is short of the minimums, which are paid all the same.
plan::Request WithTerms(const plan::Portfolio& portfolio) {
  plan::Request request = Request(portfolio);
  for (const auto& debt : portfolio.debts) {
    plan::Terms& terms = request.terms[debt.id];
    terms.minimum = plan::MinimumRule{1, 0, true};
    terms.intro = plan::IntroRate{0, 12, debt.id % 2 == 0};
  }
  plan::Portfolio withTerms = portfolio;
  std::vector<plan::Notice> leftOut;
  plan::ApplyTerms(request, withTerms, leftOut);
  plan::Cents minimums = 0;
  for (const auto& debt : withTerms.debts) minimums += plan::FirstMonthOf(debt).minimum;
  request.budget = minimums;
  return request;
}

plan::Plan MadePlan() {
  plan::Plan made;
  if (!plan::MakePlan(Stuck(), Request(Stuck()), made)) throw std::runtime_error("refused");
  return made;
}

// The month loop alone, one avalanche run with its schedule over the full 1,200 months of
// 1,000 debts: state.range(0) 0 without terms, 1 with terms on every debt (the same number
// of debt-months).
void BM_MonthLoop(benchmark::State& state) {
  plan::Portfolio portfolio = Stuck();
  plan::Rules rules;
  rules.budget = *Request(Stuck()).budget;
  if (state.range(0) == 1) {
    const plan::Request request = WithTerms(Stuck());
    std::vector<plan::Notice> leftOut;
    plan::ApplyTerms(request, portfolio, leftOut);
    rules.budget = *request.budget;
  }
  rules.keepSchedule = true;
  plan::Run run;
  for (auto _ : state) {
    plan::Simulate(portfolio.debts, rules, run);
    benchmark::DoNotOptimize(run.balances.data());
  }
  state.counters["months"] = run.scheduledMonths;
}
BENCHMARK(BM_MonthLoop)->ArgName("terms")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Keep through the bound planner: the plan of 1,000 debts that owe for the whole 1,200
// months, made with its schedule and kept in a debt.db on a temporary home (one transaction,
// its own connection, as the page's call does). The goal: at most 50 ms.
void BM_Keep(benchmark::State& state) {
  TempHome home;
  std::unique_ptr<debt::Debt> debts = debt::NewDebt("debt");
  const plan::Portfolio& stuck = Stuck();
  for (const auto& debt : stuck.debts) {
    if (!debts->CreateDebtItem(0, 1, plan::CentsText(debt.balance), plan::CentsText(debt.minimum),
                               plan::CentsText(debt.actual), std::to_string(debt.rate / 1e6), debt.name, "Loan")) {
      throw std::runtime_error("not stored");
    }
  }
  plan::Planner planner(*debts, base::HomePath("debt.db"), [] { return base::Date{2027, 1, 2}; });
  const std::string request = R"({"strategy":"avalanche","budget":")" + plan::CentsText(*Request(stuck).budget) +
                              R"(","start":"2027-01"})";
  int months = 0;
  for (auto _ : state) {
    const auto [text, status] = planner.Keep(request);
    if (!status) throw std::runtime_error(status.message());
    months = text.find("\"months\":null") != std::string::npos ? 1200 : 0;
  }
  state.counters["months"] = months;
}
BENCHMARK(BM_Keep)->Unit(benchmark::kMillisecond)->UseRealTime();

// Track through the bound planner: a kept plan of 50 debts over 60 months (the plan started
// five years ago) against a ledger of 6,000 entries, 120 a debt. The goal: at most 20 ms.
// The years are far ahead, so that every entry comes after the debts' balance dates (the day
// they are created here).
void BM_Track(benchmark::State& state) {
  TempHome home;
  std::unique_ptr<debt::Debt> debts = debt::NewDebt("debt");
  for (int i = 0; i < 50; ++i) {
    if (!debts->CreateDebtItem(0, i % 28 + 1, "20000.00", "100.00", "150.00", "0", "Debt " + std::to_string(i), "Loan")) {
      throw std::runtime_error("not stored");
    }
  }
  base::Date today{2090, 1, 1};
  const std::string path = base::HomePath("debt.db");
  plan::Planner planner(*debts, path, [&] { return today; });
  if (!planner.Keep(R"({"strategy":"avalanche","start":"2090-01"})").second) throw std::runtime_error("not kept");
  ledger::Payments payments(*debts, path, [&] { return today; });
  const auto bills = debts->RetrieveDebts().value();
  // Two entries a month for each debt, five years: a payment on the 5th and a charge on the 20th.
  for (int month = 0; month < 60; ++month) {
    for (const int day : {5, 20}) {
      today = {2090 + month / 12, month % 12 + 1, day};
      for (const auto& bill : bills) {
        const std::string entry = day == 5 ? R"({"kind":"payment","debtId":)" + std::to_string(bill.ID) +
                                                 R"(,"on":")" + base::DateText(today) + R"(","amount":"150.00"})"
                                           : R"({"kind":"charge","debtId":)" + std::to_string(bill.ID) +
                                                 R"(,"on":")" + base::DateText(today) + R"(","amount":"20.00"})";
        if (!payments.Post(entry).second) throw std::runtime_error("not posted");
      }
    }
  }
  today = {2094, 12, 28};
  size_t bytes = 0;
  for (auto _ : state) {
    const auto [text, status] = planner.Track();
    if (!status) throw std::runtime_error(status.message());
    bytes = text.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["entries"] = static_cast<double>(ledger::EntriesOf(path, std::nullopt).value().size());
}
BENCHMARK(BM_Track)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneStrategyRun(benchmark::State& state) {
  plan::Rules rules;
  rules.budget = *Request(Stuck()).budget;
  rules.keepSchedule = true;
  for (auto _ : state) benchmark::DoNotOptimize(plan::Simulate(Stuck().debts, rules));
  state.counters["months"] = plan::Simulate(Stuck().debts, rules).scheduledMonths;
}
BENCHMARK(BM_OneStrategyRun)->Unit(benchmark::kMillisecond);

// Each plan in fresh memory, as a caller that keeps nothing between plans.
void BM_WholePlan(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(MadePlan());
}
BENCHMARK(BM_WholePlan)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each plan in the memory of the one before, as the bound planner makes them.
void BM_WholePlanReused(benchmark::State& state) {
  plan::Plan made;
  for (auto _ : state) {
    if (!plan::MakePlan(Stuck(), Request(Stuck()), made)) throw std::runtime_error("refused");
    benchmark::DoNotOptimize(made);
  }
  state.counters["months"] = made.run.scheduledMonths;
}
BENCHMARK(BM_WholePlanReused)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bound planner's whole question: the request read, the plan made in reused memory and
// the answer written.
void BM_PlanAnswerReused(benchmark::State& state) {
  plan::Plan workspace;
  const std::string request = R"({"strategy":"avalanche","budget":")" + plan::CentsText(*Request(Stuck()).budget) +
                              R"(","start":"2027-01"})";
  for (auto _ : state) benchmark::DoNotOptimize(plan::PlanAnswer(Stuck(), request, 0, workspace));
}
BENCHMARK(BM_PlanAnswerReused)->Unit(benchmark::kMillisecond);

// The same plan as BM_WholePlanReused with terms on every debt; run side by side with it.
void BM_WholePlanReusedWithTerms(benchmark::State& state) {
  const plan::Request request = WithTerms(Stuck());
  plan::Plan made;
  for (auto _ : state) {
    if (!plan::MakePlan(Stuck(), request, made)) throw std::runtime_error("refused");
    benchmark::DoNotOptimize(made);
  }
  state.counters["months"] = made.run.scheduledMonths;
  state.counters["short_months"] = made.run.shortMonths;
}
BENCHMARK(BM_WholePlanReusedWithTerms)->Unit(benchmark::kMillisecond)->UseRealTime();

// The statement's figures of 100 debts (the first 100 payable ones, a fixed minimum, then
// with terms): what the 36-month payments' searches cost (the minimums-only figures are read
// off the "minimums" baseline the plan runs anyway).
void BM_StatementFigures(benchmark::State& state) {
  plan::Portfolio hundred = Payable();
  hundred.debts.resize(100);
  if (state.range(0) == 1) {
    plan::Request request;
    for (const auto& debt : hundred.debts) {
      request.terms[debt.id].minimum = plan::MinimumRule{2'000'000, 2500, debt.id % 3 == 0};
      request.terms[debt.id].intro = plan::IntroRate{0, 12, debt.id % 2 == 0};
    }
    std::vector<plan::Notice> leftOut;
    plan::ApplyTerms(request, hundred, leftOut);
  }
  for (auto _ : state) {
    for (const auto& debt : hundred.debts) benchmark::DoNotOptimize(plan::ClearingPayment(debt, plan::kStatementMonths));
  }
}
BENCHMARK(BM_StatementFigures)->ArgName("terms")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_AnswerJson(benchmark::State& state) {
  const plan::Plan made = MadePlan();
  for (auto _ : state) benchmark::DoNotOptimize(plan::EncodePlan(made));
  state.counters["bytes"] = static_cast<double>(plan::EncodePlan(made).size());
}
BENCHMARK(BM_AnswerJson)->Unit(benchmark::kMillisecond);

void BM_Solver(benchmark::State& state) {
  const plan::Portfolio& payable = Payable();
  const plan::Request request = Request(payable);
  const plan::MonthIndex debtFree = request.start + static_cast<int>(state.range(0)) - 1;
  plan::Cents budget = 0;
  for (auto _ : state) {
    if (!plan::SolveBudget(payable, request, debtFree, budget)) throw std::runtime_error("refused");
  }
  state.counters["budget_cents"] = static_cast<double>(budget);
}
BENCHMARK(BM_Solver)->Arg(12)->Arg(120)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);

// The calendar export of 100 debts that all owe for the whole 120 months: 12,000 events,
// each with its reminder. The goal: at most 150 ms for the whole question.
const plan::Portfolio& HundredStuck() {
  static const plan::Portfolio portfolio = Debts(true, 100);
  return portfolio;
}

const std::string& CalendarRequest() {
  static const std::string request = R"({"strategy":"avalanche","budget":")" +
                                     plan::CentsText(*Request(HundredStuck()).budget) + R"(","start":"2027-01"})";
  return request;
}

constexpr const char* kCalendarOptions = R"({"months":120,"remindDays":3})";

// The bound planner's whole question: request and options read, plan made, calendar written.
void BM_CalendarAnswer(benchmark::State& state) {
  plan::Plan workspace;
  size_t bytes = 0;
  for (auto _ : state) {
    const auto [text, status] =
        plan::CalendarAnswer(HundredStuck(), CalendarRequest(), kCalendarOptions, 0, 1'830'000'000, workspace);
    if (!status) throw std::runtime_error(status.message());
    bytes = text.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  const std::string text =
      plan::CalendarAnswer(HundredStuck(), CalendarRequest(), kCalendarOptions, 0, 1'830'000'000, workspace).first;
  size_t events = 0;
  for (size_t at = text.find("BEGIN:VEVENT"); at != std::string::npos; at = text.find("BEGIN:VEVENT", at + 1)) ++events;
  state.counters["events"] = static_cast<double>(events);
}
// The events are written on several threads: the CPU column counts them all.
BENCHMARK(BM_CalendarAnswer)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// The plan's JSON answer for the same debts and request, beside it: what the page already
// waits for on every change of the plan.
void BM_CalendarPlanJsonAlongside(benchmark::State& state) {
  plan::Plan workspace;
  for (auto _ : state) benchmark::DoNotOptimize(plan::PlanAnswer(HundredStuck(), CalendarRequest(), 0, workspace));
}
BENCHMARK(BM_CalendarPlanJsonAlongside)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// What the bound planner's export adds to it: each of the same 12,000 events' SEQUENCE kept in
// debt.db, the first time (every event new) and again with nothing changed (every event read).
std::vector<plan::CalendarEvent> HundredDebtsOverTenYears() {
  std::vector<plan::CalendarEvent> events;
  for (plan::MonthIndex month = 2028 * 12; month < 2038 * 12; ++month) {
    for (int64_t id = 1; id <= 100; ++id) {
      events.push_back({id, month, {month / 12, month % 12 + 1, static_cast<int>(id % 28 + 1)}, 10000 + id});
    }
  }
  return events;
}

void BM_CalendarSequences(benchmark::State& state) {
  const bool again = state.range(0) == 1;
  TempDirectory directory;
  const std::string path = directory.File("debt.db");
  if (!store::Open(path, store::kNewest, store::Access::Write, store::WhenMissing::Create).status.ok()) {
    throw std::runtime_error("no database");
  }
  const std::vector<plan::CalendarEvent> events = HundredDebtsOverTenYears();
  if (again && !plan::EventSequences(path, events).ok()) throw std::runtime_error("not kept");
  for (auto _ : state) {
    if (!again) {
      state.PauseTiming();
      store::Open(path, store::kNewest, store::Access::Write).connection->Run("DELETE FROM `calendar_events`");
      state.ResumeTiming();
    }
    const base::StatusOr<std::vector<int>> sequences = plan::EventSequences(path, events);
    if (!sequences.ok()) throw std::runtime_error(sequences.status().message());
  }
  state.counters["events"] = static_cast<double>(events.size());
}
BENCHMARK(BM_CalendarSequences)->Arg(0)->Arg(1)->ArgName("again")->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
