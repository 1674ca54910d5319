// The bound planner on a temporary home: plans from the stored debts, choices in plan.json.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <map>

#include "backend/plan/planner.hpp"
#include "base/home.hpp"
#include "base/log.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_home.hpp"

namespace {

using nlohmann::json;

bool OnWindows() { return base::CurrentPlatform() == base::Platform::Windows; }

// The variable that names the settings folder: APPDATA on Windows, XDG_CONFIG_HOME elsewhere.
std::string ConfigVariable() { return OnWindows() ? "APPDATA" : "XDG_CONFIG_HOME"; }

// Each test gets a new instance, so its store starts without debts and no plan.json is left from
// another test.
class PlannerTest : public testing::Test {
 protected:
  // Without the variable, the settings folder is the home's own.
  std::string DefaultPath() const {
    return home_.File(OnWindows() ? "AppData/Roaming/tallowin/plan.json" : ".config/tallowin/plan.json");
  }

  // Members are built in this order and destroyed in reverse. The home comes before the store,
  // whose debt.db lies in it, and planner_ takes a reference to *debts_, so debts_ must be built
  // first and outlive it.
  EnvironmentVariable config_{ConfigVariable(), std::nullopt};
  TempHome home_;
  std::unique_ptr<debt::Debt> debts_ = debt::NewDebt("debt");
  plan::Planner planner_{*debts_};
};

TEST_F(PlannerTest, PlansWhatIsStoredAtTheTimeOfAsking) {
  EXPECT_EQ(json::parse(planner_.Plan(R"({"start":"2027-01"})").first)["plan"]["months"], 0);
  ASSERT_TRUE(debts_->CreateDebtItem(0, 1, "10000.00", "200.00", "200.00", "12", "Loan", "Loan").ok());
  const auto [text, status] = planner_.Plan(R"({"start":"2027-01"})");
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(json::parse(text)["plan"], json::parse(R"({"months":70,"debtFree":"2032-10","interest":"3932.36","paid":"13932.36"})"));
  EXPECT_EQ(planner_.BudgetFor(R"({"start":"2027-01"})", "2032-10").first, R"({"budget":"200.00"})");
  const json plans = json::parse(planner_.Plans(R"({"start":"2027-01","schedule":"series"})", R"(["250","100"])").first);
  EXPECT_EQ(plans, json::array({json::parse(planner_.Plan(R"({"start":"2027-01","schedule":"series","budget":"250"})").first),
                                nullptr}));
  EXPECT_EQ(planner_.Plan("{").second.message(), "The request is not a JSON object.");
  EXPECT_EQ(debts_->RetrieveDebts().value().size(), 1u);
}

// A debt.db that stops being readable gives no plan and no budget, only the store's reason.
TEST_F(PlannerTest, AnUnreadableStoreRefusesThePlanWithItsReason) {
  std::ofstream(home_.File("debt.db"), std::ios::binary | std::ios::trunc) << std::string(5000, 'g');
  const std::string reason = home_.File("debt.db") + " cannot be read: file is not a database";
  EXPECT_EQ(planner_.Plan(R"({"start":"2027-01"})").second.message(), reason);
  EXPECT_EQ(planner_.BudgetFor(R"({"start":"2027-01"})", "2030-01").second.message(), reason);
  EXPECT_EQ(planner_.Plans(R"({"start":"2027-01"})", R"(["250"])").second.message(), reason);
}

TEST_F(PlannerTest, ChoicesDefaultThenComeBackAsSaved) {
  EXPECT_EQ(json::parse(planner_.ReadChoices().first),
            json::parse(R"({"strategy":"avalanche","budget":"","order":[],"extras":[],"terms":{},"budgetSteps":[]})"));
  const std::string choices = R"({"strategy":"custom","budget":"700.00","order":[2,1],"extras":[{"month":"2027-02","amount":"50"}],
      "terms":{"1":{"minimum":{"percent":"2","floor":"25","plusInterest":false},"leftOut":false}},
      "budgetSteps":[{"month":"2027-07","budget":"1200.00"}]})";
  ASSERT_TRUE(planner_.SaveChoices(choices).ok());
  // A debt's own terms are not plan choices: they move to the debt (here no debt 1 is stored).
  json expected = json::parse(choices);
  expected["terms"] = json::object();
  EXPECT_EQ(json::parse(planner_.ReadChoices().first), expected);
  ASSERT_TRUE(planner_.SaveChoices(expected.dump()).ok());
  EXPECT_EQ(json::parse(planner_.ReadChoices().first), expected);
  EXPECT_MODE_BITS(DefaultPath(), 0600);
  EXPECT_MODE_BITS(base::FolderOf(DefaultPath()), 0700);
  // A key of the wrong kind falls back to its default; unknown keys are dropped.
  ASSERT_TRUE(planner_.SaveChoices(R"({"strategy":3,"budget":"5","theme":"dark","terms":[]})").ok());
  EXPECT_EQ(json::parse(planner_.ReadChoices().first),
            json::parse(R"({"strategy":"avalanche","budget":"5","order":[],"extras":[],"terms":{},"budgetSteps":[]})"));
}

TEST_F(PlannerTest, TheConfigFolderComesFromXdgConfigHome) {
  SKIP_ON_WINDOWS("XDG_CONFIG_HOME is the POSIX desktops' settings folder");
  {
    EnvironmentVariable config("XDG_CONFIG_HOME", home_.File("elsewhere"));
    EXPECT_EQ(plan::ChoicesPath(), home_.File("elsewhere/tallowin/plan.json"));
    ASSERT_TRUE(planner_.SaveChoices(R"({"budget":"1"})").ok());
    EXPECT_TRUE(std::filesystem::exists(home_.File("elsewhere/tallowin/plan.json")));
  }
  // The XDG convention treats a relative path as invalid, so it counts as unset and the folder
  // under the home is used.
  EnvironmentVariable config("XDG_CONFIG_HOME", "relative/path");
  EXPECT_EQ(plan::ChoicesPath(), DefaultPath());
}

TEST_F(PlannerTest, OnWindowsTheChoicesLiveInAppData) {
  SKIP_UNLESS_WINDOWS("%APPDATA% is the Windows settings folder");
  EnvironmentVariable config("APPDATA", home_.File("Roaming Zo\xc3\xab"));
  EXPECT_EQ(plan::ChoicesPath(), home_.File("Roaming Zo\xc3\xab\\tallowin\\plan.json"));
  ASSERT_TRUE(planner_.SaveChoices(R"({"budget":"1"})").ok());
  EXPECT_EQ(json::parse(planner_.ReadChoices().first)["budget"], "1");
  // On Windows a filesystem path made straight from a narrow string is read in the active code
  // page, so the UTF-8 name goes through NativePath first; otherwise the check could look for a
  // differently spelled folder.
  EXPECT_TRUE(std::filesystem::exists(home_.path() / base::NativePath("Roaming Zo\xc3\xab/tallowin/plan.json")));
}

TEST_F(PlannerTest, ADamagedFileIsLoggedOnceAndLeftInPlace) {
  std::filesystem::create_directories(base::NativePath(base::FolderOf(DefaultPath())));
  std::ofstream(DefaultPath()) << "{\"strategy\":";
  // Capturing begins before the first read, so a message from any of the three reads is counted.
  test_support::LogCapture log;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(json::parse(planner_.ReadChoices().first)["strategy"], "avalanche");
  ASSERT_EQ(log.Messages(base::LogLevel::Error).size(), 1u);
  EXPECT_NE(log.Messages(base::LogLevel::Error)[0].find(DefaultPath()), std::string::npos);
  std::string kept;
  std::getline(std::ifstream(DefaultPath()), kept);
  EXPECT_EQ(kept, "{\"strategy\":");
}

// Choices saved when months were counted in payments count from the month the file was
// written in: read once, they are rewritten with calendar months, and that is logged once.
TEST_F(PlannerTest, ChoicesCountedInPaymentsAreDatedFromTheFileOnce) {
  std::filesystem::create_directories(base::NativePath(base::FolderOf(DefaultPath())));
  std::ofstream(base::NativePath(DefaultPath())) << R"({"budget":"700.00","extras":[{"month":3,"amount":"50"},{"month":"2027-06","amount":"5"}],
      "terms":{"1":{"intro":{"rate":"0","months":12,"deferred":true}},"2":{"intro":{"rate":"1","until":"2027-02"}},"4":{"leftOut":true}},
      "budgetSteps":[{"month":1,"budget":"800.00"},{"month":14,"budget":"900.00"}]})";
  // Written in the middle of November 2026, in every time zone.
  const std::chrono::sys_seconds november = std::chrono::sys_days(std::chrono::year(2026) / 11 / 15) + std::chrono::hours(12);
  std::filesystem::last_write_time(base::NativePath(DefaultPath()), std::chrono::file_clock::from_sys(november));
  const json dated = json::parse(R"({"strategy":"avalanche","budget":"700.00","order":[],
      "extras":[{"month":"2027-01","amount":"50"},{"month":"2027-06","amount":"5"}],
      "terms":{"4":{"leftOut":true}},
      "budgetSteps":[{"month":"2026-11","budget":"800.00"},{"month":"2027-12","budget":"900.00"}]})");
  test_support::LogCapture log;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(json::parse(planner_.ReadChoices().first), dated);
  // Said once each: the months dated, the intros' terms moved to the debts (none stored here:
  // the intros as dated are checked where they move, in the terms' own tests).
  ASSERT_EQ(log.Messages(base::LogLevel::Info).size(), 2u);
  EXPECT_NE(log.Messages(base::LogLevel::Info)[0].find("from 2026-11"), std::string::npos);
  std::ifstream written(base::NativePath(DefaultPath()));
  const json rewritten = json::parse(std::string(std::istreambuf_iterator<char>(written), {}));
  EXPECT_EQ(rewritten["extras"], dated["extras"]);
  EXPECT_EQ(rewritten["terms"], dated["terms"]);
  EXPECT_EQ(rewritten["budgetSteps"], dated["budgetSteps"]);
  // Written again now, the file is read as it is: nothing counted is left in it.
  std::filesystem::last_write_time(base::NativePath(DefaultPath()),
                                   std::chrono::file_clock::from_sys(november + std::chrono::sys_seconds::duration(200 * 86400)));
  EXPECT_EQ(json::parse(planner_.ReadChoices().first), dated);
}

TEST_F(PlannerTest, SavesThatCannotBeMadeAreRefused) {
  EXPECT_EQ(planner_.SaveChoices("[1]").message(), "The choices are not a JSON object.");
  EXPECT_EQ(planner_.SaveChoices("nonsense").message(), "The choices are not a JSON object.");
  std::filesystem::create_directories(DefaultPath());  // a directory in the way
  test_support::LogCapture log;
  EXPECT_FALSE(planner_.SaveChoices("{}").ok());
  EXPECT_EQ(log.Messages(base::LogLevel::Error).size(), 1u);
  // This succeeds only on an empty directory and throws otherwise, so the refused save must have
  // left nothing inside it.
  std::filesystem::remove(DefaultPath());
  std::ofstream(home_.File("settings-file")) << "";
  // The settings folder is now a regular file, so no folder for plan.json can be created below it.
  EnvironmentVariable config(ConfigVariable(), home_.File("settings-file"));  // a file as the parent
  EXPECT_FALSE(planner_.SaveChoices("{}").ok());
}

// Nested past the limit (the depth that once crashed every later read, and far more), too
// large, or holding an escaped lone surrogate.
std::string NestedChoices(size_t depth) {
  return "{\"terms\":{\"1\":" + std::string(depth, '[') + std::string(depth, ']') + "}}";
}

TEST_F(PlannerTest, ChoicesNestedTooDeepOrTooLargeAreRefusedAndWhatWasSavedStays) {
  ASSERT_TRUE(planner_.SaveChoices(R"({"budget":"12"})").ok());
  const struct {
    std::string choices;
    const char* refusal;
  } cases[] = {
      {NestedChoices(60'000), "The choices nest deeper than 64 levels."},
      {NestedChoices(1'000'000), "The choices are larger than 1 MiB."},
      {"{\"notes\":\"" + std::string(1 << 20, 'x') + "\"}", "The choices are larger than 1 MiB."},
      {"{\"budget\":1e999}", "The choices are not a JSON object."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(planner_.SaveChoices(c.choices).message(), c.refusal);
    EXPECT_EQ(json::parse(planner_.ReadChoices().first)["budget"], "12");
  }
  // Nesting within the limit is kept and read back.
  ASSERT_TRUE(planner_.SaveChoices(NestedChoices(60)).ok());
  EXPECT_EQ(json::parse(planner_.ReadChoices().first)["terms"]["1"], json::parse(std::string(60, '[') + std::string(60, ']')));
}

TEST_F(PlannerTest, AChoicesFileNestedTooDeepReadsAsTheDefaultsLoggedOnceAndLeftInPlace) {
  std::filesystem::create_directories(base::NativePath(base::FolderOf(DefaultPath())));
  for (const size_t depth : {size_t{60'000}, size_t{1'000'000}}) {
    const std::string deep = NestedChoices(depth);
    std::ofstream(DefaultPath(), std::ios::binary | std::ios::trunc) << deep;
    plan::Planner fresh(*debts_);
    test_support::LogCapture log;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(json::parse(fresh.ReadChoices().first)["terms"], json::object());
    EXPECT_EQ(log.Messages(base::LogLevel::Error).size(), 1u);
    std::ifstream file(DefaultPath(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), deep);
  }
}

TEST_F(PlannerTest, AnEscapedLoneSurrogateInTheChoicesIsKeptAsTheReplacementCharacter) {
  ASSERT_TRUE(planner_.SaveChoices(R"({"budget":"a\ud800b"})").ok());
  EXPECT_EQ(json::parse(planner_.ReadChoices().first)["budget"], "a\xef\xbf\xbd" "b");
  ASSERT_TRUE(planner_.SaveChoices("{\"budget\":\"a\xff" "b\"}").ok());
  EXPECT_EQ(json::parse(planner_.ReadChoices().first)["budget"], "a\xef\xbf\xbd" "b");
}

// Each debt's payment of a month, as the page's plan asks: `request` planned, month `month`
// (1 = its start), by debt id.
std::map<int64_t, std::string> PlannedPayments(plan::Planner& planner, const std::string& request, int month) {
  const auto [text, status] = planner.Plan(request);
  EXPECT_TRUE(status.ok()) << status.message();
  const json answer = json::parse(text);
  std::map<int64_t, std::string> payments;
  for (size_t i = 0; i < answer["debts"].size(); ++i) {
    payments[answer["debts"][i]["id"].get<int64_t>()] = answer["schedule"][month - 1]["payments"][i];
  }
  return payments;
}

std::map<int64_t, std::string> AmountsFrom(const std::map<int64_t, ledger::DueAmount>& due, const std::string& from) {
  std::map<int64_t, std::string> amounts;
  for (const auto& [id, amount] : due) {
    if (amount.from == from) amounts[id] = base::CentsText(amount.amount);
  }
  return amounts;
}

// What a missed payment of a month was: the kept plan's payment in that month for the debts it
// planned, made from the balances it was kept with; else the first month of the saved choices'
// plan started in that month; nothing for a debt both leave out.
TEST(PlannerDueAmounts, TheKeptPlansMonthElseTheChoicesFirstMonth) {
  EnvironmentVariable config{ConfigVariable(), std::nullopt};
  TempHome home;
  const base::Date today{2027, 3, 15};
  std::unique_ptr<debt::Debt> debts = debt::NewDebt("debt", nullptr, [&] { return today; });
  plan::Planner planner{*debts, "", [&] { return today; }};
  ASSERT_TRUE(debts->CreateDebtItem(0, 5, "1000.00", "25", "50", "20", "Card", "Credit Card").ok());
  ASSERT_TRUE(debts->CreateDebtItem(0, 12, "5000.00", "100", "100", "5", "Loan", "Loan").ok());
  const int64_t card = debts->RetrieveDebts().value()[0].ID;
  const int64_t loan = debts->RetrieveDebts().value()[1].ID;

  // No plan kept: the saved choices' plan (here the defaults) started in February.
  const std::map<int64_t, std::string> defaults = PlannedPayments(planner, R"({"start":"2027-02"})", 1);
  EXPECT_EQ(AmountsFrom(planner.DueAmounts(2027, 2), "plan"), defaults);
  // A debt the choices leave out is not in it.
  const json leftOut = {{std::to_string(loan), {{"leftOut", true}}}};
  ASSERT_TRUE(planner.SaveChoices(json({{"strategy", "snowball"}, {"budget", "400"}, {"terms", leftOut}}).dump()).ok());
  const std::string snowball =
      json({{"strategy", "snowball"}, {"budget", "400"}, {"start", "2027-02"}, {"terms", leftOut}}).dump();
  EXPECT_EQ(AmountsFrom(planner.DueAmounts(2027, 2), "plan"),
            (std::map<int64_t, std::string>{{card, PlannedPayments(planner, snowball, 1)[card]}}));
  EXPECT_EQ(planner.DueAmounts(2027, 2).count(loan), 0u);
  ASSERT_TRUE(planner.SaveChoices(R"({"budget":"400"})").ok());
  const std::map<int64_t, std::string> choices = PlannedPayments(planner, R"({"budget":"400","start":"2027-02"})", 1);
  EXPECT_EQ(AmountsFrom(planner.DueAmounts(2027, 2), "plan"), choices);
  EXPECT_NE(choices, defaults);

  // A plan kept from February on with a budget of its own; its months stay as kept when the
  // balances move afterwards.
  const std::string keptRequest = R"({"budget":"300","start":"2027-02"})";
  const std::map<int64_t, std::string> keptFebruary = PlannedPayments(planner, keptRequest, 1);
  const std::map<int64_t, std::string> keptMarch = PlannedPayments(planner, keptRequest, 2);
  ASSERT_TRUE(planner.Keep(keptRequest).second.ok());
  ASSERT_TRUE(debts->UpdateDebtItem(card, 5, "10.00", "25", "50", "20", "Card", "Credit Card").ok());
  EXPECT_EQ(AmountsFrom(planner.DueAmounts(2027, 2), "kept"), keptFebruary);
  EXPECT_EQ(AmountsFrom(planner.DueAmounts(2027, 3), "kept"), keptMarch);
  EXPECT_NE(keptFebruary, choices);
  // Before the kept plan starts, and for a debt stored since, the choices' plan.
  EXPECT_EQ(AmountsFrom(planner.DueAmounts(2027, 1), "kept"), (std::map<int64_t, std::string>{}));
  ASSERT_TRUE(debts->CreateDebtItem(0, 20, "700.00", "30", "30", "10", "Store card", "Credit Card").ok());
  const int64_t added = debts->RetrieveDebts().value()[2].ID;
  const std::map<int64_t, ledger::DueAmount> due = planner.DueAmounts(2027, 2);
  ASSERT_EQ(due.count(added), 1u);
  EXPECT_EQ(due.at(added).from, "plan");
  EXPECT_EQ(AmountsFrom(due, "kept"), keptFebruary);
}

}  // namespace
