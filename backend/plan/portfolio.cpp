/*
 * Turns the stored text of each debt into whole cents and millionths of a percent, or into a
 * notice saying why it cannot be planned. Every bill ends up in exactly one of the two lists, with
 * its table position.
 */
#include "backend/plan/portfolio.hpp"

#include <optional>

namespace plan {
namespace {

// Why `text` cannot be the amount called `what`, or nothing when it can.
std::optional<std::string> Problem(const std::string& what, const LeadingNumber& number,
                                   std::optional<int64_t> value, bool mayBeNegative) {
  // The kind is tested before the value, so text that is no number is not reported as too large.
  if (number.kind == LeadingNumber::Kind::NotANumber) return "the " + what + " is not a number";
  if (!value) return "the " + what + " is too large";
  if (*value < 0 && !mayBeNegative) return "the " + what + " is negative";
  return std::nullopt;
}

}  // namespace

Portfolio ReadPortfolio(const std::vector<debt::GoBill>& bills) {
  Portfolio portfolio;
  for (size_t row = 0; row < bills.size(); ++row) {
    const debt::GoBill& bill = bills[row];
    const LeadingNumber total = ReadLeadingNumber(bill.Total);
    const LeadingNumber rate = ReadLeadingNumber(bill.Interest);
    const LeadingNumber minimum = ReadLeadingNumber(bill.MonthlyMin);
    // The second argument is the number of decimals kept: "1234.56" becomes 123456 cents, and a
    // rate of "22.99" becomes 22990000.
    const auto totalCents = ScaledValue(total, 2, kMaxAmount);
    const auto rateValue = ScaledValue(rate, 6, kMaxRate);
    const auto minimumCents = ScaledValue(minimum, 2, kMaxAmount);
    // The first problem found is the one reported. Only the total may be negative, meaning a debt
    // already paid.
    std::optional<std::string> problem = Problem("total", total, totalCents, true);
    if (!problem) problem = Problem("interest rate", rate, rateValue, false);
    if (!problem) problem = Problem("minimum payment", minimum, minimumCents, false);
    if (problem) {
      portfolio.skipped.push_back({bill.ID, bill.Name, *problem, row});
      continue;
    }
    // An unusable or negative actual amount becomes 0 and does not skip the debt.
    const Cents actual = ReadCents(bill.MonthlyActual).value_or(0);
    PlannedDebt planned;
    planned.id = bill.ID;
    planned.name = bill.Name;
    planned.balance = *totalCents;
    planned.minimum = *minimumCents;
    planned.actual = actual < 0 ? 0 : actual;
    planned.rate = *rateValue;
    planned.dueDay = bill.DueDay;
    planned.row = row;
    portfolio.debts.push_back(std::move(planned));
  }
  return portfolio;
}

}  // namespace plan
