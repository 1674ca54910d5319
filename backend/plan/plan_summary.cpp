/*
 * Writes a plan's balances as one list per debt, in bare cents, each ending at its first 0, so a
 * reader must take later months as 0.
 */
#include "backend/plan/plan_summary.hpp"

#include <charconv>

namespace plan {

void AppendBalanceSeries(std::string& out, const Plan& plan) {
  const size_t width = plan.portfolio.debts.size();
  const int months = plan.run.scheduledMonths;
  out.reserve(out.size() + 32 + static_cast<size_t>(months) * width * 8);
  out += "\"series\":{\"months\":" + std::to_string(months) + ",\"balances\":[";
  char number[24];
  for (size_t debt = 0; debt < width; ++debt) {
    out += debt > 0 ? ",[" : "[";
    for (int month = 0; month < months; ++month) {
      // With 3 debts, debt 1 at month index 2 is entry 7.
      const Cents balance = plan.run.balances[static_cast<size_t>(month) * width + debt];
      if (month > 0) out += ',';
      out.append(number, std::to_chars(number, number + sizeof number, balance).ptr);
      if (balance == 0) break;  // paid off: nothing but 0 from here on
    }
    out += ']';
  }
  out += "]}";
}

}  // namespace plan
