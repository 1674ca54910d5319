/*
 * Reads the number at the start of a text and prints amounts held as whole cents.
 * ReadLeadingNumber reduces the text to a sign, decimal digits without outer zeros and a power of
 * ten, and ScaledValue turns these into a rounded integer, so no floating point takes part. In the
 * other direction CentsText writes the plain form, and the grouped texts are cut from it, relying
 * on its point being third from the end.
 */
#include "base/money.hpp"

#include <algorithm>
#include <cstdlib>

namespace base {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the white space (as JavaScript counts it) at the start of `text`.
size_t LeadingSpaceLength(std::string_view text) {
  static constexpr std::string_view kWideSpaces[] = {
      "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
      "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
      "\uFEFF"};
  size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
      ++at;
      continue;
    }
    const auto wide = std::find_if(std::begin(kWideSpaces), std::end(kWideSpaces),
                                   [&](std::string_view space) { return text.substr(at).starts_with(space); });
    if (wide == std::end(kWideSpaces)) break;
    at += wide->size();
  }
  return at;
}

size_t DigitRun(std::string_view text, size_t at) {
  size_t end = at;
  while (end < text.size() && IsDigit(text[end])) ++end;
  return end - at;
}

// The exponent part at `at` ("e", sign, digits), clamped to a size no amount can reach;
// nothing when no digits follow.
std::optional<int64_t> ExponentAt(std::string_view text, size_t at) {
  if (at >= text.size() || (text[at] != 'e' && text[at] != 'E')) return std::nullopt;
  size_t digitsAt = at + 1;
  const bool negative = digitsAt < text.size() && text[digitsAt] == '-';
  if (digitsAt < text.size() && (text[digitsAt] == '+' || text[digitsAt] == '-')) ++digitsAt;
  const size_t count = DigitRun(text, digitsAt);
  if (count == 0) return std::nullopt;
  int64_t value = 0;
  // Clamping at each step keeps a long run of digits from overflowing.
  for (const char c : text.substr(digitsAt, count)) value = std::min<int64_t>(value * 10 + (c - '0'), 1'000'000);
  return negative ? -value : value;
}

}  // namespace

LeadingNumber ReadLeadingNumber(std::string_view text) {
  LeadingNumber number;
  if (text.empty()) {
    // Empty text counts as zero, while text without a number, such as spaces alone, keeps the kind
    // that LeadingNumber starts with.
    number.kind = LeadingNumber::Kind::Finite;
    return number;
  }
  size_t at = LeadingSpaceLength(text);
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) number.negative = text[at++] == '-';
  if (text.substr(at).starts_with("Infinity")) {
    number.kind = LeadingNumber::Kind::Infinite;
    return number;
  }
  const size_t whole = DigitRun(text, at);
  std::string digits(text.substr(at, whole));
  at += whole;
  size_t fraction = 0;
  if (at < text.size() && text[at] == '.') {
    fraction = DigitRun(text, at + 1);
    digits += text.substr(at + 1, fraction);
    at += 1 + fraction;
  }
  if (digits.empty()) return number;
  number.kind = LeadingNumber::Kind::Finite;
  // Each fraction digit lowers the exponent and each dropped trailing zero raises it: "12.50"
  // starts as 1250 with -2 and ends as 125 with -1.
  number.exponent = ExponentAt(text, at).value_or(0) - static_cast<int64_t>(fraction);
  const size_t firstNonZero = digits.find_first_not_of('0');
  // All zeros: digits is left unfilled, which ScaledValue reads as zero.
  if (firstNonZero == std::string::npos) return number;
  const size_t lastNonZero = digits.find_last_not_of('0');
  number.exponent += static_cast<int64_t>(digits.size() - 1 - lastNonZero);
  number.digits = digits.substr(firstNonZero, lastNonZero - firstNonZero + 1);
  return number;
}

// Rounds halves away from zero, since the sign is applied last: 1.005 at two places is 1005 with
// shift -1, so 100 is kept and the next digit, 5, makes it 101.
std::optional<int64_t> ScaledValue(const LeadingNumber& number, int places, int64_t limit) {
  if (number.kind != LeadingNumber::Kind::Finite) return std::nullopt;
  if (number.digits.empty()) return 0;
  const int64_t shift = number.exponent + places;  // value in units = digits x 10^shift
  const int64_t kept = static_cast<int64_t>(number.digits.size()) + std::min<int64_t>(shift, 0);
  // Eighteen digits fit in int64_t even after rounding up, so the loops below cannot overflow.
  if (kept + std::max<int64_t>(shift, 0) > 18) return std::nullopt;
  int64_t units = 0;
  for (int64_t i = 0; i < kept; ++i) units = units * 10 + (number.digits[i] - '0');
  for (int64_t i = 0; i < shift; ++i) units *= 10;
  // For 0.005 at two places kept is 0 and the first digit still rounds up to 1; for 0.0005 it is
  // -1 and the result stays 0.
  if (kept >= 0 && kept < static_cast<int64_t>(number.digits.size()) && number.digits[kept] >= '5') ++units;
  if (units > limit) return std::nullopt;
  return number.negative ? -units : units;
}

std::string CentsText(Cents cents) {
  // Negating as unsigned gives the right magnitude even for the lowest 64-bit value, which has no
  // positive counterpart.
  const uint64_t size = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  std::string fraction = std::to_string(size % 100);
  if (fraction.size() < 2) fraction.insert(0, "0");
  return (cents < 0 ? "-" : "") + std::to_string(size / 100) + "." + fraction;
}

std::string GroupedCentsText(Cents cents) {
  const std::string plain = CentsText(cents);
  const size_t first = cents < 0 ? 1 : 0;
  const size_t point = plain.size() - 3;
  std::string grouped = plain.substr(0, first);
  for (size_t at = first; at < point; ++at) {
    // A comma goes where a multiple of three digits remains: 1234567 cents gives 12,345.67.
    if (at > first && (point - at) % 3 == 0) grouped += ',';
    grouped += plain[at];
  }
  return grouped + plain.substr(point);
}

std::string MoneyText(Cents cents, const MoneyFormat& format) {
  const std::string plain = CentsText(cents);
  const size_t first = cents < 0 ? 1 : 0;
  const size_t point = plain.size() - 3;
  const size_t digits = point - first;
  // With a primary group of 3 and a minimum of 2, 1234 stays whole and 12345 is grouped.
  const bool grouped = digits >= static_cast<size_t>(format.primaryGroup + format.minimumGrouping);
  std::string text = cents < 0 ? format.negativePrefix : format.prefix;
  for (size_t at = first; at < point; ++at) {
    // A separator goes before the first digit of each group, counted back from the point.
    const size_t left = point - at;
    const size_t primary = static_cast<size_t>(format.primaryGroup);
    // With groups of 3 and then 2, 1234567 becomes 12,34,567. secondaryGroup is a divisor and must
    // not be zero.
    if (grouped && at > first && left >= primary && (left - primary) % format.secondaryGroup == 0) {
      text += format.group;
    }
    text += plain[at];
  }
  text += format.decimal + plain.substr(point + 1);
  return text + (cents < 0 ? format.negativeSuffix : format.suffix);
}

}  // namespace base
