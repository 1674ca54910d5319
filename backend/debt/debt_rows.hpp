#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <SQLiteCpp/Statement.h>

#include "backend/debt/deletions.hpp"
#include "backend/debt/go_bill.hpp"
#include "backend/store/connection.hpp"

namespace debt {

// The debts' rows and balance dates, read and written on a connection the caller holds. With
// the store's own saves and deletes (sqlite_store.hpp) they are all that writes `go_bills`:
// the ledger, the undo of a delete and an import call them inside their own transactions.

// The debt in the first eight columns of a row of `kSelectAll`'s form.
GoBill ReadRow(SQLite::Statement& row);

// Binds the eight values of `kUpsert` and `kInsert`; they point into `bill`, which must
// outlive the step.
void BindBill(SQLite::Statement& statement, const GoBill& bill);

// The row with identity `id`, or nothing.
std::optional<GoBill> ReadDebt(::store::Connection& connection, int64_t id);

// A debt and its balance date (nothing when it has none yet).
struct DatedDebt {
  GoBill bill;
  std::optional<std::string> balanceDate;
};
std::optional<DatedDebt> ReadDatedDebt(::store::Connection& connection, int64_t id);

// Moves the debt's Total Amount to `total` and its balance date to `balanceDate` (nothing
// forgets it), inside `within`, which also records the entry that explains the move: both
// are written or neither is.
void MoveTotal(::store::Transaction& within, int64_t id, const std::string& total,
               const std::optional<std::string>& balanceDate);

// Writes a whole debt with its identity and balance date, as an import or an undo of a
// delete gives it; fails when the identity is taken.
void InsertDebt(::store::Transaction& within, const GoBill& bill, const std::optional<std::string>& balanceDate);

// Every debt's row as stored, each with its balance date last (column `known_on`), by identity.
StoredRows DatedRows(::store::Connection& connection);

// The debts' table, for an import to write rows of every column into.
::store::RowWriter DebtWriter(::store::Connection& connection);
// Sets the balance date of a debt an import wrote.
void SetBalanceDate(::store::Connection& connection, int64_t id, const std::string& date);

}  // namespace debt
