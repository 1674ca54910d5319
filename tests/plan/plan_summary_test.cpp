// The balance series the plan card asks for while the budget moves: the balances schedule,
// debt by debt, in cents, each ending with the month its debt is paid off.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

#include "tests/plan/plan_fixtures.hpp"

// A namespace of its own: the Windows build compiles the plan's tests as one unit.
namespace plan_series_test {

using nlohmann::json;
using plan_test::Bill;

const plan::MonthIndex kDecember2026 = 2026 * 12 + 11;

// Paid owes nothing from the start.
plan::Portfolio Debts() {
  return plan::ReadPortfolio({Bill(3, "A", "100", "12", "10", "20"), Bill(5, "B", "50", "0", "5", "25"),
                              Bill(8, "Paid", "0", "0", "5", "5")});
}

TEST(PlanSeries, IsTheBalancesScheduleDebtByDebtEndingWhenEachIsPaidOff) {
  for (const std::string budget : {"60", "16"}) {
    const std::string request = R"({"budget":")" + budget + R"(","extras":[{"month":2,"amount":"0.5"}],"start":"2027-11")";
    const auto [balancesText, balancesStatus] =
        plan::PlanAnswer(Debts(), request + R"(,"schedule":"balances"})", kDecember2026);
    const auto [seriesText, seriesStatus] = plan::PlanAnswer(Debts(), request + R"(,"schedule":"series"})", kDecember2026);
    ASSERT_TRUE(balancesStatus.ok() && seriesStatus.ok()) << balancesStatus.message() << seriesStatus.message();
    json balances = json::parse(balancesText);
    json series = json::parse(seriesText);
    const json schedule = balances["schedule"];
    const json got = series["series"];
    ASSERT_EQ(got["months"], schedule.size()) << budget;
    ASSERT_EQ(got["balances"].size(), balances["debts"].size()) << budget;
    for (size_t debt = 0; debt < got["balances"].size(); ++debt) {
      json expected = json::array();
      for (const json& month : schedule) {
        const double dollars = std::stod(month["balances"][debt].get<std::string>());
        expected.push_back(static_cast<int64_t>(std::llround(dollars * 100)));
        if (expected.back() == 0) break;
      }
      EXPECT_EQ(got["balances"][debt], expected) << budget << " debt " << debt;
    }
    // Everything else is as the balances answer has it.
    balances.erase("schedule");
    series.erase("series");
    EXPECT_EQ(series, balances) << budget;
  }
  const auto [text, status] = plan::PlanAnswer(Debts(), R"({"budget":"60","start":"2027-11","schedule":"series"})",
                                               kDecember2026);
  ASSERT_TRUE(status.ok());
  // Avalanche: A (12%) takes all but B's 5.00 and is paid off in month 2 (46.00 + 0.46); the
  // 13.54 left goes to B, paid off in month 3.
  EXPECT_EQ(json::parse(text)["series"], json::parse(R"({"months":3,"balances":[[4600,0],[4500,3146,0],[0]]})"));
}

}  // namespace plan_series_test
