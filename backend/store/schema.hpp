#pragma once

namespace store {

// The schema of debt.db, kept in PRAGMA user_version. Files made before it was kept read 0,
// whatever tables they hold; each version adds what it names, so a file grows one numbered
// step at a time, each in its own transaction. A module asks for the version its tables
// came with and no more: a file nobody kept a plan in gets no tables for kept plans.
enum class Version : int {
  None = 0,          // opened as it is
  Debts = 1,         // go_bills and its index, exactly as the first release made them
  BalanceDates = 2,  // balance_dates: the day each debt's Total Amount was last known true
  Payments = 3,      // payments and its index, as the ledger first made them
  Ledger = 4,        // payments' kind, interest, note and known_before
  KeptPlans = 5,     // kept_plans and kept_plan_debts
  Terms = 6,         // debt_terms: each debt's minimum rule and intro rate
  Imports = 7,       // statement_imports, imported_entries, import_choices
  Dismissals = 8,    // missed_dismissals and calendar_events: last month's payments let go, exported events
};

inline constexpr Version kNewest = Version::Dismissals;

class Connection;

// Brings the file up to `need`, one step per transaction; steps another connection made
// meanwhile are not made twice. `mayStartEmpty` lets a file without tables begin at step 1.
// Gives the version the file has then: one newer than kNewest is left as it is.
int Migrate(Connection& connection, Version need, bool mayStartEmpty);

}  // namespace store
