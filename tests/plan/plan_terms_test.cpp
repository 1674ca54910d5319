// Debts as cards really are: minimums that follow the balance, intro rates (deferred or
// not), debts left out, budget steps, and each debt's two statement figures. The figures of
// the tables were worked out by hand where the comments show the working, the rest with the
// plain second model in reference_plan.py (run it to print them).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <numeric>
#include <random>
#include <tuple>

#include "tests/plan/plan_fixtures.hpp"

namespace {

using nlohmann::json;
using plan::Cents;
using plan::Strategy;
using plan_test::Bill;
using plan_test::Compared;
using plan_test::PlanOf;
using plan_test::RequestFor;

constexpr plan::MicroPercent kPercent = 1'000'000;

plan::Terms PercentRule(plan::MicroPercent percent, Cents floor, bool plusInterest) {
  plan::Terms terms;
  terms.minimum = plan::MinimumRule{percent, floor, plusInterest};
  return terms;
}

plan::Terms Intro(plan::MicroPercent rate, int months, bool deferred) {
  plan::Terms terms;
  terms.intro = plan::IntroRate{rate, months, deferred};
  return terms;
}

// One debt planned alone under `terms`, with a budget of its first month's minimum.
plan::Plan Alone(const debt::GoBill& bill, const plan::Terms& terms) {
  plan::Request request = RequestFor(Strategy::Avalanche, 0);
  request.terms[bill.ID] = terms;
  plan::Portfolio portfolio = plan::ReadPortfolio({bill});
  std::vector<plan::Notice> leftOut;
  plan::ApplyTerms(request, portfolio, leftOut);
  request.budget = plan::FirstMonthOf(portfolio.debts.at(0)).minimum;
  return PlanOf({bill}, request);
}

TEST(Terms, EachKindOfTermAsWorkedOut) {
  const struct {
    const char* name;
    debt::GoBill bill;
    plan::Terms terms;
    std::optional<int> months;  // paying only the minimum
    Cents interest;
    Cents in36Payment;
    Cents in36Paid;
  } cases[] = {
      // Month 1: 1,000.00 + 15.00 interest, 3% of 1,015.00 = 30.45. Month 2: 984.55 + 14.77,
      // 3% of 999.32 = 29.98. With no floor the minimum of the last 16 cents rounds to
      // nothing: it is never paid off (reference_plan.py: 977.49 interest in 100 years).
      {"3% of the balance alone", Bill(1, "Card", "1000", "18", "99"), PercentRule(3 * kPercent, 0, false),
       std::nullopt, 97749, 3616, 130140},
      // Month 1: 2,000.00 + 40.00, 1% of 2,040.00 = 20.40 plus the 40.00 = 60.40
      // (reference_plan.py: 141 months, 2,841.03 interest).
      {"1% plus interest, floor 25", Bill(1, "Card", "2000", "24", "99"), PercentRule(kPercent, 2500, true), 141,
       284103, 7847, 282475},
      // 2% of at most 508.33 is at most 10.17: the floor of 25.00 is paid every month
      // (reference_plan.py: 25 months, 113.31 interest). Paying the minimum clears it well
      // within 36 months, so the 36-month payment is that minimum.
      {"the floor deciding", Bill(1, "Card", "500", "20", "99"), PercentRule(2 * kPercent, 2500, false), 25, 11331, 2500,
       61331},
      // By hand: 12 months at 0% pay 1,200.00, leaving 300.00. Month 13: 6.00 interest,
      // 206.00 left; month 14: 4.12, 110.12; month 15: 2.20, 12.32; month 16: 0.25, paid with
      // 12.57. Interest 6.00 + 4.12 + 2.20 + 0.25 = 12.57.
      {"0% for 12 months, then 24%", Bill(1, "Card", "1500", "24", "100"), Intro(0, 12, false), 16, 1257, 10000,
       151257},
      // By hand: the own rate's interest on the openings 1,500.00, 1,400.00 ... 400.00 is
      // 30.00 + 28.00 + ... + 8.00 = 228.00, added in month 13 to the 300.00 left: 528.00 +
      // 10.56 interest - 100.00 = 438.56; then 8.77, 6.95, 5.09, 3.19 and 1.25 in months
      // 14 to 18. Interest 228.00 + 35.81 = 263.81 over 18 months.
      {"deferred interest charged", Bill(1, "Store", "1500", "24", "100"), Intro(0, 12, true), 18, 26381, 10000,
       176381},
      // 1,200.00 at 100.00 a month is cleared in month 12, the last of the intro: nothing is
      // charged.
      {"deferred interest not charged", Bill(1, "Store", "1200", "24", "100"), Intro(0, 12, true), 12, 0, 10000,
       120000},
  };
  for (const auto& c : cases) {
    const plan::Plan made = Alone(c.bill, c.terms);
    const plan::Run& minimums = Compared(made, Strategy::Minimums);
    EXPECT_EQ(minimums.months, c.months) << c.name;
    EXPECT_EQ(minimums.interest, c.interest) << c.name;
    ASSERT_EQ(made.figures.size(), 1u) << c.name;
    EXPECT_EQ(made.figures[0].minimumsOnlyMonths, c.months) << c.name;
    EXPECT_EQ(made.figures[0].minimumsOnlyPaid, minimums.paid) << c.name;
    EXPECT_EQ(made.figures[0].in36Payment, c.in36Payment) << c.name;
    EXPECT_EQ(made.figures[0].in36Paid, c.in36Paid) << c.name;
    // The plan pays the same first minimum; the debt alone at its first minimum as budget
    // is never later than paying only the minimums.
    EXPECT_LE(made.run.months.value_or(plan::kMaxMonths + 1), c.months.value_or(plan::kMaxMonths + 1)) << c.name;
  }
}

TEST(Terms, TheMonthsOfAPercentRuleAndOfADeferredIntro) {
  const plan::Plan percent = Alone(Bill(1, "Card", "1000", "18", "99"), PercentRule(3 * kPercent, 0, false));
  // The budget is the first minimum, 30.45, and it is paid every month: month 2 has 984.55 +
  // 14.77 interest = 999.32, whose minimum is 29.98, and the 0.47 more goes to the debt too.
  EXPECT_EQ((std::vector<Cents>{percent.run.payments[0], percent.run.payments[1]}), (std::vector<Cents>{3045, 3045}));
  EXPECT_EQ((std::vector<Cents>{percent.run.balances[0], percent.run.balances[1]}), (std::vector<Cents>{98455, 96887}));
  EXPECT_EQ(plan::MinimumDue(percent.portfolio.debts[0], 99932, 1477), 2998);
  const plan::Plan deferred = Alone(Bill(1, "Store", "1500", "24", "100"), Intro(0, 12, true));
  EXPECT_EQ(deferred.run.interestCharged[11], 0);
  EXPECT_EQ(deferred.run.interestCharged[12], 22800 + 1056);  // counted as month 13's interest
  EXPECT_EQ(deferred.run.balances[12], 43856);
  EXPECT_EQ(deferred.run.months, 18);
}

// The card statement's example: 1,000.00 at 17% with "2% or 20.00" takes 88 months paying
// only the minimum: 2% of at most 1,014.17 is at most 20.28, so the payment is 20.28 at first
// and then 20.00, and 1,000.00 at 20.00 a month and 17/12% takes ln(1 / (1 - 0.0141667 x 50)) /
// ln(1.0141667) = 87.6 months. reference_plan.py gives the cents: 750.66 of interest, and
// 35.66 a month (1,283.41 in all) to clear it in 36 months.
TEST(Terms, TheStatementFiguresOfACard) {
  const plan::Plan made = Alone(Bill(4, "Card", "1000", "17", "99"), PercentRule(2 * kPercent, 2000, false));
  EXPECT_EQ(made.figures[0].minimumsOnlyMonths, 88);
  EXPECT_EQ(made.figures[0].minimumsOnlyPaid, 175066);
  EXPECT_EQ(made.figures[0].in36Payment, 3566);
  EXPECT_EQ(made.figures[0].in36Paid, 128341);
  // The payment is the least: a cent less is not paid off within 36 months.
  const auto [payment, paid] = plan::ClearingPayment(made.portfolio.debts[0], 36);
  EXPECT_EQ(payment, 3566);
  plan::Portfolio lower = made.portfolio;
  lower.debts[0].actual = 3565;
  plan::Rules rules;
  rules.strategy = Strategy::Current;
  EXPECT_EQ(plan::Simulate(lower.debts, rules).months, 37);
  EXPECT_EQ(paid, 128341);
  const json answer = json::parse(plan::EncodePlan(made));
  EXPECT_EQ(answer["debts"][0]["minimumsOnly"], json::parse(R"({"months":88,"paid":"1750.66"})"));
  EXPECT_EQ(answer["debts"][0]["in36"], json::parse(R"({"payment":"35.66","paid":"1283.41"})"));
}

// The 36-month payment is the least that clears the debt, and what it pays is the run's, in
// each case the search meets: the level payment just right, too high (a percent minimum pays
// more than the level payment early on), far off (a deferred intro, a rate near the largest),
// no interest, a minimum that clears the debt in time, and a balance the first payment clears.
TEST(Terms, TheThirtySixMonthPaymentIsTheLeastThatClearsTheDebt) {
  struct Case {
    const char* what;
    Cents balance;
    plan::MicroPercent rate;
    Cents minimum;
    std::optional<plan::MinimumRule> rule;
    std::optional<plan::IntroRate> intro;
  };
  const std::vector<Case> cases = {
      {"a fixed minimum", 500000, 1999 * kPercent / 100, 1000, {}, {}},
      {"a percent minimum with interest", 2500000, 24 * kPercent, 0, plan::MinimumRule{3 * kPercent, 2500, true}, {}},
      {"a deferred intro", 300000, 26 * kPercent, 2500, {}, plan::IntroRate{0, 12, true}},
      {"an intro at a higher rate", 300000, 5 * kPercent, 2500, {}, plan::IntroRate{30 * kPercent, 6, false}},
      {"a rate near the largest", 100000, 9000 * kPercent, 100, {}, {}},
      {"no interest", 123457, 0, 10, {}, {}},
      {"a minimum that clears it", 100000, 12 * kPercent, 20000, {}, {}},
      {"a first payment that clears it", 1, 12 * kPercent, 0, {}, {}},
  };
  for (const Case& c : cases) {
    plan::PlannedDebt debt;
    debt.id = 1;
    debt.balance = c.balance;
    debt.rate = c.rate;
    debt.minimum = c.minimum;
    debt.minimumRule = c.rule;
    debt.intro = c.intro;
    const auto run = [&](Cents payment) {
      std::vector<plan::PlannedDebt> alone = {debt};
      alone[0].actual = payment;
      plan::Rules rules;
      rules.strategy = Strategy::Current;
      rules.lastMonth = plan::kStatementMonths;
      return plan::Simulate(alone, rules);
    };
    const auto [payment, paid] = plan::ClearingPayment(debt, plan::kStatementMonths);
    const plan::Run cleared = run(payment);
    EXPECT_TRUE(cleared.months.has_value()) << c.what;
    EXPECT_EQ(paid, cleared.paid) << c.what;
    if (payment > plan::FirstMonthOf(debt).minimum) {
      EXPECT_FALSE(run(payment - 1).months.has_value()) << c.what;
    }
  }
}

TEST(Terms, ALeftOutDebtTakesNoPartAnywhere) {
  // reference_plan.py, the first and last debt alone with 300.00: 12 months, 343.96 interest.
  const std::vector<debt::GoBill> bills = {Bill(1, "Card", "3000", "20", "60", "60"),
                                           Bill(2, "Mortgage", "8000", "5", "200", "900"),
                                           Bill(3, "Store", "200", "10", "25", "25")};
  plan::Request request = RequestFor(Strategy::Avalanche, 30000);
  request.terms[2].leftOut = true;
  request.terms[77].leftOut = true;  // no such debt: ignored
  const plan::Plan made = PlanOf(bills, request);
  EXPECT_EQ(made.run.months, 12);
  EXPECT_EQ(made.run.interest, 34396);
  EXPECT_EQ(made.run.payoffMonth, (std::vector<std::optional<int>>{12, 9}));
  ASSERT_EQ(made.leftOut.size(), 1u);
  EXPECT_EQ(made.leftOut[0].name, "Mortgage");
  const plan::Plan without = PlanOf({bills[0], bills[2]}, RequestFor(Strategy::Avalanche, 30000));
  for (const Strategy strategy : {Strategy::Snowball, Strategy::Minimums, Strategy::Current}) {
    EXPECT_EQ(Compared(made, strategy).interest, Compared(without, strategy).interest) << plan::StrategyName(strategy);
    EXPECT_EQ(Compared(made, strategy).paid, Compared(without, strategy).paid) << plan::StrategyName(strategy);
  }
  // A custom order may name the debt left out: it is passed over.
  request.strategy = Strategy::Custom;
  request.order = {3, 2, 1};
  EXPECT_EQ(PlanOf(bills, request).run.rank, (std::vector<int>{2, 1}));
  request.order = {3, 2};
  plan::Plan refused;
  EXPECT_EQ(plan::MakePlan(plan::ReadPortfolio(bills), request, refused).message(), "The order leaves out Card.");
  request.strategy = Strategy::Avalanche;
  // 100.00 covers the two minimums (85.00); with the mortgage's 200.00 it would not.
  request.budget = 10000;
  EXPECT_TRUE(PlanOf(bills, request).run.months.has_value());
  const json answer = json::parse(plan::EncodePlan(made));
  EXPECT_EQ(answer["leftOut"], json::parse(R"([{"id":2,"name":"Mortgage"}])"));
  EXPECT_EQ(answer["debts"].size(), 2u);
}

TEST(Terms, LeftOutDebtsAreListedInTableOrderEvenWhenTheyCannotBePlanned) {
  plan::Request request = RequestFor(Strategy::Avalanche, 10000);
  for (const int64_t id : {1, 3, 4}) request.terms[id].leftOut = true;
  const plan::Plan made = PlanOf({Bill(4, "D", "10", "1", "1"), Bill(3, "Broken", "x", "1", "1"),
                                  Bill(2, "Kept", "10", "1", "1"), Bill(1, "Paid", "0", "1", "1")},
                                 request);
  std::vector<std::string> names;
  for (const auto& left : made.leftOut) names.push_back(left.name);
  EXPECT_EQ(names, (std::vector<std::string>{"D", "Broken", "Paid"}));
  EXPECT_TRUE(made.portfolio.skipped.empty());
  ASSERT_EQ(made.portfolio.debts.size(), 1u);
  EXPECT_EQ(made.portfolio.debts[0].name, "Kept");
}

TEST(Terms, ABudgetStepUpIsPaidFromItsMonth) {
  // By hand: 1,000.00 at 0%, 100.00 for three months leaves 700.00; from month 4 300.00 a
  // month: 400.00, 100.00, and month 6 pays the last 100.00.
  plan::Request request = RequestFor(Strategy::Avalanche, 10000);
  request.budgetSteps = {{4, 30000}};
  const plan::Plan made = PlanOf({Bill(1, "Loan", "1000", "0", "50")}, request);
  EXPECT_EQ(made.run.balances, (std::vector<Cents>{90000, 80000, 70000, 40000, 10000, 0}));
  EXPECT_FALSE(made.shortBudget.has_value());
  EXPECT_EQ(Compared(made, Strategy::Snowball).months, 6);  // the other strategies follow the steps too
  EXPECT_EQ(Compared(made, Strategy::Minimums).months, 20);  // the baselines pay as before
}

TEST(Terms, ABudgetStepBelowTheMinimumsPaysThemInFullAndWarns) {
  // By hand: minimums 100.00 + 50.00; 200.00 in months 1 and 2 (A, first in the table's
  // order, takes the 50.00 more: 700.00 and 500.00 left). From month 3 the budget is 120.00,
  // 30.00 short, and the minimums are paid: A is paid off in month 9, B has 150.00 left; then
  // 120.00 a month pays B's 150.00 in months 10 and 11. Seven short months of 30.00.
  plan::Request request = RequestFor(Strategy::Avalanche, 20000);
  request.budgetSteps = {{3, 12000}};
  const plan::Plan made = PlanOf({Bill(1, "A", "1000", "0", "100"), Bill(2, "B", "600", "0", "50")}, request);
  EXPECT_EQ(made.run.months, 11);
  EXPECT_EQ(made.run.payoffMonth, (std::vector<std::optional<int>>{9, 11}));
  ASSERT_TRUE(made.shortBudget.has_value());
  EXPECT_EQ(made.shortBudget->firstMonth, 3);
  EXPECT_EQ(made.shortBudget->months, 7);
  EXPECT_EQ(made.shortBudget->shortfall, 3000);
  const json answer = json::parse(plan::EncodePlan(made));
  EXPECT_EQ(answer["warnings"].back(),
            json::parse(R"({"text":"In 7 months from payment 3 on, the budget falls short of the minimum payments, by up to 30.00; every minimum is paid in full all the same.","firstMonth":3,"months":7,"short":"30.00"})"));
  // A step in month 1 is the first month's budget and must cover its minimums.
  request.budgetSteps = {{1, 14000}};
  plan::Plan refused;
  EXPECT_EQ(plan::MakePlan(plan::ReadPortfolio({Bill(1, "A", "1000", "0", "100"), Bill(2, "B", "600", "0", "50")}),
                           request, refused)
                .message(),
            "The budget of 140.00 is 10.00 short of the minimum payments, which add up to 150.00.");
}

TEST(Terms, MinimumsThatRiseAfterAnIntroWarnOnce) {
  // 0% for 3 months, then 24% with "1% plus interest": 1,000.00 owes 10.00 at first; a
  // budget of 10.00 leaves 970.00 after month 3. Month 4 adds 19.40 interest: 989.40, whose
  // minimum is 9.89 + 19.40 = 29.29, 19.29 more than the budget, the most it falls short.
  // The minimums stay above 10.00 for 105 months (reference_plan.py).
  plan::Request request = RequestFor(Strategy::Avalanche, 1000);
  request.terms[1] = PercentRule(kPercent, 0, true);
  request.terms[1].intro = plan::IntroRate{0, 3, false};
  const plan::Plan made = PlanOf({Bill(1, "Card", "1000", "24", "0")}, request);
  ASSERT_TRUE(made.shortBudget.has_value());
  EXPECT_EQ(made.shortBudget->firstMonth, 4);
  EXPECT_EQ(made.shortBudget->shortfall, 1929);
  EXPECT_EQ(made.shortBudget->months, 105);
  const json answer = json::parse(plan::EncodePlan(made));
  int warned = 0;
  for (const json& warning : answer["warnings"]) warned += warning.contains("firstMonth");
  EXPECT_EQ(warned, 1);
}

TEST(Terms, OrdersRankByTheOwnRateAndTheCurrentBaselinePaysAtLeastTheMinimum) {
  // B is at 0% for a year but is a 24% debt: avalanche pays it first.
  plan::Request request = RequestFor(Strategy::Avalanche, 20000);
  request.terms[2] = Intro(0, 12, false);
  const std::vector<debt::GoBill> bills = {Bill(1, "A", "1000", "12", "20", "10"), Bill(2, "B", "1000", "24", "20", "30")};
  const plan::Plan made = PlanOf(bills, request);
  EXPECT_EQ(made.run.rank, (std::vector<int>{2, 1}));
  // A's actual 10.00 is below its minimum 20.00: "current" pays A 20.00 (the fixed baseline
  // of old paid 10.00 and never caught up with the interest).
  const plan::Run& current = Compared(made, Strategy::Current);
  EXPECT_EQ(current.payoffMonth[0], Compared(made, Strategy::Minimums).payoffMonth[0]);
  EXPECT_LT(current.payoffMonth[1].value(), Compared(made, Strategy::Minimums).payoffMonth[1].value());
}

TEST(Terms, TheSolverIgnoresBudgetStepsAndUsesTheTerms) {
  const plan::Portfolio portfolio = plan::ReadPortfolio({Bill(1, "Loan", "10000.00", "12", "200.00"),
                                                         Bill(2, "House", "90000", "4", "800")});
  plan::Request request = RequestFor(Strategy::Avalanche, 0);
  request.terms[2].leftOut = true;
  request.budgetSteps = {{2, 100}};
  Cents budget = 0;
  ASSERT_TRUE(plan::SolveBudget(portfolio, request, *plan::ReadMonth("2032-10"), budget).ok());
  EXPECT_EQ(budget, 20000);  // the loan alone pays off in 70 months at its minimum
  const auto [text, status] = plan::BudgetAnswer(
      portfolio, R"({"start":"2027-01","terms":{"2":{"leftOut":true}},"budgetSteps":[{"month":2,"budget":"1"}]})",
      "2032-10", 0);
  EXPECT_EQ(text, R"({"budget":"200.00","stepsIgnored":true})") << status.message();
  EXPECT_EQ(plan::BudgetAnswer(portfolio, R"({"start":"2027-01","terms":{"2":{"leftOut":true}}})", "2032-10", 0).first,
            R"({"budget":"200.00"})");
}

// Random portfolios with random terms and budget steps: payments equal what was owed plus the
// interest, no month pays a debt less than its minimum, paying only the minimums never clears
// a debt (or all of them) sooner than the chosen plan, and each debt's 36-month payment is the
// least that clears it.
// A debt run alone (the statement's search) gives what the month loop gives for the debt
// alone: over random terms and payments, balances up to past the interest ceiling, runs of
// a few months to a century.
TEST(Terms, ADebtRunAloneMatchesTheMonthLoop) {
  std::mt19937_64 random(20261218);
  const auto pick = [&](int64_t low, int64_t high) { return std::uniform_int_distribution<int64_t>(low, high)(random); };
  for (int round = 0; round < 3000; ++round) {
    plan::PlannedDebt debt;
    debt.id = 1;
    debt.balance = pick(0, 3) == 0 ? pick(-100, plan::kBalanceCeiling * 2) : pick(-100, 5'000'000);
    debt.minimum = pick(0, 20000);
    debt.rate = pick(0, 3) == 0 ? pick(0, 999 * kPercent) : pick(0, 36 * kPercent);
    if (pick(0, 2) > 0) debt.minimumRule = plan::MinimumRule{pick(1, 100 * kPercent), pick(0, 5000), pick(0, 1) == 1};
    if (pick(0, 2) == 0) debt.intro = plan::IntroRate{pick(0, 20) * kPercent / 2, static_cast<int>(pick(0, 48)), pick(0, 1) == 1};
    const Cents payment = pick(0, 3) == 0 ? 0 : pick(0, 200000);
    const int months = pick(0, 1) == 0 ? plan::kStatementMonths : static_cast<int>(pick(1, plan::kMaxMonths));
    std::vector<plan::PlannedDebt> alone = {debt};
    alone[0].actual = payment;
    plan::Rules rules;
    rules.strategy = Strategy::Current;
    rules.lastMonth = months;
    const plan::Run run = plan::Simulate(alone, rules);
    const plan::AloneRun quick = plan::RunAlone(debt, payment, months);
    ASSERT_EQ(quick.paidOff, run.months.has_value()) << round;
    ASSERT_EQ(quick.paid, run.paid) << round;
  }
}

// A balance within `divisor` of `near` whose product with `factor` is one short of half a
// `divisor` over a multiple of it: the product's quotient then lies just below a rounding
// step, where a short cut that is not exact rounds up. `factor` has no divisor in common
// with `divisor`.
Cents JustBelowAStep(Cents near, int64_t factor, int64_t divisor) {
  int64_t oldR = factor % divisor, r = divisor, oldS = 1, s = 0;  // the inverse of factor, by Euclid
  while (r != 0) {
    const int64_t q = oldR / r;
    std::tie(oldR, r) = std::make_pair(r, oldR - q * r);
    std::tie(oldS, s) = std::make_pair(s, oldS - q * s);
  }
  const int64_t inverse = (oldS % divisor + divisor) % divisor;
  const auto wanted = static_cast<int64_t>(static_cast<__int128>(divisor / 2 - 1) * inverse % divisor);
  return near - near % divisor + wanted;
}

int64_t CoprimeTo(int64_t value, int64_t divisor) {
  while (std::gcd(value, divisor) != 1) ++value;
  return value;
}

// The month's arithmetic takes 64 bits where a product fits and 128 past it. Every month's
// figures are those of the plain formulas in 128 bits: balances close to where the interest's
// product and a percent's product outgrow 64 bits on either side, rates of 1,200% a year and
// more, whole percents of 100%, and intros that change the rate or defer the interest.
Cents Plain(Cents amount, int64_t numerator, int64_t divisor) {
  return static_cast<Cents>((static_cast<__int128>(amount) * numerator + divisor / 2) / divisor);
}

TEST(Terms, EveryMonthsFiguresAreThePlainFormulasOnEitherSideOf64Bits) {
  std::mt19937_64 random(20261219);
  const auto pick = [&](int64_t low, int64_t high) { return std::uniform_int_distribution<int64_t>(low, high)(random); };
  constexpr int64_t kRateDivisor = 1200 * 1'000'000;
  const Cents interestLimit = static_cast<Cents>((uint64_t{1} << 63) / kRateDivisor);
  const Cents shareLimit = static_cast<Cents>((uint64_t{1} << 63) / (100 * kPercent));
  constexpr int kMonths = 30;
  for (int round = 0; round < 40; ++round) {
    std::vector<plan::PlannedDebt> debts;
    for (int i = 0; i < 50; ++i) {
      plan::PlannedDebt debt;
      debt.id = i + 1;
      debt.rate = pick(0, 3) == 0 ? pick(0, plan::kMaxRate) : pick(0, 36 * kPercent);
      if (pick(0, 2) > 0) {
        const plan::MicroPercent percent = pick(0, 5) == 0 ? 100 * kPercent : pick(1, 100 * kPercent);
        debt.minimumRule = plan::MinimumRule{percent, pick(0, 5000), pick(0, 1) == 1};
      } else {
        debt.minimum = pick(0, 20000);
      }
      if (pick(0, 2) == 0) debt.intro = plan::IntroRate{pick(0, 2000) * kPercent / 100, static_cast<int>(pick(0, 12)), pick(0, 1) == 1};
      const Cents growth = 1 + debt.rate / kRateDivisor;  // how far a month's interest moves a balance, roughly
      switch (pick(0, 4)) {
        case 0: debt.balance = pick(1, 5'000'000); break;
        case 1: debt.balance = interestLimit + pick(-2'000'000, 2'000'000); break;
        case 2: debt.balance = shareLimit / growth + pick(-200'000'000, 200'000'000); break;
        case 3: debt.balance = plan::kBalanceCeiling + pick(-2'000'000, 2'000'000); break;
        default: debt.balance = pick(1, 2 * plan::kBalanceCeiling); break;
      }
      debts.push_back(debt);
    }
    // And balances just below a rounding step, at a half, one, two and four times each cut's
    // limit: the interest of a debt without a minimum, and a percent minimum at no interest.
    for (const double times : {0.5, 1.0, 2.0, 4.0}) {
      for (const Cents side : {-1, 1}) {
        plan::PlannedDebt interestOnly;
        interestOnly.id = static_cast<int64_t>(debts.size()) + 1;
        interestOnly.rate = CoprimeTo(pick(1, 36 * kPercent), kRateDivisor);
        interestOnly.balance = JustBelowAStep(static_cast<Cents>(interestLimit * times) + side * kRateDivisor,
                                              interestOnly.rate, kRateDivisor);
        debts.push_back(interestOnly);
        plan::PlannedDebt share;
        share.id = static_cast<int64_t>(debts.size()) + 1;
        const plan::MicroPercent percent = CoprimeTo(pick(1, 99 * kPercent), 100 * kPercent);
        share.minimumRule = plan::MinimumRule{percent, 0, false};
        share.balance = JustBelowAStep(static_cast<Cents>(shareLimit * times) + side * 100 * kPercent, percent, 100 * kPercent);
        debts.push_back(share);
      }
    }
    plan::Rules rules;
    rules.strategy = Strategy::Minimums;
    rules.lastMonth = kMonths;
    rules.keepSchedule = true;
    const plan::Run run = plan::Simulate(debts, rules);
    const auto at = [&](const std::vector<Cents>& column, int month, size_t i) { return column[(month - 1) * debts.size() + i]; };
    for (size_t i = 0; i < debts.size(); ++i) {
      const plan::PlannedDebt& debt = debts[i];
      Cents balance = debt.balance;
      Cents deferred = 0;
      Cents interestInAll = 0;
      for (int month = 1; month <= run.scheduledMonths && balance > 0; ++month) {
        const bool inIntro = debt.intro && month <= debt.intro->months;
        const bool deferring = inIntro && debt.intro->deferred;
        Cents carried = 0;
        if (debt.intro && debt.intro->deferred && month == debt.intro->months + 1) carried = deferred;
        if (deferring && balance <= plan::kBalanceCeiling) deferred += Plain(balance, debt.rate, kRateDivisor);
        balance += carried;
        const Cents own = balance > plan::kBalanceCeiling ? 0 : Plain(balance, inIntro ? debt.intro->rate : debt.rate, kRateDivisor);
        const Cents due = balance + own;
        const Cents interest = own + carried;
        const plan::MinimumRule* rule = debt.minimumRule ? &*debt.minimumRule : nullptr;
        const Cents payment =
            rule ? std::min(due, std::max(rule->floor, Plain(due, rule->percent, 100 * kPercent) + (rule->plusInterest ? interest : 0)))
                 : std::min(debt.minimum, due);
        ASSERT_EQ(at(run.interestCharged, month, i), interest) << round << " debt " << i << " month " << month << " balance " << balance;
        ASSERT_EQ(at(run.payments, month, i), payment) << round << " debt " << i << " month " << month << " balance " << balance;
        balance = due - payment;
        ASSERT_EQ(at(run.balances, month, i), balance) << round << " debt " << i << " month " << month;
        interestInAll += interest;
      }
      ASSERT_EQ(run.interestByDebt[i], interestInAll) << round << " debt " << i;
    }
  }
}

TEST(Terms, InvariantsHoldOverRandomPortfoliosWithRandomTerms) {
  std::mt19937_64 random(20261217);
  const auto pick = [&](int64_t low, int64_t high) { return std::uniform_int_distribution<int64_t>(low, high)(random); };
  for (int round = 0; round < 250; ++round) {
    std::vector<debt::GoBill> bills;
    plan::Request request = RequestFor(static_cast<Strategy>(pick(0, 2)), 0);
    const int count = static_cast<int>(pick(1, 10));
    for (int i = 0; i < count; ++i) {
      bills.push_back(Bill(i + 1, "D" + std::to_string(i), plan::CentsText(pick(-1000, 3'000'000)),
                           std::to_string(pick(0, 3600) / 100.0), plan::CentsText(pick(0, 20000)),
                           plan::CentsText(pick(0, 30000))));
      plan::Terms terms;
      if (pick(0, 2) > 0) terms.minimum = plan::MinimumRule{pick(1, 5 * kPercent), pick(0, 5000), pick(0, 1) == 1};
      if (pick(0, 2) == 0) terms.intro = plan::IntroRate{pick(0, 10) * kPercent / 2, static_cast<int>(pick(1, 24)), pick(0, 1) == 1};
      terms.leftOut = pick(0, 9) == 0;
      request.terms[i + 1] = terms;
    }
    plan::Portfolio portfolio = plan::ReadPortfolio(bills);
    std::vector<plan::Notice> leftOut;
    plan::ApplyTerms(request, portfolio, leftOut);
    Cents minimums = 0;
    for (const auto& debt : portfolio.debts) minimums += debt.balance > 0 ? plan::FirstMonthOf(debt).minimum : 0;
    request.budget = minimums + pick(0, 100000);
    if (pick(0, 1) == 1) request.budgetSteps = {{static_cast<int>(pick(2, 30)), pick(0, 2 * *request.budget)}};
    const plan::Plan made = PlanOf(bills, request);
    const size_t width = made.portfolio.debts.size();
    const int months = made.run.scheduledMonths;
    const auto at = [&](const std::vector<Cents>& column, int month, size_t i) { return column[(month - 1) * width + i]; };
    for (size_t i = 0; i < width; ++i) {
      const plan::PlannedDebt& debt = made.portfolio.debts[i];
      Cents paid = 0;
      Cents balance = std::max<Cents>(debt.balance, 0);
      for (int month = 1; month <= months && balance > 0; ++month) {
        const Cents interest = at(made.run.interestCharged, month, i);
        const Cents payment = at(made.run.payments, month, i);
        ASSERT_GE(payment, plan::MinimumDue(debt, balance + interest, interest)) << round << " debt " << i << " month " << month;
        balance = balance + interest - payment;
        ASSERT_EQ(balance, at(made.run.balances, month, i)) << round;
        paid += payment;
      }
      ASSERT_EQ(paid + balance, std::max<Cents>(debt.balance, 0) + made.run.interestByDebt[i]) << round << " debt " << i;
      const std::optional<int> alone = made.figures[i].minimumsOnlyMonths;
      if (alone) {
        ASSERT_TRUE(made.run.payoffMonth[i].has_value()) << round << " debt " << i;
        ASSERT_LE(*made.run.payoffMonth[i], *alone) << round << " debt " << i;
      }
      // The 36-month payment is the least that clears the debt alone within 36 months.
      if (const Cents least = made.figures[i].in36Payment; least > 0) {
        const auto clearsWith = [&](Cents payment) {
          std::vector<plan::PlannedDebt> alone = {debt};
          alone[0].actual = payment;
          plan::Rules rules;
          rules.strategy = Strategy::Current;
          rules.lastMonth = plan::kStatementMonths;
          return plan::Simulate(alone, rules).months.has_value();
        };
        ASSERT_TRUE(clearsWith(least)) << round << " debt " << i;
        if (least > plan::FirstMonthOf(debt).minimum) {
          ASSERT_FALSE(clearsWith(least - 1)) << round << " debt " << i;
        }
      }
      const plan::Run& minimumsOnly = Compared(made, Strategy::Minimums);
      ASSERT_EQ(made.figures[i].minimumsOnlyPaid + minimumsOnly.leftOver[i],
                std::max<Cents>(debt.balance, 0) + minimumsOnly.interestByDebt[i]) << round;
    }
    const plan::Run& minimumsOnly = Compared(made, Strategy::Minimums);
    if (minimumsOnly.months) {
      ASSERT_LE(made.run.months.value(), *minimumsOnly.months) << round;
    }
    Cents owedInAll = 0;
    for (const auto& debt : made.portfolio.debts) owedInAll += std::max<Cents>(debt.balance, 0);
    for (const auto& [which, run] : made.compare) {
      Cents left = 0;
      for (const Cents balance : run.leftOver) left += balance;
      ASSERT_EQ(run.paid + left, owedInAll + run.interest) << plan::StrategyName(which) << " " << round;
    }
  }
}

}  // namespace
