// Keeping a plan and tracking it against the ledger, on a temporary home's debt.db, with
// figures worked by hand: every rate is 0, so each month's balances are sums and differences.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <SQLiteCpp/Database.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "backend/ledger/payments.hpp"
#include "backend/plan/kept.hpp"
#include "backend/plan/planner.hpp"
#include "base/home.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_home.hpp"

namespace {

using nlohmann::json;

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class KeptPlanTest : public testing::Test {
 protected:
  int64_t AddDebt(const std::string& name, const std::string& total, const std::string& minimum) {
    EXPECT_TRUE(debts_->CreateDebtItem(0, 1, total, minimum, minimum, "0", name, "Loan").ok());
    return debts_->RetrieveDebts().value().back().ID;
  }

  // Entries dated from the plan's start on: the balance dates of creation (today's by the
  // machine's clock) are taken away, as in a file from before them.
  void ForgetBalanceDates() {
    SQLite::Database database(path_, SQLite::OPEN_READWRITE);
    if (database.tableExists("balance_dates")) database.exec("DELETE FROM balance_dates");
  }

  void Post(const std::string& entry) {
    const auto [text, status] = payments_.Post(entry);
    ASSERT_TRUE(status.ok()) << status.message() << " for " << entry;
  }

  json Track() {
    const auto [text, status] = planner_.Track();
    EXPECT_TRUE(status.ok()) << status.message();
    return json::parse(text);
  }

  TempHome home_;
  const std::string path_ = base::HomePath("debt.db");
  base::Date today_{2027, 1, 2};
  std::unique_ptr<debt::Debt> debts_ = debt::NewDebt("debt");
  plan::Planner planner_{*debts_, path_, [this] { return today_; }};
  ledger::Payments payments_{*debts_, path_, [this] { return today_; }};
};

// Three debts at 0% with a budget of $230.00 by avalanche (ties keep the table order): Visa
// pays $100 + the $50 left over a month, Car $50, Store $30:
//   month      Visa    Car   Store   planned (Store deleted later: without it)
//   2027-01    850    450    270     1300
//   2027-02    700    400    240     1100
//   2027-03    550    350    210      900
//   2027-04    400    300    180      700
// The ledger: Visa pays $150 on 20 January and $400 on 5 March, nothing in February; Car is
// charged $20 on 10 February; Store is deleted after keeping; Loan is added after keeping.
// Owed at each month's end (Visa + Car): January 850 + 500 (no entry of Car yet: its
// balance when kept), February 850 + 520, March 450 + 520, April (today) 450 + 520.
TEST_F(KeptPlanTest, TracksTheKeptPlanMonthByMonthAgainstTheLedger) {
  const int64_t visa = AddDebt("Visa", "1000.00", "100.00");
  const int64_t car = AddDebt("Car", "500.00", "50.00");
  const int64_t store = AddDebt("Store", "300.00", "30.00");
  ForgetBalanceDates();
  const auto [kept, status] = planner_.Keep(R"({"strategy":"avalanche","budget":"230.00","start":"2027-01"})");
  ASSERT_TRUE(status.ok()) << status.message();
  // Keep answers the plan's own months and debt-free month.
  const json keptAnswer = json::parse(kept);
  EXPECT_EQ(keptAnswer["kept"], "2027-01-02");
  EXPECT_EQ(keptAnswer["start"], "2027-01");
  const json planned = json::parse(planner_.Plan(R"({"strategy":"avalanche","budget":"230.00","start":"2027-01"})").first);
  EXPECT_EQ(keptAnswer["months"], planned["plan"]["months"]);
  EXPECT_EQ(keptAnswer["debtFree"], planned["plan"]["debtFree"]);

  today_ = {2027, 1, 25};
  Post(R"({"kind":"payment","debtId":)" + std::to_string(visa) + R"(,"on":"2027-01-20","amount":"150.00"})");
  today_ = {2027, 2, 15};
  Post(R"({"kind":"charge","debtId":)" + std::to_string(car) + R"(,"on":"2027-02-10","amount":"20.00"})");
  today_ = {2027, 3, 5};
  Post(R"({"kind":"payment","debtId":)" + std::to_string(visa) + R"(,"on":"2027-03-05","amount":"400.00"})");
  ASSERT_TRUE(debts_->DeleteDebtItem(store).ok());
  const int64_t loan = AddDebt("Loan", "200.00", "20.00");
  today_ = {2027, 4, 10};

  const json track = Track();
  EXPECT_EQ(track["kept"], "2027-01-02");
  EXPECT_EQ(track["start"], "2027-01");
  EXPECT_EQ(track["strategy"], "avalanche");
  EXPECT_EQ(track["budget"], "230.00");
  EXPECT_EQ(track["months"], json::parse(R"([
      {"month":"2027-01","planned":"1300.00","owed":"1350.00"},
      {"month":"2027-02","planned":"1100.00","owed":"1370.00"},
      {"month":"2027-03","planned":"900.00","owed":"970.00"},
      {"month":"2027-04","planned":"700.00","owed":"970.00"}])"));
  EXPECT_EQ(track["debts"], json::parse(R"([
      {"id":)" + std::to_string(visa) + R"(,"name":"Visa","startBalance":"1000.00","balance":"450.00",
       "paidOff":"55.0","planned":"400.00"},
      {"id":)" + std::to_string(car) + R"(,"name":"Car","startBalance":"500.00","balance":"520.00",
       "paidOff":"0.0","planned":"300.00"}])"));
  EXPECT_EQ(track["added"], json::parse(R"([{"id":)" + std::to_string(loan) + R"(,"name":"Loan"}])"));
  // Neither has a payment recorded in April, and the plan pays both.
  EXPECT_EQ(track["toRecord"], 2);
  EXPECT_EQ(track["earlier"], json::array());
  // March is the last month run through: what the Progress sentence compares.
  EXPECT_EQ(track["completed"], json::parse(R"({"month":"2027-03","planned":"900.00","owed":"970.00"})"));
  // April: the plan pays Visa and Car its budget of $230.00; nothing is recorded yet.
  EXPECT_EQ(track["thisMonth"], json::parse(R"({"payments":2,"recorded":0,"planned":"230.00","paid":"0.00"})"));

  // A payment in April is recorded: Visa's is no longer to record, and today's owed follows.
  Post(R"({"kind":"payment","debtId":)" + std::to_string(visa) + R"(,"on":"2027-04-08","amount":"50.00"})");
  const json after = Track();
  EXPECT_EQ(after["toRecord"], 1);
  EXPECT_EQ(after["thisMonth"], json::parse(R"({"payments":2,"recorded":1,"planned":"230.00","paid":"50.00"})"));
  EXPECT_EQ(after["completed"], track["completed"]);
  EXPECT_EQ(after["months"].back(), json::parse(R"({"month":"2027-04","planned":"700.00","owed":"920.00"})"));
  EXPECT_EQ(after["months"][2]["owed"], "970.00");  // an April entry leaves March as it was
  EXPECT_EQ(after["debts"][0]["paidOff"], "60.0");
}

// On the day a plan is kept no month of it has run through: nothing to compare yet, and this
// month's payments all to record. In its last month the plan pays what is left, not its budget
// (budget changes counted): Visa 1,000 and Car 500 at 0% with $600.00, then $1,000.00 from
// payment 2: 1,500 - 600 = 900 left, all paid in February.
TEST_F(KeptPlanTest, OnTheFirstDayNothingIsCompletedAndTheLastMonthPaysWhatIsLeft) {
  AddDebt("Visa", "1000.00", "100.00");
  AddDebt("Car", "500.00", "50.00");
  ForgetBalanceDates();
  ASSERT_TRUE(planner_.Keep(R"({"budget":"600.00","start":"2027-01","budgetSteps":[{"month":"2027-02","budget":"1000.00"}]})")
                  .second.ok());
  const json first = Track();
  EXPECT_EQ(first["months"].size(), 1u);
  EXPECT_EQ(first["completed"], nullptr);
  EXPECT_EQ(first["thisMonth"], json::parse(R"({"payments":2,"recorded":0,"planned":"600.00","paid":"0.00"})"));
  today_ = {2027, 2, 3};
  const json second = Track();
  EXPECT_EQ(second["completed"], json::parse(R"({"month":"2027-01","planned":"900.00","owed":"1500.00"})"));
  EXPECT_EQ(second["thisMonth"], json::parse(R"({"payments":2,"recorded":0,"planned":"900.00","paid":"0.00"})"));
  today_ = {2027, 3, 3};
  EXPECT_EQ(Track()["thisMonth"], json::parse(R"({"payments":0,"recorded":0,"planned":"0.00","paid":"0.00"})"));
}

// Before the plan's first month the plan expects the balances as kept; a plan starting next
// month has no months yet.
TEST_F(KeptPlanTest, APlanStartingLaterHasNoMonthsYet) {
  AddDebt("Visa", "1000.00", "100.00");
  ASSERT_TRUE(planner_.Keep(R"({"budget":"150.00","start":"2027-02"})").second.ok());
  const json track = Track();
  EXPECT_EQ(track["months"], json::array());
  EXPECT_EQ(track["debts"][0]["planned"], "1000.00");
  EXPECT_EQ(track["toRecord"], 0);
  EXPECT_EQ(track["completed"], nullptr);
  EXPECT_EQ(track["thisMonth"], nullptr);
}

TEST_F(KeptPlanTest, KeepingAgainPutsTheNewPlanInForceAndListsTheFirst) {
  AddDebt("Visa", "1000.00", "100.00");
  AddDebt("Car", "500.00", "50.00");
  ASSERT_TRUE(planner_.Keep(R"({"strategy":"avalanche","budget":"230.00","start":"2027-01"})").second.ok());
  today_ = {2027, 1, 9};
  const auto [second, status] = planner_.Keep(R"({"strategy":"snowball","budget":"300.00","start":"2027-01"})");
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(json::parse(second)["kept"], "2027-01-09");
  const json track = Track();
  EXPECT_EQ(track["kept"], "2027-01-09");
  EXPECT_EQ(track["strategy"], "snowball");
  EXPECT_EQ(track["budget"], "300.00");
  // Snowball pays Car (the smaller) first: 450 + 50 left over = Car 400 -> 0 in month 2.
  EXPECT_EQ(track["months"], json::parse(R"([{"month":"2027-01","planned":"1200.00","owed":"1500.00"}])"));
  EXPECT_EQ(track["earlier"], json::parse(R"([{"kept":"2027-01-02","start":"2027-01","strategy":"avalanche","months":7}])"));
  const auto plans = plan::KeptPlans(path_);
  ASSERT_TRUE(plans.ok());
  ASSERT_EQ(plans.value().size(), 2u);
  EXPECT_TRUE(plans.value()[0].inForce);
  EXPECT_EQ(plans.value()[0].strategy, "snowball");
  EXPECT_FALSE(plans.value()[1].inForce);
  EXPECT_EQ(plans.value()[1].kept, "2027-01-02");
}

// A debt.db from before kept plans: Track answers null and writes nothing; refusals of Keep
// write nothing either; the first Keep makes the tables.
TEST_F(KeptPlanTest, AnOlderFileGetsNoTablesUntilAPlanIsKept) {
  AddDebt("Visa", "1000.00", "100.00");
  const std::string before = FileBytes(path_);
  ASSERT_FALSE(before.empty());
  const auto [none, noneStatus] = planner_.Track();
  EXPECT_TRUE(noneStatus.ok()) << noneStatus.message();
  EXPECT_EQ(none, "null");
  const struct {
    const char* request;
    const char* refusal;
  } refused[] = {
      {"{", "The request is not a JSON object."},
      {R"({"budget":"50.00","start":"2027-01"})",
       "The budget of 50.00 is 50.00 short of the minimum payments, which add up to 100.00."},
  };
  for (const auto& [request, refusal] : refused) {
    SCOPED_TRACE(request);
    const auto [text, status] = planner_.Keep(request);
    EXPECT_EQ(status.message(), planner_.Plan(request).second.message());
    EXPECT_EQ(status.message(), refusal);
    EXPECT_TRUE(text.empty());
  }
  EXPECT_EQ(FileBytes(path_), before);
  {
    SQLite::Database database(path_, SQLite::OPEN_READONLY);
    EXPECT_FALSE(database.tableExists("kept_plans"));
  }
  ASSERT_TRUE(planner_.Keep(R"({"budget":"100.00","start":"2027-01"})").second.ok());
  SQLite::Database database(path_, SQLite::OPEN_READONLY);
  EXPECT_TRUE(database.tableExists("kept_plans"));
  EXPECT_EQ(database.execAndGet("SELECT count(*) FROM kept_plan_debts").getInt(), 1);
}

// A plan that never pays off may be kept: its schedule stops at 1,200 months, and a month past
// it expects the last balance still.
TEST_F(KeptPlanTest, APlanThatNeverPaysOffIsKeptWithItsWholeSchedule) {
  ASSERT_TRUE(debts_->CreateDebtItem(0, 1, "1000.00", "10.00", "10.00", "12", "Card", "Card").ok());
  const auto [text, status] = planner_.Keep(R"({"budget":"10.00","start":"2027-01"})");
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(json::parse(text), json::parse(R"({"kept":"2027-01-02","start":"2027-01","months":null,"debtFree":null})"));
  const auto inForce = plan::PlanInForce(path_);
  ASSERT_TRUE(inForce.ok() && inForce.value());
  const plan::KeptPlan& kept = *inForce.value();
  EXPECT_EQ(kept.scheduledMonths, 1200);
  ASSERT_EQ(kept.debts.size(), 1u);
  // 1% a month on 1,000.00 is 10.00: the balance never moves.
  EXPECT_EQ(kept.debts[0].balances.size(), 1200u);
  EXPECT_EQ(plan::PlannedBalance(kept.debts[0], kept.scheduledMonths, 1199), 100000);
  EXPECT_EQ(plan::PlannedBalance(kept.debts[0], kept.scheduledMonths, 1500), 100000);
}

// The balances are stored in a compact code: every value comes back exact, the largest and
// the negative ones too, in the debts' order.
TEST_F(KeptPlanTest, KeptBalancesComeBackExactly) {
  AddDebt("Visa", "1000.00", "100.00");
  plan::KeptPlan kept;
  kept.kept = {2027, 1, 2};
  kept.request = "{}";
  kept.start = 2027 * 12;
  kept.scheduledMonths = 7;
  kept.strategy = "snowball";
  kept.budget = 12345;
  const plan::Cents largest = std::numeric_limits<plan::Cents>::max();
  const plan::Cents smallest = std::numeric_limits<plan::Cents>::min();
  kept.debts = {{7, "A", 100000, {largest, 0, -5, 123456789012345, smallest, 1, 99999}},
                {3, "B", -500, {largest, smallest, 0}},
                {5, "C", 0, {}}};
  kept.otherDebts = {9};
  ASSERT_TRUE(plan::KeepPlan(path_, kept).ok());
  const auto inForce = plan::PlanInForce(path_);
  ASSERT_TRUE(inForce.ok() && inForce.value());
  const plan::KeptPlan& back = *inForce.value();
  ASSERT_EQ(back.debts.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back.debts[i].id, kept.debts[i].id);
    EXPECT_EQ(back.debts[i].startBalance, kept.debts[i].startBalance);
    EXPECT_EQ(back.debts[i].balances, kept.debts[i].balances);
  }
  EXPECT_EQ(back.otherDebts, std::vector<int64_t>{9});
  EXPECT_EQ(back.strategy, "snowball");
  EXPECT_EQ(back.budget, 12345);
  EXPECT_EQ(back.scheduledMonths, 7);
}

// The planned balance of a month: the kept balance before the plan starts, the schedule's in
// it, nothing once paid off (trailing zeros are not kept).
// A request over 1 MiB, or nested past the limit, is refused and nothing is kept.
TEST_F(KeptPlanTest, ARequestTooLargeOrTooDeepIsNotKept) {
  AddDebt("Visa", "1000.00", "100.00");
  const struct {
    std::string request;
    const char* refusal;
  } cases[] = {
      {R"({"budget":"150.00","x":")" + std::string(10 << 20, ' ') + "\"}", "The request is larger than 1 MiB."},
      {R"({"budget":"150.00","x":")" + std::string((1 << 20) - 25, ' ') + "\"}", "The request is larger than 1 MiB."},
      {R"({"budget":"150.00","x":)" + std::string(60'000, '[') + std::string(60'000, ']') + "}",
       "The request nests deeper than 64 levels."},
      {R"({"budget":1e999})", "The request is not a JSON object."},
  };
  for (const auto& c : cases) {
    const auto [answer, status] = planner_.Keep(c.request);
    EXPECT_EQ(status.message(), c.refusal);
    EXPECT_EQ(answer, "");
  }
  EXPECT_EQ(planner_.Track().first, "null");
  EXPECT_TRUE(planner_.Keep(R"({"budget":"150.00","x":")" + std::string((1 << 20) - 26, ' ') + "\"}").second.ok());
}

// A name that is not UTF-8 in the file is answered as U+FFFD, as RetrieveDebts answers it.
TEST_F(KeptPlanTest, TrackRepairsANameThatIsNotUtf8) {
  const int64_t id = AddDebt("Visa", "1000.00", "100.00");
  ASSERT_TRUE(planner_.Keep(R"({"budget":"150.00","start":"2027-01"})").second.ok());
  {
    SQLite::Database database(path_, SQLite::OPEN_READWRITE);
    SQLite::Statement rename(database, "UPDATE go_bills SET name = CAST(X'61FF62' AS TEXT) WHERE id = ?");
    rename.bind(1, id);
    rename.exec();
  }
  std::unique_ptr<debt::Debt> reopened = debt::NewDebt("debt");
  plan::Planner planner{*reopened, path_, [this] { return today_; }};
  const auto [text, status] = planner.Track();
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(json::parse(text)["debts"][0]["name"], "a\xef\xbf\xbd" "b");
}

TEST(PlannedBalance, ReadsTheScheduleAndWhatLiesAroundIt) {
  const plan::KeptDebt paid{1, "A", 300, {200, 100}};
  const plan::KeptDebt negative{2, "B", -5, {}};
  const struct {
    const plan::KeptDebt* debt;
    int scheduled;
    int index;
    plan::Cents expected;
  } cases[] = {
      {&paid, 5, -1, 300}, {&paid, 5, 0, 200}, {&paid, 5, 1, 100}, {&paid, 5, 2, 0},
      {&paid, 5, 40, 0},   {&paid, 2, 40, 100}, {&negative, 3, -1, 0}, {&negative, 3, 1, 0},
  };
  for (const auto& [debt, scheduled, index, expected] : cases) {
    EXPECT_EQ(plan::PlannedBalance(*debt, scheduled, index), expected) << debt->name << " " << scheduled << " " << index;
  }
}

}  // namespace
