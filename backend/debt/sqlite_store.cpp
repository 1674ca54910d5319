#include "backend/debt/sqlite_store.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "backend/debt/json_store.hpp"
#include "backend/debt/sqlite_connection.hpp"
#include "backend/debt/sqlite_statements.hpp"
#include "base/home.hpp"
#include "base/log.hpp"

namespace debt {
namespace {

constexpr const char* kLegacyBaseName = "debt";

constexpr const char* kTableExistsSql =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'go_bills'";

constexpr const char* kCreateTableSql =
    "CREATE TABLE `go_bills` (`id` integer UNIQUE,`due_day` integer,`name` text,"
    "`debt_type` text,`total` text,`monthly_min` text,`monthly_actual` text,`interest` text,"
    "PRIMARY KEY (`id`))";

constexpr const char* kCreateIndexSql =
    "CREATE INDEX `idx_go_bills_id` ON `go_bills`(`id`)";

constexpr const char* kDeleteSql = "DELETE FROM `go_bills` WHERE `id` = ?";

std::string DatabasePath(const std::string& name) { return base::HomePath(name + ".db"); }

bool FileStatusReadable(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

bool IsEmptyFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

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

std::vector<GoBill> ReadAllRows(SQLite::Database& database, const std::string& path) {
  std::vector<GoBill> bills;
  const char* sql = statements::kSelectAll;
  const base::Status read = Guarded(sql, [&] {
    SQLite::Statement query(database, statements::kSelectAll);
    while (query.executeStep()) bills.push_back(ReadRow(query));
  });
  if (read.ok()) return bills;
  LoggedFailure("load", path, read);
  return {};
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

// Writes every record in one transaction; the identities come back in list order.
base::Status UpsertAll(SQLite::Database& database, const std::vector<GoBill>& bills,
                       std::vector<int64_t>& ids) {
  const char* sql = "BEGIN IMMEDIATE";
  return Guarded(sql, [&] {
    SQLite::Transaction transaction(database, SQLite::TransactionBehavior::IMMEDIATE);
    sql = statements::kUpsert;
    SQLite::Statement upsert(database, statements::kUpsert);
    for (const GoBill& bill : bills) {
      BindBill(upsert, bill);
      if (!upsert.executeStep()) throw SQLite::Exception("the upsert reported no row");
      ids.push_back(upsert.getColumn(0).getInt64());
      upsert.reset();
    }
    sql = "COMMIT";
    transaction.commit();
  });
}

// First run: creates the database and imports the legacy file once.
std::unique_ptr<SQLite::Database> CreateOnFirstRun(const std::string& name,
                                                   const std::string& path) {
  base::LogWarning("File does not exist");
  std::string whyNot;
  auto database = CreateSQLiteStore(path, &whyNot);
  if (!database) {
    // An empty file left behind would never get its table: the next start tries again.
    if (IsEmptyFile(path)) unlink(path.c_str());
    if (!whyNot.empty()) base::LogError("create " + path + ": " + whyNot);
    return nullptr;
  }
  base::LogInfo(name + ".db created\n");
  const std::string legacyName = std::string(kLegacyBaseName) + ".json";
  if (!FileStatusReadable(base::HomePath(legacyName))) {
    base::LogWarning("No " + base::HomePath(kLegacyBaseName) +
                     " found. Creating empty db.\n");
  } else {
    base::LogInfo("Converting " + legacyName + " to sqlite\n");
    ConvertOldJsonToSqlite(kLegacyBaseName, name);
  }
  return database;
}

// Only the first-run load creates the file: an empty one made by a save or a delete would
// never get its table.
OpenedDatabase OpenForWriting(const std::string& path) {
  OpenedDatabase opened = OpenDatabase(path, WhenMissing::Fail);
  if (!opened.status.ok()) base::LogError(opened.status.message());
  return opened;
}

std::unique_ptr<SQLite::Database> OpenExisting(const std::string& path) {
  base::LogDebug("File exists");
  OpenedDatabase opened = OpenDatabase(path, WhenMissing::Fail);
  if (!opened.status.ok()) base::LogError(opened.status.message());
  return std::move(opened.database);
}

}  // namespace

std::vector<GoBill> LoadSqliteDB(const std::string& name) {
  const std::string path = DatabasePath(name);
  auto database = FileStatusReadable(path) ? OpenExisting(path) : CreateOnFirstRun(name, path);
  if (!database) return {};
  return ReadAllRows(*database, path);
}

std::unique_ptr<SQLite::Database> CreateSQLiteStore(const std::string& path,
                                                    std::string* whyNot) {
  OpenedDatabase opened = OpenDatabase(path, WhenMissing::Create);
  if (!opened.status.ok()) {
    base::LogError(opened.status.message());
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

base::Status SaveSQLiteDebts(const std::string& name, std::vector<GoBill>& bills) {
  base::LogInfo("Saving to sqlite db at " + name + "...");
  const std::string path = DatabasePath(name);
  OpenedDatabase opened = OpenForWriting(path);
  if (!opened.status.ok()) return opened.status;
  if (bills.empty()) return base::Status::Ok();
  std::vector<int64_t> ids;
  ids.reserve(bills.size());
  const base::Status written = UpsertAll(*opened.database, bills, ids);
  if (!written.ok()) return LoggedFailure("save", path, written);
  for (size_t i = 0; i < bills.size(); ++i) bills[i].ID = ids[i];
  return base::Status::Ok();
}

base::Status DeleteSQLiteDebts(const std::string& name, int64_t id) {
  const std::string path = DatabasePath(name);
  OpenedDatabase opened = OpenForWriting(path);
  if (!opened.status.ok()) return opened.status;
  const char* sql = "BEGIN IMMEDIATE";
  const base::Status deleted = Guarded(sql, [&] {
    SQLite::Transaction transaction(*opened.database, SQLite::TransactionBehavior::IMMEDIATE);
    sql = kDeleteSql;
    SQLite::Statement remove(*opened.database, kDeleteSql);
    remove.bind(1, id);
    remove.exec();
    sql = "COMMIT";
    transaction.commit();
  });
  if (!deleted.ok()) return LoggedFailure("delete", path, deleted);
  return base::Status::Ok();
}

}  // namespace debt
