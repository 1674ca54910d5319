#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/debt/deletions.hpp"
#include "backend/plan/plan.hpp"
#include "backend/store/connection.hpp"
#include "base/clock.hpp"
#include "base/status.hpp"

namespace plan {

// The plans the user kept, in the debt database beside `go_bills` and the ledger: the plan in
// force is the one kept last; the earlier ones stay, listed but not used. Their tables come
// with the first Keep, so a database nobody kept a plan in is never written by asking.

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

// Keeps `plan` as the plan in force in the database at `path` (which must hold `go_bills`),
// bringing the file up to the kept plans' tables first; all in one transaction. Gives its id.
base::StatusOr<int64_t> KeepPlan(const std::string& path, const KeptPlan& plan);

// The plan in force, or nothing when no plan was ever kept (nothing is written). The debts
// deleted since it was kept are not in it.
base::StatusOr<std::optional<KeptPlan>> PlanInForce(const std::string& path);

// Every kept plan, newest first.
base::StatusOr<std::vector<KeptPlanSummary>> KeptPlans(const std::string& path);

// Every kept plan's row as stored, by id, and the rows of the debts of the plan `planId`
// (without `plan_id`), by debt; none when the file has no kept plans.
debt::StoredRows KeptPlanRows(store::Connection& connection);
debt::StoredRows KeptPlanDebtRows(store::Connection& connection, int64_t planId);
// The kept plans' tables, for an import to write rows of every column into; a plan's debts
// name it in `plan_id`.
store::RowWriter KeptPlanWriter(store::Connection& connection);
store::RowWriter KeptPlanDebtWriter(store::Connection& connection);

}  // namespace plan
