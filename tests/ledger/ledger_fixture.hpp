#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <memory>
#include <string>

#include "backend/debt/debt.hpp"
#include "backend/ledger/payments.hpp"
#include "base/home.hpp"
#include "tests/support/temp_home.hpp"

// The day the tests take for today.
inline constexpr base::Date kToday{2027, 3, 15};

// A temporary home with debt.db, its debt service and the payments on it.
struct LedgerHome {
  TempHome home;
  std::string database = base::HomePath("debt.db");
  std::unique_ptr<debt::Debt> debts = debt::NewDebt("debt");
  ledger::Payments payments{*debts, database, [] { return kToday; }};

  // Adds a debt with `total` and gives its identity.
  int64_t AddDebt(const std::string& name, const std::string& total) {
    if (!debts->CreateDebtItem(0, 5, total, "25", "50", "19.9", name, "Credit Card").ok()) return 0;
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
