#include "backend/debt/sqlite_store.hpp"

#include <algorithm>
#include <numeric>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "backend/debt/sqlite_connection.hpp"
#include "backend/debt/sqlite_statements.hpp"
#include "base/file_system.hpp"
#include "base/home.hpp"
#include "base/log.hpp"
#include "base/money.hpp"

namespace debt {
namespace {

constexpr const char* kTableExistsSql =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'go_bills'";

constexpr const char* kCreateTableSql =
    "CREATE TABLE `go_bills` (`id` integer UNIQUE,`due_day` integer,`name` text,"
    "`debt_type` text,`total` text,`monthly_min` text,`monthly_actual` text,`interest` text,"
    "PRIMARY KEY (`id`))";

constexpr const char* kCreateIndexSql =
    "CREATE INDEX `idx_go_bills_id` ON `go_bills`(`id`)";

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
      if (bill.ID != 0) {
        sql = statements::kSelectTotal;
        storedTotal.bind(1, bill.ID);
        if (storedTotal.executeStep()) rebalanced = !SameBalance(storedTotal.getColumn(0).getString(), bill.Total);
        storedTotal.reset();
      }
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

namespace {

bool BalanceDatesTableExists(SQLite::Database& database) {
  SQLite::Statement query(database, statements::kBalanceDatesTableExists);
  return query.executeStep() && query.getColumn(0).getInt() > 0;
}

}  // namespace

// The debt's ledger entries and balance date go in the same transaction as its row.
base::Status DeleteSQLiteDebts(const std::string& path, int64_t id) {
  OpenedDatabase opened = OpenForWriting(path);
  if (!opened.status.ok()) return opened.status;
  const char* sql = "BEGIN IMMEDIATE";
  const base::Status deleted = Guarded(sql, [&] {
    SQLite::Transaction transaction(*opened.database, SQLite::TransactionBehavior::IMMEDIATE);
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
    sql = statements::kKeptPlanDebtsTableExists;
    SQLite::Statement keptExists(*opened.database, statements::kKeptPlanDebtsTableExists);
    if (keptExists.executeStep() && keptExists.getColumn(0).getInt() > 0) {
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

}  // namespace debt
