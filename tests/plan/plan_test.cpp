// The month-by-month plan: hand-checked cases, the baselines, warnings, the solver and the
// rules every plan keeps whatever the debts.
#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "tests/plan/plan_fixtures.hpp"

namespace {

using plan::Strategy;
using plan_test::Bill;
using plan_test::Compared;
using plan_test::PlanOf;
using plan_test::RequestFor;

// The payments of month `month` (1 = first) for debt `i`.
plan::Cents Payment(const plan::Plan& made, int month, size_t i) {
  // Payments lie in one flat array, one row per month and one column per debt, in the order of
  // portfolio.debts. So `i` is a position in that list, not a bill id, and skipped bills have no
  // column. Nothing checks the range: with two debts, month 2 of debt 1 is element 3.
  return made.run.payments[(month - 1) * made.portfolio.debts.size() + i];
}

// The figures check each other: 69 payments of 200.00 and a last one of 132.36 make 13,932.36,
// which is the 10,000.00 borrowed plus 3,932.36 interest. Counting January 2027 as month 1, month
// 70 is October 2032.
TEST(Plan, TheWorkedExampleTakesSeventyPayments) {
  const plan::Plan made = PlanOf({Bill(1, "Loan", "10000.00", "12", "200.00")}, RequestFor(Strategy::Avalanche, 20000));
  EXPECT_EQ(made.run.months, 70);
  EXPECT_EQ(made.run.interest, 393236);
  EXPECT_EQ(made.run.paid, 1393236);
  EXPECT_EQ(Payment(made, 70, 0), 13236);
  EXPECT_EQ(Payment(made, 69, 0), 20000);
  EXPECT_EQ(made.run.payoffMonth[0], 70);
  EXPECT_EQ(made.run.balances[0], 990000);  // 10,000 + 100.00 interest - 200.00
  EXPECT_EQ(made.run.interestCharged[1], 9900);
  EXPECT_NE(plan::EncodePlan(made).find(R"("plan":{"months":70,"debtFree":"2032-10","interest":"3932.36",)"),
            std::string::npos);
}

// Two debts worked by hand: A 100.00 at 12% (min 10, actual 20), B 50.00 at 0% (min 5,
// actual 25), a budget of 60.00.
class TwoDebts : public testing::Test {
 protected:
  std::vector<debt::GoBill> bills_ = {Bill(1, "A", "100", "12", "10", "20"), Bill(2, "B", "50", "0", "5", "25")};
};

TEST_F(TwoDebts, AvalancheMovesTheFreedPaymentsOn) {
  const plan::Plan made = PlanOf(bills_, RequestFor(Strategy::Avalanche, 6000));
  // Month 1: A 101.00 - 10 - 45 = 46.00, B 45.00. Month 2: A 46.46 - 10 - 36.46 = 0 and the
  // last 8.54 goes to B: 31.46. Month 3: B paid with 31.46.
  EXPECT_EQ(made.run.balances, (std::vector<plan::Cents>{4600, 4500, 0, 3146, 0, 0}));
  // One row per month, A before B: 55.00 + 5.00 and 46.46 + 13.54 both use up the 60.00. B's 13.54
  // is its minimum of 5.00 plus the 8.54 that A no longer needed.
  EXPECT_EQ(made.run.payments, (std::vector<plan::Cents>{5500, 500, 4646, 1354, 0, 3146}));
  EXPECT_EQ(made.run.interestCharged, (std::vector<plan::Cents>{100, 0, 46, 0, 0, 0}));
  // Payoff months and ranks are listed per debt, not in order of payment: A ends in month 2 and B
  // in month 3.
  EXPECT_EQ(made.run.payoffMonth, (std::vector<std::optional<int>>{2, 3}));
  EXPECT_EQ(made.run.rank, (std::vector<int>{1, 2}));
  EXPECT_EQ(made.run.months, 3);
  EXPECT_EQ(made.run.interest, 146);
  EXPECT_EQ(made.run.paid, 15146);
}

TEST_F(TwoDebts, EachStrategyAndBaselineAsWorkedByHand) {
  const plan::Plan made = PlanOf(bills_, RequestFor(Strategy::Snowball, 6000));
  const struct {
    Strategy strategy;
    int months;
    plan::Cents interest;
  } cases[] = {
      {Strategy::Avalanche, 3, 146},  // as above
      {Strategy::Interest, 3, 146},   // A's 1.00 a month beats B's nothing
      {Strategy::Snowball, 3, 223},   // B first: A accrues 1.00, 0.91, 0.32
      {Strategy::Minimums, 11, 590},  // A at 10.00 a month: 11 months; B 10 months
      {Strategy::Current, 6, 311},    // A at 20.00: 6 months; B at 25.00: 2
  };
  for (const auto& c : cases) {
    const plan::Run& run = Compared(made, c.strategy);
    EXPECT_EQ(run.months, c.months) << plan::StrategyName(c.strategy);
    EXPECT_EQ(run.interest, c.interest) << plan::StrategyName(c.strategy);
    // Whatever the strategy, the total paid is the 150.00 owed at the start plus that run's
    // interest, so a cent lost in any month shows up here.
    EXPECT_EQ(run.paid, 15000 + c.interest) << plan::StrategyName(c.strategy);
  }
  // The rank belongs to the debt at that position: B, second in the table, is paid first. The
  // baselines pass no money from debt to debt, so their ranks stay 0.
  EXPECT_EQ(made.run.rank, (std::vector<int>{2, 1}));
  EXPECT_EQ(Compared(made, Strategy::Minimums).payoffMonth, (std::vector<std::optional<int>>{11, 10}));
  EXPECT_EQ(Compared(made, Strategy::Current).payoffMonth, (std::vector<std::optional<int>>{6, 2}));
  EXPECT_EQ(Compared(made, Strategy::Minimums).rank, (std::vector<int>{0, 0}));
}

TEST_F(TwoDebts, CustomFollowsTheGivenOrderAndIsCompared) {
  plan::Request request = RequestFor(Strategy::Custom, 6000);
  // The order names debts by id, not by position. B before A is also what the snowball chooses
  // here, hence the same 2.23 of interest.
  request.order = {2, 1};
  const plan::Plan made = PlanOf(bills_, request);
  EXPECT_EQ(made.run.interest, 223);
  EXPECT_EQ(made.run.rank, (std::vector<int>{2, 1}));
  EXPECT_EQ(made.compare.size(), 5u);  // the other three strategies and both baselines
}

TEST_F(TwoDebts, TheDefaultBudgetIsTheSumOfTheActualPayments) {
  plan::Request request = RequestFor(Strategy::Avalanche, 0);
  // An absent budget is not a budget of 0.00, which would fall short of the minimums of 15.00.
  // Only when it is absent do the actual payments count: 20.00 + 25.00.
  request.budget.reset();
  EXPECT_EQ(PlanOf(bills_, request).budget, 4500);
}

TEST_F(TwoDebts, AnExtraIsPaidInItsMonthInTheStrategysOrder) {
  plan::Request request = RequestFor(Strategy::Avalanche, 6000);
  // Two extras for the same month add up. A then gets its minimum of 10.00, the spare 45.00 and
  // the extra 30.00, which is 85.00 in all.
  request.extras = {{1, 2000}, {1, 1000}};  // 30.00 more in month 1
  const plan::Plan made = PlanOf(bills_, request);
  EXPECT_EQ(made.run.balances[0], 1600);  // 46.00 - 30.00
  EXPECT_EQ(Payment(made, 1, 0), 8500);
  EXPECT_EQ(Compared(made, Strategy::Minimums).interest, 590);  // the baselines move nothing
}

TEST(Plan, DebtsPaidAlreadyAndDebtsSkipped) {
  // Bills with nothing owing stay in the plan as paid off in month 0 with rank 0, while bills with
  // an unreadable number are set aside with a reason. The budget of 10.00 is enough because only
  // the last bill's minimum counts; it clears 30.00 in 3 months.
  const plan::Plan made = PlanOf({Bill(1, "Paid", "0", "5", "10"), Bill(2, "Credit", "-20", "5", "10"),
                                  Bill(3, "Bad total", "n/a", "5", "10"), Bill(4, "Bad rate", "100", "high", "1"),
                                  Bill(5, "Bad minimum", "100", "1", "some"), Bill(6, "Owing", "30", "0", "10")},
                                 RequestFor(Strategy::Avalanche, 1000));
  ASSERT_EQ(made.portfolio.debts.size(), 3u);
  EXPECT_EQ(made.run.payoffMonth, (std::vector<std::optional<int>>{0, 0, 3}));
  EXPECT_EQ(made.run.rank, (std::vector<int>{0, 0, 1}));
  ASSERT_EQ(made.portfolio.skipped.size(), 3u);
  EXPECT_EQ(made.portfolio.skipped[0].text, "the total is not a number");
  EXPECT_EQ(made.portfolio.skipped[1].text, "the interest rate is not a number");
  EXPECT_EQ(made.portfolio.skipped[2].text, "the minimum payment is not a number");
  EXPECT_EQ(made.portfolio.skipped[2].name, "Bad minimum");
}

TEST(Plan, NoDebtsOwingIsDebtFreeAtOnce) {
  // A budget of 0.00 is accepted although the bill has a minimum of 10.00, since a debt that is
  // already paid asks for nothing.
  const plan::Plan made = PlanOf({Bill(1, "Paid", "0", "5", "10")}, RequestFor(Strategy::Avalanche, 0));
  EXPECT_EQ(made.run.months, 0);
  EXPECT_TRUE(made.run.payments.empty());
}

TEST(Plan, TiesKeepTheTableOrder) {
  const std::vector<debt::GoBill> bills = {Bill(1, "A", "300", "10", "0"), Bill(2, "B", "100", "20", "0"),
                                           Bill(3, "C", "300", "10", "0"), Bill(4, "D", "100", "20", "0")};
  const plan::Portfolio portfolio = plan::ReadPortfolio(bills);
  // The result holds positions in portfolio.debts, counted from 0, not ids. B and D tie at 20% and
  // A and C at 10%, and within each pair the earlier bill stays first.
  EXPECT_EQ(plan::PaymentOrder(portfolio.debts, Strategy::Avalanche), (std::vector<size_t>{1, 3, 0, 2}));
  EXPECT_EQ(plan::PaymentOrder(portfolio.debts, Strategy::Snowball), (std::vector<size_t>{1, 3, 0, 2}));
  // 300 x 10 = 3000 beats 100 x 20 = 2000
  EXPECT_EQ(plan::PaymentOrder(portfolio.debts, Strategy::Interest), (std::vector<size_t>{0, 2, 1, 3}));
}

TEST(Plan, ABudgetShortOfTheMinimumsIsRefusedWithTheShortfall) {
  plan::Plan made;
  // The paid bill's minimum of 500.00 is left out of the sum: 1,000.50 + 20.00 = 1,020.50 against
  // a budget of 1,000.00.
  const base::Status status =
      plan::MakePlan(plan::ReadPortfolio({Bill(1, "A", "5000", "10", "1000.50"), Bill(2, "B", "100", "1", "20"),
                                          Bill(3, "Paid", "0", "1", "500")}),
                     RequestFor(Strategy::Avalanche, 100000), made);
  EXPECT_EQ(status.message(),
            "The budget of 1,000.00 is 20.50 short of the minimum payments, which add up to 1,020.50.");
}

TEST(Plan, AMinimumBelowTheInterestIsWarnedWithTheTwoPaymentsThatHelp) {
  // 1,000.00 at 24%: 20.00 interest a month; 60 payments of 28.77 clear it (28.7680 rounded up).
  const plan::Plan made = PlanOf({Bill(7, "Store card", "1000", "24", "15")}, RequestFor(Strategy::Avalanche, 1500));
  ASSERT_EQ(made.warnings.size(), 2u);
  EXPECT_EQ(made.warnings[0].id, 7);
  EXPECT_EQ(made.warnings[0].covers, 2000);
  EXPECT_EQ(made.warnings[0].inSixtyMonths, 2877);
  EXPECT_EQ(made.warnings[0].text,
            "Store card: the minimum payment of 15.00 does not cover the first month's interest of 20.00. Paying "
            "20.00 a month covers the interest; 28.77 a month pays it off in 60 months.");
  EXPECT_EQ(made.warnings[1].text, "Store card is not paid off within 100 years.");
  // A plan that never ends has no month count, yet its schedule is still filled up to the limit,
  // so readers must use scheduledMonths to walk the rows.
  EXPECT_FALSE(made.run.months.has_value());
  EXPECT_FALSE(made.run.payoffMonth[0].has_value());
  EXPECT_EQ(made.run.scheduledMonths, plan::kMaxMonths);
}

TEST(Plan, TheSixtyMonthPaymentReallyClearsTheDebtInSixtyMonths) {
  for (const char* rate : {"0.01", "7.5", "24", "35.99"}) {
    // With a minimum of 0.00 even the lowest rate gives the warning: 2,500.00 at 0.01% accrues
    // about 2 cents in the first month.
    const plan::Plan warned = PlanOf({Bill(1, "D", "2500", rate, "0")}, RequestFor(Strategy::Avalanche, 0));
    ASSERT_TRUE(warned.warnings.at(0).inSixtyMonths.has_value()) << rate;
    const plan::Cents sixty = *warned.warnings[0].inSixtyMonths;
    EXPECT_EQ(PlanOf({Bill(1, "D", "2500", rate, "0")}, RequestFor(Strategy::Avalanche, sixty)).run.months, 60) << rate;
    // One cent less must take longer, which proves the amount is the smallest that works. An empty
    // optional compares as less than any number, so this also requires that the smaller payment
    // still clears the debt in the end.
    EXPECT_GT(PlanOf({Bill(1, "D", "2500", rate, "0")}, RequestFor(Strategy::Avalanche, sixty - 1)).run.months, 60) << rate;
  }
}

TEST(Plan, AGrowingDebtStopsAtTheCeilingInsteadOfOverflowing) {
  const plan::Plan made = PlanOf({Bill(1, "Runaway", "100000000000", "10000", "0")}, RequestFor(Strategy::Avalanche, 0));
  EXPECT_FALSE(made.run.months.has_value());
  EXPECT_GT(made.run.balances.back(), plan::kBalanceCeiling);
  // Nothing is ever paid here, so the growth of the balance must equal the interest exactly; a
  // wrapped or clipped sum would break this.
  EXPECT_EQ(made.run.balances.back() - plan::ReadCents("100000000000").value(), made.run.interest);
}

TEST(Solver, FindsTheSmallestBudgetToTheCent) {
  const auto portfolio = plan::ReadPortfolio({Bill(1, "Loan", "10000.00", "12", "200.00"),
                                              Bill(2, "Card", "2500", "22.99", "50"), Bill(3, "Zero", "900", "0", "30")});
  for (const char* debtFree : {"2027-01", "2027-12", "2029-06", "2032-10", "2040-01"}) {
    // The budget of 0.00 in the request is below the minimums, yet solving succeeds: the answer
    // does not depend on it.
    const plan::Request request = RequestFor(Strategy::Snowball, 0);
    plan::Cents budget = 0;
    ASSERT_TRUE(plan::SolveBudget(portfolio, request, *plan::ReadMonth(debtFree), budget).ok());
    // Both end months count, so a target equal to the start month allows one payment, and 2032-10
    // allows 70.
    const int months = *plan::ReadMonth(debtFree) - request.start + 1;
    const auto monthsWith = [&](plan::Cents candidate) {
      plan::Plan made;
      EXPECT_TRUE(plan::MakePlan(portfolio, RequestFor(Strategy::Snowball, candidate), made).ok());
      // A plan that never ends counts as later than any target month, so it can't pass as meeting
      // one.
      return made.run.months.value_or(100000);
    };
    EXPECT_LE(monthsWith(budget), months) << debtFree;
    // At exactly the minimums (200.00 + 50.00 + 30.00) one cent less would be refused rather than
    // planned, so the check that no smaller budget works applies only above them.
    if (budget > 28000) {  // 280.00: the minimums
      EXPECT_GT(monthsWith(budget - 1), months) << debtFree;
    }
  }
}

TEST(Solver, TheWorkedExampleNeedsNoMoreThanItsMinimum) {
  const auto portfolio = plan::ReadPortfolio({Bill(1, "Loan", "10000.00", "12", "200.00")});
  plan::Cents budget = 0;
  ASSERT_TRUE(plan::SolveBudget(portfolio, RequestFor(Strategy::Avalanche, 0), *plan::ReadMonth("2032-10"), budget).ok());
  EXPECT_EQ(budget, 20000);
  // A single payment has to cover the whole balance and its first interest: 10,000.00 + 100.00.
  ASSERT_TRUE(plan::SolveBudget(portfolio, RequestFor(Strategy::Avalanche, 0), *plan::ReadMonth("2027-01"), budget).ok());
  EXPECT_EQ(budget, 1010000);  // everything with the first month's interest
}

TEST(Solver, AMonthBeforeTheStartIsRefused) {
  plan::Cents budget = 0;
  EXPECT_EQ(plan::SolveBudget(plan::ReadPortfolio({Bill(1, "A", "1", "1", "1")}), RequestFor(Strategy::Avalanche, 0),
                              *plan::ReadMonth("2026-12"), budget)
                .message(),
            "The month December 2026 is before the first payment month January 2027.");
}

// Random portfolios: every debt's payments equal what it owed plus its interest, no balance
// goes below 0, and each month but the last spends the budget and the extras in full.
TEST(Plan, InvariantsHoldOverRandomPortfolios) {
  // The fixed seed makes a failing round repeatable with the same build. Another standard library
  // may draw other portfolios, because the standard fixes the generator's numbers but not how the
  // distribution maps them.
  std::mt19937_64 random(20261216);
  const auto pick = [&](int64_t low, int64_t high) { return std::uniform_int_distribution<int64_t>(low, high)(random); };
  for (int round = 0; round < 300; ++round) {
    std::vector<debt::GoBill> bills;
    const int count = static_cast<int>(pick(1, 12));
    for (int i = 0; i < count; ++i) {
      // Balances run from -10.00 to 50,000.00, so credits and paid debts can turn up among the
      // owing ones. Rates go from 0 to 30% in steps of 0.01.
      bills.push_back(Bill(i + 1, "D" + std::to_string(i), plan::CentsText(pick(-1000, 5'000'000)),
                           std::to_string(pick(0, 3000) / 100.0), plan::CentsText(pick(0, 20000)),
                           plan::CentsText(pick(0, 30000))));
    }
    const plan::Portfolio portfolio = plan::ReadPortfolio(bills);
    plan::Cents minimums = 0;
    for (const auto& debt : portfolio.debts) minimums += debt.balance > 0 ? debt.minimum : 0;
    const Strategy strategy = static_cast<Strategy>(pick(0, 2));
    // Starting from the minimums of the debts that still owe keeps every drawn budget acceptable,
    // so no round is refused for a shortfall.
    plan::Request request = RequestFor(strategy, minimums + pick(0, 200000));
    if (pick(0, 1) == 1) request.extras = {{static_cast<int>(pick(1, 24)), pick(0, 500000)}};
    const plan::Plan made = PlanOf(bills, request);
    const size_t width = made.portfolio.debts.size();
    for (int month = 1; month <= made.run.scheduledMonths; ++month) {
      plan::Cents spent = 0;
      for (size_t i = 0; i < width; ++i) {
        spent += Payment(made, month, i);
        ASSERT_GE(made.run.balances[(month - 1) * width + i], 0);
      }
      const plan::Cents extra = !request.extras.empty() && request.extras[0].month == month ? request.extras[0].amount : 0;
      // For a plan that never ends, kMaxMonths + 1 stands in for the last month, so its months up
      // to the limit must all spend in full. The final month of a plan that ends may spend less,
      // as only the remainder is due.
      if (month < made.run.months.value_or(plan::kMaxMonths + 1)) ASSERT_EQ(spent, *request.budget + extra) << round;
      else ASSERT_LE(spent, *request.budget + extra);
    }
    for (size_t i = 0; i < width; ++i) {
      plan::Cents paid = 0;
      for (int month = 1; month <= made.run.scheduledMonths; ++month) paid += Payment(made, month, i);
      const plan::Cents owed = std::max<plan::Cents>(made.portfolio.debts[i].balance, 0);
      // With no scheduled months there is no last row: the index would start from month -1, so
      // what was owed at the start is what is left.
      const plan::Cents left = made.run.scheduledMonths == 0 ? owed : made.run.balances[(made.run.scheduledMonths - 1) * width + i];
      ASSERT_EQ(paid + left, owed + made.run.interestByDebt[i]) << round << " debt " << i;
      // This holds both ways: a cleared debt must have a payoff month, and a debt with money left
      // must not. Debts paid from the start pass with month 0.
      ASSERT_EQ(left == 0, made.run.payoffMonth[i].has_value()) << round;
    }
    plan::Cents owedInAll = 0;
    for (const auto& debt : made.portfolio.debts) owedInAll += std::max<plan::Cents>(debt.balance, 0);
    for (const auto& [which, run] : made.compare) {
      // Only a run that ends has paid everything back; in an endless one part of the debt is still
      // open, and the sum would not match.
      if (run.months) {
        ASSERT_EQ(run.paid, owedInAll + run.interest) << plan::StrategyName(which);
      }
    }
  }
}

}  // namespace
