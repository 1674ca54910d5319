// A debt's terms kept in debt.db: saved and read through the bound object, refused as a plan
// refuses them, used by a plan that names none, moved there once from an older choices file.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "backend/debt/terms_store.hpp"
#include "backend/plan/debt_terms.hpp"
#include "backend/plan/planner.hpp"
#include "base/home.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_home.hpp"

namespace {

using nlohmann::json;

std::string SettingsFolderVariable() { return base::CurrentPlatform() == base::Platform::Windows ? "APPDATA" : "XDG_CONFIG_HOME"; }

class DebtTermsTest : public testing::Test {
 protected:
  int64_t AddDebt(const std::string& name, const std::string& total, const std::string& rate, const std::string& minimum) {
    EXPECT_TRUE(debts_->CreateDebtItem(0, 1, total, minimum, minimum, rate, name, "Credit Card").ok());
    return debts_->RetrieveDebts().value().back().ID;
  }
  json Read() { return json::parse(terms_.Read().first); }
  json Plan(const std::string& request) {
    const auto [text, status] = planner_.Plan(request);
    EXPECT_TRUE(status.ok()) << status.message();
    return status.ok() ? json::parse(text) : json();
  }

  EnvironmentVariable config_{SettingsFolderVariable(), std::nullopt};
  TempHome home_;
  const std::string path_ = base::HomePath("debt.db");
  base::Date today_{2027, 1, 20};
  std::unique_ptr<debt::Debt> debts_ = debt::NewDebt("debt");
  terms::Terms terms_{*debts_, path_, [this] { return today_; }};
  plan::Planner planner_{*debts_, path_, [this] { return today_; }};
};

TEST_F(DebtTermsTest, SavedReadRemovedAndRefusedAsAPlanRefuses) {
  const int64_t card = AddDebt("Card", "3000", "22.99", "60");
  const int64_t store = AddDebt("Store", "800", "26", "25");
  EXPECT_EQ(Read(), json::object());
  // An intro given in months counts them from this month: 12 from January 2027 end in December.
  const auto [saved, status] = terms_.Save(card, R"({"minimum":{"percent":"2","floor":"25"},"intro":{"rate":"0","months":12},
      "leftOut":true})");
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(json::parse(saved), json::parse(R"({"minimum":{"percent":"2","floor":"25"},"intro":{"rate":"0","until":"2027-12"}})"));
  ASSERT_TRUE(terms_.Save(store, R"({"intro":{"rate":"0","until":"2027-06","deferred":true}})").second.ok());
  EXPECT_EQ(Read(), json::parse(R"({")" + std::to_string(card) + R"(":{"minimum":{"percent":"2","floor":"25"},
      "intro":{"rate":"0","until":"2027-12"}},")" + std::to_string(store) +
                                R"(":{"intro":{"rate":"0","until":"2027-06","deferred":true}}})"));
  const struct {
    int64_t id;
    std::string terms;
    std::string refusal;
  } refused[] = {
      {card, R"({"minimum":{"percent":"0"}})", "The terms of debt 1: the minimum's percent must be more than 0 and at most 100."},
      {card, R"({"intro":{"rate":"0","until":"2027"}})", "The terms of debt 1: the intro's \"until\" must be a month written YYYY-MM."},
      {card, "[1]", "The terms are not a JSON object."},
      {99, "{}", "There is no debt with id 99."},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(terms_.Save(c.id, c.terms).second.message(), c.refusal) << c.terms;
  }
  EXPECT_EQ(Read().size(), 2u);
  ASSERT_TRUE(terms_.Save(card, "{}").second.ok());
  EXPECT_EQ(Read(), json::parse(R"({")" + std::to_string(store) + R"(":{"intro":{"rate":"0","until":"2027-06","deferred":true}}})"));
}

// A request without "terms" plans under the stored terms; "terms":{} under none; given terms
// under exactly those.
TEST_F(DebtTermsTest, APlanWithoutTermsUsesTheStoredOnes) {
  const int64_t card = AddDebt("Card", "3000", "22.99", "60");
  const std::string start = R"({"budget":"200","start":"2027-01")";
  const json without = Plan(start + "}");
  const std::string intro = R"({"intro":{"rate":"0","until":"2027-12"}})";
  ASSERT_TRUE(terms_.Save(card, intro).second.ok());
  const json stored = Plan(start + "}");
  EXPECT_NE(stored["plan"], without["plan"]);
  EXPECT_EQ(stored["schedule"][0]["interest"][0], "0.00");
  EXPECT_EQ(stored, Plan(start + R"(,"terms":{")" + std::to_string(card) + R"(":)" + intro + "}}"));
  EXPECT_EQ(Plan(start + R"(,"terms":{}})"), without);
  // Keep too: the plan kept is the one under the stored terms.
  const auto [kept, status] = planner_.Keep(start + "}");
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(json::parse(kept)["months"], stored["plan"]["months"]);
}

// Terms of the older choices file move into debt.db, for the debts that exist, once: the
// choices then keep only the debts left out; intro months count from the file's month.
TEST_F(DebtTermsTest, TermsInTheChoicesMoveIntoTheDebtsOnce) {
  const int64_t card = AddDebt("Card", "3000", "22.99", "60");
  const int64_t store = AddDebt("Store", "800", "26", "25");
  const std::string choices = plan::ChoicesPath();
  std::filesystem::create_directories(base::NativePath(base::FolderOf(choices)));
  std::ofstream(base::NativePath(choices)) << R"({"budget":"300","terms":{")" << card
                                           << R"(":{"minimum":{"percent":"2","floor":"25"},"intro":{"rate":"0","months":3}},")" << store
                                           << R"(":{"leftOut":true},"77":{"intro":{"rate":"1","months":5}}}})";
  const std::chrono::sys_seconds november = std::chrono::sys_days(std::chrono::year(2026) / 11 / 15) + std::chrono::hours(12);
  std::filesystem::last_write_time(base::NativePath(choices), std::chrono::file_clock::from_sys(november));
  test_support::LogCapture log;
  const json read = json::parse(planner_.ReadChoices().first);
  EXPECT_EQ(read["terms"], json::parse(R"({")" + std::to_string(store) + R"(":{"leftOut":true}})"));
  EXPECT_EQ(Read(), json::parse(R"({")" + std::to_string(card) +
                                R"(":{"minimum":{"percent":"2","floor":"25"},"intro":{"rate":"0","until":"2027-01"}}})"));
  std::ifstream written(base::NativePath(choices));
  EXPECT_EQ(json::parse(std::string(std::istreambuf_iterator<char>(written), {}))["terms"], read["terms"]);
  EXPECT_EQ(planner_.ReadChoices().first, read.dump());
  EXPECT_EQ(log.Messages(base::LogLevel::Info).size(), 2u);  // the months dated, the terms moved
}

}  // namespace
