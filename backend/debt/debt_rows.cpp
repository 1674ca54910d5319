/*
 * Moves debts between GoBill values and SQL rows, using a connection or transaction that the
 * caller has opened. Reads go by column position, so ReadRow depends on the column order of the
 * select statements. Writes put the total or row first and its balance date second, and nothing
 * here commits: the caller's transaction decides whether both stay.
 */
#include "backend/debt/debt_rows.hpp"

#include "backend/debt/sqlite_statements.hpp"

namespace debt {
namespace {

}  // namespace

void BindBill(SQLite::Statement& statement, const GoBill& bill) {
  statement.bind(1, bill.DueDay);
  statement.bindNoCopy(2, bill.Name);
  statement.bindNoCopy(3, bill.DebtType);
  statement.bindNoCopy(4, bill.Total);
  statement.bindNoCopy(5, bill.MonthlyMin);
  statement.bindNoCopy(6, bill.MonthlyActual);
  statement.bindNoCopy(7, bill.Interest);
  // Identity 0 binds NULL, which lets SQLite number the row; any other value is written as it is.
  if (bill.ID == 0) statement.bind(8);
  else statement.bind(8, bill.ID);
}

namespace {

// A date inserts or overwrites the debt's row in `balance_dates`; nothing deletes it. The delete
// statement has a single parameter, so the date is bound only for the upsert.
void SetBalanceDate(::store::Connection& connection, int64_t id, const std::optional<std::string>& date) {
  ::store::Statement write(connection, date ? statements::kSetBalanceDate : statements::kDeleteBalanceDate);
  write.bind(1, id);
  if (date) write.bind(2, *date);
  write.exec();
}

}  // namespace

GoBill ReadRow(SQLite::Statement& row) {
  GoBill bill;
  bill.ID = row.getColumn(0).getInt64();
  bill.DueDay = row.getColumn(1).getInt64();
  bill.Name = row.getColumn(2).getString();
  bill.DebtType = row.getColumn(3).getString();
  bill.Total = row.getColumn(4).getString();
  bill.MonthlyMin = row.getColumn(5).getString();
  bill.MonthlyActual = row.getColumn(6).getString();
  bill.Interest = row.getColumn(7).getString();
  return bill;
}

std::optional<GoBill> ReadDebt(::store::Connection& connection, int64_t id) {
  ::store::Statement query(connection, statements::kSelectOne);
  query.bind(1, id);
  if (!query.executeStep()) return std::nullopt;
  return ReadRow(query);
}

std::optional<DatedDebt> ReadDatedDebt(::store::Connection& connection, int64_t id) {
  ::store::Statement query(connection, statements::kSelectOneWithBalanceDate);
  query.bind(1, id);
  if (!query.executeStep()) return std::nullopt;
  DatedDebt dated{ReadRow(query), std::nullopt};
  // The left join gives NULL when the debt has no date row, and that must stay nothing instead of
  // becoming an empty text.
  if (!query.getColumn(8).isNull()) dated.balanceDate = query.getColumn(8).getString();
  return dated;
}

void MoveTotal(::store::Transaction& within, int64_t id, const std::string& total,
               const std::optional<std::string>& balanceDate) {
  ::store::Statement update(within.connection(), statements::kUpdateTotal);
  update.bind(1, total);
  update.bind(2, id);
  update.exec();
  SetBalanceDate(within.connection(), id, balanceDate);
}

void InsertDebt(::store::Transaction& within, const GoBill& bill, const std::optional<std::string>& balanceDate) {
  ::store::Statement insert(within.connection(), statements::kInsert);
  BindBill(insert, bill);
  // `kInsert` has no conflict clause, so a taken identity throws here, before any balance date is
  // touched.
  insert.exec();
  if (balanceDate) SetBalanceDate(within.connection(), bill.ID, balanceDate);
}

StoredRows DatedRows(::store::Connection& connection) {
  ::store::Statement query(connection, statements::kSelectAllDated);
  return ::store::ReadRows(query);
}

::store::RowWriter DebtWriter(::store::Connection& connection) { return ::store::RowWriter(connection, "go_bills"); }

void SetBalanceDate(::store::Connection& connection, int64_t id, const std::string& date) {
  // The explicit optional selects the overload above; passing `date` itself would call this
  // function again without end.
  SetBalanceDate(connection, id, std::optional<std::string>(date));
}

}  // namespace debt
