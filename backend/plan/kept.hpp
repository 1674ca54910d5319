#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/debt/go_bill.hpp"
#include "backend/ledger/payments_store.hpp"
#include "backend/plan/kept_store.hpp"
#include "backend/plan/plan.hpp"
#include "base/clock.hpp"
#include "base/status.hpp"

namespace plan {

// A plan made into its kept form, and tracked: the plan in force month by month beside what
// the ledger says was owed.

// The kept form of `plan` (made with its schedule), kept on `kept`.
KeptPlan KeptFormOf(const Plan& plan, const std::string& request, const base::Date& kept);

// The planned balance of `debt` at the end of the month `index` (0 = the plan's first month;
// before it, the balance when kept).
Cents PlannedBalance(const KeptDebt& debt, int scheduledMonths, int index);

// Track's answer for the plan in force, the debts stored now and the ledger's entries (of any
// debts, in any order), on `today`.
std::string TrackAnswer(const KeptPlan& plan, const std::vector<debt::GoBill>& stored,
                        const std::vector<ledger::Entry>& entries, const std::vector<KeptPlanSummary>& earlier,
                        const base::Date& today);

}  // namespace plan
