// Amounts read from stored text by the page's leading-number rule, exactly to the cent.
#include <gtest/gtest.h>

#include "base/money.hpp"
#include "backend/plan/simulation.hpp"

namespace {

using plan::ReadCents;

// Halves round away from zero: 0.005 gives 1 cent and -1.005 gives -101. 1.005 must give 101,
// which arithmetic in binary floating point could miss, since its double lies just under 1.005.
TEST(ReadCents, ReadsTheLeadingNumberAsTheTableDoes) {
  const struct {
    const char* text;
    // No value means no leading number or an amount out of range: 100000000000.00 is still read,
    // one cent more is not. An exponent too small to matter, as in 1e-400, gives 0 instead.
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

// Cents below 100 are padded (5 gives 0.05) and the sign goes before the whole amount. 99999 and
// 100000 lie on either side of the first group separator.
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

// Rates are yearly, in millionths of a percent: 12'000'000 is 12%, so 1% a month, and 50 cents
// earn exactly half a cent, which rounds up.
TEST(MonthlyInterest, IsRoundedHalfUpToTheCent) {
  EXPECT_EQ(plan::MonthlyInterest(50, 12'000'000), 1);  // 0.5 cent
  EXPECT_EQ(plan::MonthlyInterest(49, 12'000'000), 0);
  EXPECT_EQ(plan::MonthlyInterest(1'000'000, 12'000'000), 10'000);
  EXPECT_EQ(plan::MonthlyInterest(482055, 22'990'000), 9235);  // 92.3538...
  // Balance times rate is about 10^24 here, far past 64 bits, so the calculation needs a wider
  // intermediate or a split.
  EXPECT_EQ(plan::MonthlyInterest(plan::kBalanceCeiling, plan::kMaxRate), 833'333'333'333'333);
}

// The formats as the page reads them from the browser's number format for a few settings.
TEST(MoneyText, WritesTheCentsInTheFormatGiven) {
  const plan::MoneyFormat us;
  // In order: prefix and suffix of amounts from zero up, prefix and suffix of negative ones, group
  // separator, decimal separator, size of the last group, size of the groups before it, and the
  // fewest digits before the first separator.
  plan::MoneyFormat german{"", "\u00a0\u20ac", "-", "\u00a0\u20ac", ".", ",", 3, 3, 1};
  plan::MoneyFormat french{"", "\u00a0\u20ac", "-", "\u00a0\u20ac", "\u202f", ",", 3, 3, 1};
  // Sizes 3 then 2 give 12,34,567.
  plan::MoneyFormat indian{"\u20b9", "", "-\u20b9", "", ",", ".", 3, 2, 1};
  plan::MoneyFormat swiss{"CHF\u00a0", "", "CHF-", "", "\u2019", ".", 3, 3, 1};
  // The final 2 wants two digits ahead of the first separator: 1234,50 stays whole, 12.345,50 is
  // grouped.
  plan::MoneyFormat spanish{"", "\u00a0\u20ac", "-", "\u00a0\u20ac", ".", ",", 3, 3, 2};
  const struct {
    plan::Cents cents;
    const plan::MoneyFormat& format;
    std::string text;
  } cases[] = {
      {-123450, us, "-$1,234.50"},
      {0, us, "$0.00"},
      {13, us, "$0.13"},
      {100000000, us, "$1,000,000.00"},
      {123450, german, "1.234,50\u00a0\u20ac"},
      {-123450, german, "-1.234,50\u00a0\u20ac"},
      {99999, german, "999,99\u00a0\u20ac"},
      {100000000, french, "1\u202f000\u202f000,00\u00a0\u20ac"},
      {123456789, indian, "\u20b912,34,567.89"},
      {-100000000, indian, "-\u20b910,00,000.00"},
      {100000, indian, "\u20b91,000.00"},
      {-123450, swiss, "CHF-1\u2019234.50"},
      {123450, spanish, "1234,50\u00a0\u20ac"},
      {1234550, spanish, "12.345,50\u00a0\u20ac"},
      {-5, spanish, "-0,05\u00a0\u20ac"},
  };
  for (const auto& example : cases) {
    EXPECT_EQ(plan::MoneyText(example.cents, example.format), example.text) << example.cents;
  }
  // The default is the money text the page writes in en-US.
  EXPECT_EQ(plan::MoneyText(393236), "$" + plan::GroupedCentsText(393236));
}

}  // namespace
