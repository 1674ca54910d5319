#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// Money in whole cents.
using Cents = int64_t;

// The largest amount an input may carry (100,000,000,000.00); keeps every sum of a plan
// far from the limits of 64 bits.
inline constexpr Cents kMaxAmount = 10'000'000'000'000;

// A number read by the page's leading-number rule: white space skipped, then the longest
// prefix that is a decimal (sign, digits, point, exponent) or "Infinity"; the rest ignored.
// The exactly empty text reads as 0, as the page reads an emptied field.
struct LeadingNumber {
  enum class Kind { NotANumber, Finite, Infinite } kind = Kind::NotANumber;
  bool negative = false;
  std::string digits;  // without leading zeros; empty for zero
  int64_t exponent = 0;  // value = digits x 10^exponent
};
LeadingNumber ReadLeadingNumber(std::string_view text);

// The number in units of 10^-places, rounded half away from zero; nullopt when it is not a
// finite number or its size exceeds `limit` units.
std::optional<int64_t> ScaledValue(const LeadingNumber& number, int places, int64_t limit);

// An amount of money to the cent, at most kMaxAmount in size.
inline std::optional<Cents> ReadCents(std::string_view text) {
  return ScaledValue(ReadLeadingNumber(text), 2, kMaxAmount);
}

// "1234.56", "-0.05": the cents as a decimal text with two decimals.
std::string CentsText(Cents cents);
// "1,234.56": the same with thousands grouped, for sentences.
std::string GroupedCentsText(Cents cents);

// How the user's number format writes an amount of money, as the page learns it from the
// browser's number format: the texts before and after the digits (one pair for amounts below
// 0), the group and decimal separators, the size of the group nearest the point and of those
// before it (3 and 2 in India), and how many digits must stand before the first separator
// for any to be written (2 in Spain and Poland: 1234,50 but 12.345,50). The default is US
// dollars as en-US writes them.
struct MoneyFormat {
  std::string prefix = "$";
  std::string suffix;
  std::string negativePrefix = "-$";
  std::string negativeSuffix;
  std::string group = ",";
  std::string decimal = ".";
  int primaryGroup = 3;
  int secondaryGroup = 3;
  int minimumGrouping = 1;
};

// "-$1,234.50", "1.234,50 €", "₹12,34,567.00": the cents in the format.
std::string MoneyText(Cents cents, const MoneyFormat& format = {});

}  // namespace base
