#include "backend/debt/sqlite_store.hpp"

#include <algorithm>
#include <numeric>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "backend/debt/sqlite_connection.hpp"
#include "backend/debt/sqlite_statements.hpp"
#include "backend/debt/terms_store.hpp"
#include "base/file_system.hpp"
#include "base/home.hpp"
#include "base/log.hpp"
#include "base/money.hpp"

namespace debt {
namespace {

constexpr const char* kTableExistsSql =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'go_bills'";

constexpr const char* kCreateTableSql = statements::kCreateGoBills;
constexpr const char* kCreateIndexSql = statements::kCreateGoBillsIndex;

constexpr const char* kDeleteSql = "DELETE FROM `go_bills` WHERE `id` = ?";

bool FileStatusReadable(const std::string& path) { return base::PathExists(path); }

bool IsEmptyFile(const std::string& path) { return base::RegularFileSize(path) == uint64_t{0}; }

// Runs `work`; a database error is reported as a failed statement and returned.
template <typename Work>
base::Status Guarded(const char*& sql, Work&& work) {
  try {
    work();
    return base::Status::Ok();
  } catch (const SQLite::Exception& error) {
    ReportFailedStatement(sql, error.what());
    return base::Status::Failure(error.what());
  }
}

base::Status LoggedFailure(std::string_view operation, const std::string& path,
                              const base::Status& cause) {
  std::string text(operation);
  text += " " + path + ": " + cause.message();
  base::LogError(text);
  return base::Status::Failure(std::move(text));
}

bool TableExists(SQLite::Database& database) {
  SQLite::Statement query(database, kTableExistsSql);
  return query.executeStep() && query.getColumn(0).getInt() > 0;
}

bool PaymentsTableExists(SQLite::Database& database) {
  SQLite::Statement query(database, statements::kPaymentsTableExists);
  return query.executeStep() && query.getColumn(0).getInt() > 0;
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

namespace {

// The failure of a load of an existing file, logged.
base::Status Unreadable(const std::string& path, const base::Status& cause) {
  std::string text = path + " cannot be read: " + cause.message();
  base::LogError(text);
  return base::Status::Failure(std::move(text));
}

base::StatusOr<std::vector<GoBill>> ReadAllRows(SQLite::Database& database,
                                                   const std::string& path) {
  std::vector<GoBill> bills;
  const char* sql = statements::kSelectAll;
  const base::Status read = Guarded(sql, [&] {
    SQLite::Statement query(database, statements::kSelectAll);
    while (query.executeStep()) bills.push_back(ReadRow(query));
  });
  if (read.ok()) return bills;
  return Unreadable(path, read);
}

// The bound values point into `bill`, which outlives the step.
void BindBill(SQLite::Statement& upsert, const GoBill& bill) {
  upsert.bind(1, bill.DueDay);
  upsert.bindNoCopy(2, bill.Name);
  upsert.bindNoCopy(3, bill.DebtType);
  upsert.bindNoCopy(4, bill.Total);
  upsert.bindNoCopy(5, bill.MonthlyMin);
  upsert.bindNoCopy(6, bill.MonthlyActual);
  upsert.bindNoCopy(7, bill.Interest);
  if (bill.ID == 0) upsert.bind(8);
  else upsert.bind(8, bill.ID);
}

constexpr const char* kInsertCorrection =
    "INSERT INTO `payments` (`debt_id`,`paid_on`,`amount`,`balance_before`,`balance_after`,`created_at`,`kind`,"
    "`interest`,`note`,`known_before`) VALUES (?,?,?,?,?,?,'correction','0.00','Total edited',?)";

// An edit that moves a debt's total is an entry of the ledger (when the file has one): the
// difference, dated `today`, written with the row so that the entries still end at the total
// and Undo can take the edit back. Totals that are not amounts move nothing.
void WriteCorrection(SQLite::Database& database, const char*& sql, int64_t id, const std::string& before,
                     const std::string& after, const std::string& today) {
  const std::optional<base::Cents> was = base::ReadCents(before);
  const std::optional<base::Cents> is = base::ReadCents(after);
  // A ledger table the ledger has not brought up to date yet takes no entry.
  constexpr const char* kLedgerReady = "SELECT count(*) FROM pragma_table_info('payments') WHERE name = 'known_before'";
  sql = kLedgerReady;
  SQLite::Statement ready(database, kLedgerReady);
  if (!was || !is || !ready.executeStep() || ready.getColumn(0).getInt() == 0) return;
  std::optional<std::string> knownBefore;
  sql = statements::kBalanceDatesTableExists;
  SQLite::Statement dated(database, statements::kBalanceDatesTableExists);
  if (dated.executeStep() && dated.getColumn(0).getInt() > 0) {
    sql = statements::kSelectBalanceDate;
    SQLite::Statement date(database, statements::kSelectBalanceDate);
    date.bind(1, id);
    if (date.executeStep()) knownBefore = date.getColumn(0).getString();
  }
  sql = kInsertCorrection;
  SQLite::Statement insert(database, kInsertCorrection);
  insert.bind(1, id);
  insert.bind(2, today);
  insert.bind(3, base::CentsText(*is - *was));
  insert.bind(4, base::CentsText(*was));
  insert.bind(5, base::CentsText(*is));
  insert.bind(6, base::UtcTimestampNow());
  if (knownBefore) insert.bind(7, *knownBefore);
  else insert.bind(7);
  insert.exec();
}

// Whether a total stored as `before` and written as `after` still tells the same balance:
// "400" and "400.00" do; texts that are not amounts only when they are the same text.
bool SameBalance(const std::string& before, const std::string& after) {
  const std::optional<base::Cents> was = base::ReadCents(before);
  const std::optional<base::Cents> is = base::ReadCents(after);
  return was && is ? *was == *is : before == after;
}

// Writes the records at `positions` in one transaction; their identities come back in order.
// A record that is new or has another balance than the stored row gets `today` as its balance
// date.
base::Status UpsertAt(SQLite::Database& database, const std::vector<GoBill>& bills,
                      const std::vector<size_t>& positions, std::vector<int64_t>& ids, const base::Date& today) {
  const char* sql = "BEGIN IMMEDIATE";
  return Guarded(sql, [&] {
    SQLite::Transaction transaction(database, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement storedTotal(database, statements::kSelectTotal);
    std::optional<SQLite::Statement> setDate;
    const std::string todayText = base::DateText(today);
    sql = statements::kUpsert;
    SQLite::Statement upsert(database, statements::kUpsert);
    for (const size_t position : positions) {
      const GoBill& bill = bills.at(position);
      bool rebalanced = true;
      std::optional<std::string> totalBefore;  // of a stored row
      if (bill.ID != 0) {
        sql = statements::kSelectTotal;
        storedTotal.bind(1, bill.ID);
        if (storedTotal.executeStep()) {
          totalBefore = storedTotal.getColumn(0).getString();
          rebalanced = !SameBalance(*totalBefore, bill.Total);
        }
        storedTotal.reset();
      }
      if (rebalanced && totalBefore) WriteCorrection(database, sql, bill.ID, *totalBefore, bill.Total, todayText);
      sql = statements::kUpsert;
      BindBill(upsert, bill);
      if (!upsert.executeStep()) throw SQLite::Exception("the upsert reported no row");
      ids.push_back(upsert.getColumn(0).getInt64());
      upsert.reset();
      if (!rebalanced) continue;
      if (!setDate) {
        sql = statements::kCreateBalanceDatesTable;
        database.exec(statements::kCreateBalanceDatesTable);
        setDate.emplace(database, statements::kSetBalanceDate);
      }
      sql = statements::kSetBalanceDate;
      setDate->bind(1, ids.back());
      setDate->bind(2, todayText);
      setDate->exec();
      setDate->reset();
    }
    sql = "COMMIT";
    transaction.commit();
  });
}

std::string FileName(const std::string& path) {
  return base::FileNameOf(path);
}

base::Status OpenFailure(const std::string& path, const base::Status& cause) {
  return base::Status::Failure("open " + path + ": " + cause.message());
}

// First run: creates the database, then runs the caller's first-run step.
std::unique_ptr<SQLite::Database> CreateOnFirstRun(const std::string& path,
                                                   const FirstRun& firstRun) {
  base::LogWarning("File does not exist");
  std::string whyNot;
  auto database = CreateSQLiteStore(path, &whyNot);
  if (!database) {
    // An empty file left behind would never get its table: the next start tries again.
    if (IsEmptyFile(path)) base::RemoveFile(path);
    if (!whyNot.empty()) base::LogError("create " + path + ": " + whyNot);
    return nullptr;
  }
  base::LogInfo(FileName(path) + " created\n");
  if (firstRun) firstRun();
  return database;
}

// Only the first-run load creates the file: an empty one made by a save or a delete would
// never get its table.
OpenedDatabase OpenForWriting(const std::string& path) {
  OpenedDatabase opened = OpenDatabase(path, WhenMissing::Fail);
  if (!opened.status.ok()) {
    opened.status = OpenFailure(path, opened.status);
    base::LogError(opened.status.message());
  }
  return opened;
}

// An existing file that cannot be read is kept as it is, never repaired or replaced.
base::StatusOr<std::vector<GoBill>> LoadExisting(const std::string& path) {
  base::LogDebug("File exists");
  OpenedDatabase opened = OpenDatabase(path, WhenMissing::Fail);
  if (!opened.status.ok()) return Unreadable(path, opened.status);
  return ReadAllRows(*opened.database, path);
}

std::vector<size_t> EveryPosition(size_t count) {
  std::vector<size_t> positions(count);
  std::iota(positions.begin(), positions.end(), size_t{0});
  return positions;
}

}  // namespace

base::StatusOr<std::vector<GoBill>> LoadSqliteDB(const std::string& path,
                                                    const FirstRun& firstRun) {
  if (FileStatusReadable(path)) return LoadExisting(path);
  auto database = CreateOnFirstRun(path, firstRun);
  if (!database) return std::vector<GoBill>{};
  return ReadAllRows(*database, path);
}

std::optional<FileMark> MarkOf(const std::string& path) {
  for (const char* beside : {"-journal", "-wal"}) {
    if (base::PathExists(path + beside)) return std::nullopt;
  }
  const std::optional<base::FileIdentity> identity = base::IdentityOf(path);
  if (!identity) return std::nullopt;
  // Big-endian, 24 bytes into the database header; a file shorter than that reads as 0.
  const std::optional<std::string> header = base::ReadFileAt(path, 24, 4);
  if (!header) return std::nullopt;
  unsigned char counter[4] = {};
  std::copy(header->begin(), header->end(), counter);
  return FileMark{*identity, uint32_t{counter[0]} << 24 | uint32_t{counter[1]} << 16 |
                                 uint32_t{counter[2]} << 8 | counter[3]};
}

std::unique_ptr<SQLite::Database> CreateSQLiteStore(const std::string& path,
                                                    std::string* whyNot) {
  OpenedDatabase opened = OpenDatabase(path, WhenMissing::Create);
  if (!opened.status.ok()) {
    base::LogError(OpenFailure(path, opened.status).message());
    return nullptr;
  }
  const char* sql = "BEGIN IMMEDIATE";
  const base::Status created = Guarded(sql, [&] {
    // Immediate, so a second copy of the program starting at the same moment waits here.
    SQLite::Transaction transaction(*opened.database, SQLite::TransactionBehavior::IMMEDIATE);
    sql = kTableExistsSql;
    if (TableExists(*opened.database)) return;
    sql = kCreateTableSql;
    opened.database->exec(kCreateTableSql);
    sql = kCreateIndexSql;
    opened.database->exec(kCreateIndexSql);
    sql = "COMMIT";
    transaction.commit();
  });
  if (created.ok()) return std::move(opened.database);
  if (whyNot != nullptr) *whyNot = created.message();
  return nullptr;
}

base::Status SaveSQLiteDebts(const std::string& path, std::vector<GoBill>& bills, const base::Date& today) {
  return SaveSQLiteDebts(path, bills, EveryPosition(bills.size()), today);
}

// The log names the store by its file's base name ("debt"), not by the path.
base::Status SaveSQLiteDebts(const std::string& path, std::vector<GoBill>& bills,
                             const std::vector<size_t>& positions, const base::Date& today) {
  base::LogInfo("Saving to sqlite db at " + base::StemOf(path) + "...");
  OpenedDatabase opened = OpenForWriting(path);
  if (!opened.status.ok()) return opened.status;
  if (positions.empty()) return base::Status::Ok();
  std::vector<int64_t> ids;
  ids.reserve(positions.size());
  const base::Status written = UpsertAt(*opened.database, bills, positions, ids, today);
  if (!written.ok()) return LoggedFailure("save", path, written);
  for (size_t i = 0; i < positions.size(); ++i) bills[positions[i]].ID = ids[i];
  return base::Status::Ok();
}

std::optional<GoBill> ReadSQLiteDebt(SQLite::Database& database, int64_t id) {
  SQLite::Statement query(database, statements::kSelectOne);
  query.bind(1, id);
  if (!query.executeStep()) return std::nullopt;
  return ReadRow(query);
}

StoredValue ReadStoredValue(const SQLite::Column& column) {
  StoredValue value;
  if (column.isInteger()) {
    value.type = StoredValue::Type::Integer;
    value.integer = column.getInt64();
  } else if (column.isFloat()) {
    value.type = StoredValue::Type::Real;
    value.real = column.getDouble();
  } else if (column.isText()) {
    value.type = StoredValue::Type::Text;
    value.bytes = column.getString();
  } else if (column.isBlob()) {
    value.type = StoredValue::Type::Blob;
    value.bytes.assign(static_cast<const char*>(column.getBlob()), static_cast<size_t>(column.getBytes()));
  }
  return value;
}

void BindStoredValue(SQLite::Statement& statement, int index, const StoredValue& value) {
  switch (value.type) {
    case StoredValue::Type::Null: statement.bind(index); break;
    case StoredValue::Type::Integer: statement.bind(index, value.integer); break;
    case StoredValue::Type::Real: statement.bind(index, value.real); break;
    case StoredValue::Type::Text: statement.bind(index, value.bytes); break;
    case StoredValue::Type::Blob:
      statement.bind(index, value.bytes.data(), static_cast<int>(value.bytes.size()));
      break;
  }
}

StoredRows ReadStoredRows(SQLite::Statement& query) {
  StoredRows read;
  for (int i = 0; i < query.getColumnCount(); ++i) read.columns.emplace_back(query.getColumnName(i));
  while (query.executeStep()) {
    std::vector<StoredValue>& row = read.rows.emplace_back();
    for (int i = 0; i < query.getColumnCount(); ++i) row.push_back(ReadStoredValue(query.getColumn(i)));
  }
  return read;
}

namespace {

bool BalanceDatesTableExists(SQLite::Database& database) {
  SQLite::Statement query(database, statements::kBalanceDatesTableExists);
  return query.executeStep() && query.getColumn(0).getInt() > 0;
}

bool KeptPlanDebtsTableExists(SQLite::Database& database) {
  SQLite::Statement query(database, statements::kKeptPlanDebtsTableExists);
  return query.executeStep() && query.getColumn(0).getInt() > 0;
}

constexpr const char* kSelectEntriesOfDebt = "SELECT * FROM `payments` WHERE `debt_id` = ? ORDER BY `id`";
constexpr const char* kCountEntriesOfDebt = "SELECT count(*) FROM `payments` WHERE `debt_id` = ?";
constexpr const char* kSelectPlansOfDebt =
    "SELECT `plan_id` FROM `kept_plan_debts` WHERE `debt_id` = ? AND `deleted` = 0 ORDER BY `plan_id`";
constexpr const char* kUnmarkKeptDebt =
    "UPDATE `kept_plan_debts` SET `deleted` = 0 WHERE `plan_id` = ? AND `debt_id` = ?";
// In the upsert's order, so that BindBill serves both.
constexpr const char* kInsertBill =
    "INSERT INTO `go_bills` (`due_day`,`name`,`debt_type`,`total`,`monthly_min`,`monthly_actual`,"
    "`interest`,`id`) VALUES (?,?,?,?,?,?,?,?)";
constexpr const char* kEntryIdTaken = "SELECT count(*) FROM `payments` WHERE `id` = ?";

// What deleting `id` takes along, read before it goes.
DeletedDebt ReadDeletedDebt(SQLite::Database& database, int64_t id, const char*& sql) {
  DeletedDebt taken;
  sql = statements::kSelectOne;
  if (std::optional<GoBill> bill = ReadSQLiteDebt(database, id)) taken.bill = std::move(*bill);
  sql = statements::kBalanceDatesTableExists;
  if (BalanceDatesTableExists(database)) {
    sql = statements::kSelectBalanceDate;
    SQLite::Statement date(database, statements::kSelectBalanceDate);
    date.bind(1, id);
    if (date.executeStep()) taken.balanceDate = date.getColumn(0).getString();
  }
  sql = "debt_terms";
  taken.terms = ReadTermsOf(database, id);
  sql = statements::kPaymentsTableExists;
  if (PaymentsTableExists(database)) {
    sql = kSelectEntriesOfDebt;
    SQLite::Statement entries(database, kSelectEntriesOfDebt);
    entries.bind(1, id);
    taken.entries = ReadStoredRows(entries);
  }
  sql = statements::kKeptPlanDebtsTableExists;
  if (KeptPlanDebtsTableExists(database)) {
    sql = kSelectPlansOfDebt;
    SQLite::Statement plans(database, kSelectPlansOfDebt);
    plans.bind(1, id);
    while (plans.executeStep()) taken.keptPlans.push_back(plans.getColumn(0).getInt64());
  }
  return taken;
}

std::string QuotedName(const std::string& name) { return "`" + name + "`"; }

// Inserts the entries of a deleted debt, each with its own identity when that is free again.
void PutBackEntries(SQLite::Database& database, const StoredRows& entries, const char*& sql) {
  if (entries.rows.empty()) return;
  if (!PaymentsTableExists(database)) throw SQLite::Exception("the ledger's table is gone");
  std::string columns;
  std::string withoutId;
  std::string values;
  std::string valuesWithoutId;
  int idColumn = -1;
  for (size_t i = 0; i < entries.columns.size(); ++i) {
    const std::string& name = entries.columns[i];
    columns += (i ? "," : "") + QuotedName(name);
    values += i ? ",?" : "?";
    if (name == "id") {
      idColumn = static_cast<int>(i);
      continue;
    }
    withoutId += (withoutId.empty() ? "" : ",") + QuotedName(name);
    valuesWithoutId += valuesWithoutId.empty() ? "?" : ",?";
  }
  const std::string insertAll = "INSERT INTO `payments` (" + columns + ") VALUES (" + values + ")";
  const std::string insertNew = "INSERT INTO `payments` (" + withoutId + ") VALUES (" + valuesWithoutId + ")";
  SQLite::Statement taken(database, kEntryIdTaken);
  for (const std::vector<StoredValue>& row : entries.rows) {
    bool keepId = idColumn >= 0;
    if (keepId) {
      sql = kEntryIdTaken;
      taken.bind(1, row[static_cast<size_t>(idColumn)].integer);
      keepId = taken.executeStep() && taken.getColumn(0).getInt() == 0;
      taken.reset();
    }
    sql = keepId ? insertAll.c_str() : insertNew.c_str();
    SQLite::Statement insert(database, keepId ? insertAll : insertNew);
    int index = 1;
    for (size_t i = 0; i < row.size(); ++i) {
      if (!keepId && static_cast<int>(i) == idColumn) continue;
      BindStoredValue(insert, index++, row[i]);
    }
    insert.exec();
  }
}

}  // namespace

// The debt's ledger entries and balance date go in the same transaction as its row.
base::Status DeleteSQLiteDebts(const std::string& path, int64_t id, DeletedDebt* taken) {
  OpenedDatabase opened = OpenForWriting(path);
  if (!opened.status.ok()) return opened.status;
  const char* sql = "BEGIN IMMEDIATE";
  const base::Status deleted = Guarded(sql, [&] {
    SQLite::Transaction transaction(*opened.database, SQLite::TransactionBehavior::IMMEDIATE);
    if (taken != nullptr) *taken = ReadDeletedDebt(*opened.database, id, sql);
    sql = kDeleteSql;
    SQLite::Statement remove(*opened.database, kDeleteSql);
    remove.bind(1, id);
    remove.exec();
    sql = statements::kPaymentsTableExists;
    if (PaymentsTableExists(*opened.database)) {
      sql = statements::kDeletePaymentsOfDebt;
      SQLite::Statement removePayments(*opened.database, statements::kDeletePaymentsOfDebt);
      removePayments.bind(1, id);
      removePayments.exec();
    }
    sql = statements::kBalanceDatesTableExists;
    if (BalanceDatesTableExists(*opened.database)) {
      sql = statements::kDeleteBalanceDate;
      SQLite::Statement removeDate(*opened.database, statements::kDeleteBalanceDate);
      removeDate.bind(1, id);
      removeDate.exec();
    }
    sql = "debt_terms";
    WriteTermsOf(*opened.database, id, std::nullopt);
    sql = statements::kKeptPlanDebtsTableExists;
    if (KeptPlanDebtsTableExists(*opened.database)) {
      sql = statements::kMarkKeptDebtDeleted;
      SQLite::Statement markDeleted(*opened.database, statements::kMarkKeptDebtDeleted);
      markDeleted.bind(1, id);
      markDeleted.exec();
    }
    sql = "COMMIT";
    transaction.commit();
  });
  if (!deleted.ok()) return LoggedFailure("delete", path, deleted);
  return base::Status::Ok();
}

base::StatusOr<int64_t> CountSQLiteEntries(const std::string& path, int64_t id) {
  if (base::PathMissing(path)) return int64_t{0};
  OpenedDatabase opened = OpenForWriting(path);
  if (!opened.status.ok()) return opened.status;
  int64_t count = 0;
  const char* sql = statements::kPaymentsTableExists;
  const base::Status counted = Guarded(sql, [&] {
    if (!PaymentsTableExists(*opened.database)) return;
    sql = kCountEntriesOfDebt;
    SQLite::Statement query(*opened.database, kCountEntriesOfDebt);
    query.bind(1, id);
    if (query.executeStep()) count = query.getColumn(0).getInt64();
  });
  if (!counted.ok()) return counted;
  return count;
}

base::Status PutBackSQLiteDebt(const std::string& path, const DeletedDebt& deleted) {
  OpenedDatabase opened = OpenForWriting(path);
  if (!opened.status.ok()) return opened.status;
  SQLite::Database& database = *opened.database;
  base::Status refused = base::Status::Ok();
  const char* sql = "BEGIN IMMEDIATE";
  const base::Status written = Guarded(sql, [&] {
    SQLite::Transaction transaction(database, SQLite::TransactionBehavior::IMMEDIATE);
    sql = statements::kSelectOne;
    if (std::optional<GoBill> other = ReadSQLiteDebt(database, deleted.bill.ID)) {
      refused = base::Status::Failure("The id " + std::to_string(deleted.bill.ID) + " is in use by \"" +
                                      other->Name + "\" now, so \"" + deleted.bill.Name +
                                      "\" cannot be put back.");
      return;
    }
    sql = kInsertBill;
    SQLite::Statement insert(database, kInsertBill);
    const GoBill& bill = deleted.bill;
    BindBill(insert, bill);
    insert.exec();
    if (deleted.balanceDate) {
      sql = statements::kCreateBalanceDatesTable;
      database.exec(statements::kCreateBalanceDatesTable);
      sql = statements::kSetBalanceDate;
      SQLite::Statement date(database, statements::kSetBalanceDate);
      date.bind(1, bill.ID);
      date.bind(2, *deleted.balanceDate);
      date.exec();
    }
    PutBackEntries(database, deleted.entries, sql);
    sql = "debt_terms";
    if (deleted.terms) WriteTermsOf(database, bill.ID, deleted.terms);
    if (!deleted.keptPlans.empty() && KeptPlanDebtsTableExists(database)) {
      sql = kUnmarkKeptDebt;
      SQLite::Statement unmark(database, kUnmarkKeptDebt);
      for (const int64_t plan : deleted.keptPlans) {
        unmark.bind(1, plan);
        unmark.bind(2, bill.ID);
        unmark.exec();
        unmark.reset();
      }
    }
    sql = "COMMIT";
    transaction.commit();
  });
  if (!written.ok()) return LoggedFailure("put back", path, written);
  return refused;
}

// Every deleted debt is kept for an undo; before one with ledger entries goes, the hook (a
// backup) runs.
base::Status SqliteStore::Delete(int64_t id) {
  loadedMark_.reset();
  if (!deletions_) return DeleteSQLiteDebts(path_, id);
  const base::StatusOr<int64_t> entries = CountSQLiteEntries(path_, id);
  if (entries.ok() && entries.value() > 0) deletions_->RunBeforeDelete(id);
  DeletedDebt taken;
  const base::Status deleted = DeleteSQLiteDebts(path_, id, &taken);
  if (deleted.ok() && taken.bill.ID == id) deletions_->Keep(std::move(taken));
  return deleted;
}

}  // namespace debt
