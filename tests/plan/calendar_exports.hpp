#pragma once

// Two exports of one calendar from the planner on the debt.db of the home in force, on a
// fixed day (10 January 2028), three months from January: the first of three debts; the second
// after a payment of Phone dated this month and Card's due day moved from the 31st to the 28th.
#include <string>

#include "backend/debt/debt.hpp"
#include "backend/ledger/payments.hpp"
#include "backend/plan/planner.hpp"
#include "base/home.hpp"

namespace calendar_exports {

inline constexpr base::Date kToday{2028, 1, 10};
inline constexpr const char* kRequest = R"({"budget":"225.00"})";
inline constexpr const char* kOptions = R"({"months":3,"remindDays":3})";

struct Exports {
  std::string first;
  std::string second;
  std::string error;  // empty when both were made
};

inline Exports ExportTwice() {
  const auto today = [] { return kToday; };
  const std::unique_ptr<debt::Debt> debts = debt::NewDebt("debt", nullptr, today);
  ledger::Payments payments(*debts, base::HomePath("debt.db"), today);
  plan::Planner planner(*debts, "", today);
  Exports exports;
  const auto failed = [&](const base::Status& status) {
    if (!status.ok() && exports.error.empty()) exports.error = status.message();
    return !status.ok();
  };
  if (failed(debts->CreateDebtItem(0, 31, "300", "100", "100", "0", "Card", "Other")) ||
      failed(debts->CreateDebtItem(0, 5, "50", "25", "25", "0", "Phone", "Other")) ||
      failed(debts->CreateDebtItem(0, 15, "600", "100", "100", "0", "Loan", "Other"))) {
    return exports;
  }
  auto first = planner.Calendar(kRequest, kOptions);
  if (failed(first.second)) return exports;
  exports.first = first.first;
  if (failed(payments.Record(2, "25", "2028-01-10").second) ||
      failed(debts->UpdateDebtItem(1, 28, "300", "100", "100", "0", "Card", "Other"))) {
    return exports;
  }
  auto second = planner.Calendar(kRequest, kOptions);
  if (failed(second.second)) return exports;
  exports.second = second.first;
  return exports;
}

}  // namespace calendar_exports
