#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "backend/debt/debt.hpp"
#include "backend/debt/sqlite_store.hpp"
#include "backend/ledger/payments.hpp"
#include "base/home.hpp"
#include "tests/support/temp_home.hpp"

// The day the tests take for today, and the day their debts are created on.
inline constexpr base::Date kToday{2027, 3, 15};
inline constexpr base::Date kCreatedOn{2026, 12, 1};

// The debt service on <home>/debt.db, whose new and re-balanced debts are dated by `today`.
inline std::unique_ptr<debt::Debt> DebtsDatedBy(std::function<base::Date()> today) {
  return std::make_unique<debt::Debt>(
      std::make_unique<debt::SqliteStore>(base::HomePath("debt.db"), debt::FirstRun{}, std::move(today)));
}

// A temporary home with debt.db, its debt service and the ledger on it.
struct LedgerHome {
  TempHome home;
  std::string database = base::HomePath("debt.db");
  base::Date storeToday = kCreatedOn;  // what the debt service takes for today
  std::unique_ptr<debt::Debt> debts = DebtsDatedBy([this] { return storeToday; });
  ledger::Payments payments{*debts, database, [] { return kToday; }};

  // Adds a debt with `total` at `rate` percent a year and gives its identity.
  int64_t AddDebt(const std::string& name, const std::string& total, const std::string& rate = "0") {
    if (!debts->CreateDebtItem(0, 5, total, "25", "50", rate, name, "Credit Card").ok()) return 0;
    const base::StatusOr<std::vector<debt::GoBill>> listed = debts->RetrieveDebts();
    for (const debt::GoBill& bill : listed.value()) {
      if (bill.Name == name) return bill.ID;
    }
    return 0;
  }
};

// Straight from the file: the debt's total and the number of its payments.
inline std::string TotalInFile(const std::string& path, int64_t id) {
  SQLite::Database database(path, SQLite::OPEN_READONLY);
  SQLite::Statement query(database, "SELECT total FROM go_bills WHERE id = ?");
  query.bind(1, id);
  return query.executeStep() ? query.getColumn(0).getString() : "<none>";
}

inline int64_t PaymentRowsInFile(const std::string& path, int64_t debtId) {
  SQLite::Database database(path, SQLite::OPEN_READONLY);
  SQLite::Statement query(database, "SELECT count(*) FROM payments WHERE debt_id = ?");
  query.bind(1, debtId);
  query.executeStep();
  return query.getColumn(0).getInt64();
}

// Straight from the file: the debt's balance date, or "<none>".
inline std::string BalanceDateInFile(const std::string& path, int64_t id) {
  SQLite::Database database(path, SQLite::OPEN_READONLY);
  if (!database.tableExists("balance_dates")) return "<none>";
  SQLite::Statement query(database, "SELECT known_on FROM balance_dates WHERE debt_id = ?");
  query.bind(1, id);
  return query.executeStep() ? query.getColumn(0).getString() : "<none>";
}
