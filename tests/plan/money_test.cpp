// Amounts read from stored text by the page's leading-number rule, exactly to the cent.
#include <gtest/gtest.h>

#include "base/money.hpp"
#include "backend/plan/simulation.hpp"

namespace {

using plan::ReadCents;

TEST(ReadCents, ReadsTheLeadingNumberAsTheTableDoes) {
  const struct {
    const char* text;
    std::optional<plan::Cents> cents;
  } cases[] = {
      {"1020", 102000},        {"4820.55", 482055},     {" 12.5 dollars", 1250}, {"\u00A0\t7", 700},
      {"+3", 300},             {"-2.50", -250},         {".5", 50},              {"5.", 500},
      {"1e3", 100000},         {"1.5e+2x", 15000},      {"2e", 200},             {"1E-2", 1},
      {"0.005", 1},            {"0.00499", 0},          {"1.005", 101},          {"-1.005", -101},
      {"", 0},                 {"0", 0},                {"000.100", 10},         {"12abc", 1200},
      {"abc", std::nullopt},   {"$5", std::nullopt},    {" ", std::nullopt},     {".", std::nullopt},
      {"-", std::nullopt},     {"e5", std::nullopt},    {"Infinity", std::nullopt},
      {"-Infinity", std::nullopt}, {"1e400", std::nullopt}, {"100000000000.00", 10'000'000'000'000},
      {"100000000000.01", std::nullopt}, {"1e-400", 0}, {"99999999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadCents(c.text), c.cents) << '"' << c.text << '"';
}

TEST(CentsText, TwoDecimalsAndGroupsForSentences) {
  EXPECT_EQ(plan::CentsText(0), "0.00");
  EXPECT_EQ(plan::CentsText(5), "0.05");
  EXPECT_EQ(plan::CentsText(-5), "-0.05");
  EXPECT_EQ(plan::CentsText(393236), "3932.36");
  EXPECT_EQ(plan::GroupedCentsText(393236), "3,932.36");
  EXPECT_EQ(plan::GroupedCentsText(-123456789), "-1,234,567.89");
  EXPECT_EQ(plan::GroupedCentsText(99999), "999.99");
  EXPECT_EQ(plan::GroupedCentsText(100000), "1,000.00");
}

TEST(MonthlyInterest, IsRoundedHalfUpToTheCent) {
  EXPECT_EQ(plan::MonthlyInterest(50, 12'000'000), 1);  // 0.5 cent
  EXPECT_EQ(plan::MonthlyInterest(49, 12'000'000), 0);
  EXPECT_EQ(plan::MonthlyInterest(1'000'000, 12'000'000), 10'000);
  EXPECT_EQ(plan::MonthlyInterest(482055, 22'990'000), 9235);  // 92.3538...
  EXPECT_EQ(plan::MonthlyInterest(plan::kBalanceCeiling, plan::kMaxRate), 833'333'333'333'333);
}

}  // namespace
