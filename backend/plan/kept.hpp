#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/debt/go_bill.hpp"
#include "backend/ledger/payments_store.hpp"
#include "backend/plan/plan.hpp"
#include "base/clock.hpp"
#include "base/status.hpp"

namespace SQLite {
class Database;
}

namespace plan {

// The plans the user kept, in the debt database beside `go_bills` and the ledger: the plan in
// force is the one kept last; the earlier ones stay, listed but not used. Their tables are made
// by the first Keep, so a database nobody kept a plan in is never written by asking.

// One planned debt of a kept plan: its balance on the day the plan was kept and the
// schedule's balance at the end of each month, from the plan's first month on. Trailing zeros
// are not kept: a month past the end of `balances` owes nothing, unless the list is as long as
// the schedule (a debt not paid off within it), whose last balance then stays.
struct KeptDebt {
  int64_t id = 0;
  std::string name;
  Cents startBalance = 0;
  std::vector<Cents> balances;
};

struct KeptPlan {
  int64_t id = 0;
  base::Date kept;
  std::string request;  // the request as given
  MonthIndex start = 0;
  std::optional<int> months;  // nothing: not paid off within the schedule
  int scheduledMonths = 0;
  std::string strategy;
  Cents budget = 0;
  std::vector<KeptDebt> debts;       // the planned debts, in table order
  std::vector<int64_t> otherDebts;  // the debts stored then but not planned (left out or skipped)
};

// What the list of kept plans shows of each.
struct KeptPlanSummary {
  int64_t id = 0;
  std::string kept;  // YYYY-MM-DD
  std::string start;  // YYYY-MM
  std::optional<int> months;
  std::string strategy;
  bool inForce = false;
};

// The month-end balances a `balances` blob holds, from the debt's balance when kept.
std::vector<Cents> FromBlob(Cents start, const void* data, int size);

// Creates the tables of the kept plans in `database` when they are missing.
void CreateKeptPlanTables(SQLite::Database& database);

// The kept form of `plan` (made with its schedule), kept on `kept`.
KeptPlan KeptFormOf(const Plan& plan, const std::string& request, const base::Date& kept);

// The planned balance of `debt` at the end of the month `index` (0 = the plan's first month;
// before it, the balance when kept).
Cents PlannedBalance(const KeptDebt& debt, int scheduledMonths, int index);

// Keeps `plan` as the plan in force in the database at `path` (which must hold `go_bills`),
// making the tables when they are not there yet; all in one transaction. Gives its id.
base::StatusOr<int64_t> KeepPlan(const std::string& path, const KeptPlan& plan);

// The plan in force, or nothing when no plan was ever kept (nothing is written). The debts
// deleted since it was kept are not in it.
base::StatusOr<std::optional<KeptPlan>> PlanInForce(const std::string& path);

// Every kept plan, newest first.
base::StatusOr<std::vector<KeptPlanSummary>> KeptPlans(const std::string& path);

// Track's answer for the plan in force, the debts stored now and the ledger's entries (of any
// debts, in any order), on `today`.
std::string TrackAnswer(const KeptPlan& plan, const std::vector<debt::GoBill>& stored,
                        const std::vector<ledger::Entry>& entries, const std::vector<KeptPlanSummary>& earlier,
                        const base::Date& today);

}  // namespace plan
