#include "backend/debt/sqlite_store.hpp"

#include <algorithm>
#include <numeric>

#include "backend/debt/debt_rows.hpp"
#include "backend/debt/sqlite_statements.hpp"
#include "backend/debt/terms_store.hpp"
#include "base/file_system.hpp"
#include "base/home.hpp"
#include "base/log.hpp"
#include "base/money.hpp"

namespace debt {
namespace {

// The ledger's entries and the kept plans, which a deleted debt takes along or marks. Their
// tables come with later versions of the schema than the debts need, so they may be missing.
constexpr const char* kSelectEntriesOfDebt = "SELECT * FROM `payments` WHERE `debt_id` = ? ORDER BY `id`";
constexpr const char* kCountEntriesOfDebt = "SELECT count(*) FROM `payments` WHERE `debt_id` = ?";
// A deleted debt takes its entries along, so a later debt given the same `id` starts with no
// history.
constexpr const char* kDeleteEntriesOfDebt = "DELETE FROM `payments` WHERE `debt_id` = ?";
// Its statement imports and the choices they remembered go too.
constexpr const char* kDeleteImportedOfDebt = "DELETE FROM `imported_entries` WHERE `debt_id` = ?";
constexpr const char* kDeleteImportsOfDebt = "DELETE FROM `statement_imports` WHERE `debt_id` = ?";
constexpr const char* kDeleteImportChoicesOfDebt = "DELETE FROM `import_choices` WHERE `debt_id` = ?";
constexpr const char* kEntryIdTaken = "SELECT count(*) FROM `payments` WHERE `id` = ?";
// A deleted debt stays in the kept plans, marked: a later debt given the same `id` is not the
// one planned.
constexpr const char* kMarkKeptDebtDeleted = "UPDATE `kept_plan_debts` SET `deleted` = 1 WHERE `debt_id` = ?";
constexpr const char* kSelectPlansOfDebt =
    "SELECT `plan_id` FROM `kept_plan_debts` WHERE `debt_id` = ? AND `deleted` = 0 ORDER BY `plan_id`";
constexpr const char* kUnmarkKeptDebt =
    "UPDATE `kept_plan_debts` SET `deleted` = 0 WHERE `plan_id` = ? AND `debt_id` = ?";

bool IsEmptyFile(const std::string& path) { return base::RegularFileSize(path) == uint64_t{0}; }

base::Status LoggedFailure(std::string_view operation, const std::string& path, const base::Status& cause) {
  std::string text(operation);
  text += " " + path + ": " + cause.message();
  base::LogError(text);
  return base::Status::Failure(std::move(text));
}

// The failure of a load of an existing file, logged.
base::Status Unreadable(const std::string& path, const base::Status& cause) {
  std::string text = path + " cannot be read: " + cause.message();
  base::LogError(text);
  return base::Status::Failure(std::move(text));
}

base::StatusOr<std::vector<GoBill>> ReadAllRows(::store::Connection& connection, const std::string& path) {
  std::vector<GoBill> bills;
  const base::Status read = ::store::Guarded([&] {
    ::store::Statement query(connection, statements::kSelectAll);
    while (query.executeStep()) bills.push_back(ReadRow(query));
  });
  if (read.ok()) return bills;
  return Unreadable(path, read);
}

constexpr const char* kInsertCorrection =
    "INSERT INTO `payments` (`debt_id`,`paid_on`,`amount`,`balance_before`,`balance_after`,`created_at`,`kind`,"
    "`interest`,`note`,`known_before`) VALUES (?,?,?,?,?,?,'correction','0.00','Total edited',?)";

// An edit that moves a debt's total is an entry of the ledger (when the file has its
// tables): the difference, dated `today`, written with the row so that the entries still end
// at the total and Undo can take the edit back. Totals that are not amounts move nothing.
void WriteCorrection(::store::Connection& connection, int64_t id, const std::string& before, const std::string& after,
                     const std::string& today) {
  const std::optional<base::Cents> was = base::ReadCents(before);
  const std::optional<base::Cents> is = base::ReadCents(after);
  if (!was || !is || connection.Version() < static_cast<int>(::store::Version::Ledger)) return;
  const std::optional<DatedDebt> dated = ReadDatedDebt(connection, id);
  ::store::Statement insert(connection, kInsertCorrection);
  insert.bind(1, id);
  insert.bind(2, today);
  insert.bind(3, base::CentsText(*is - *was));
  insert.bind(4, base::CentsText(*was));
  insert.bind(5, base::CentsText(*is));
  insert.bind(6, base::UtcTimestampNow());
  if (dated && dated->balanceDate) insert.bind(7, *dated->balanceDate);
  else insert.bind(7);
  insert.exec();
}

// Whether a total stored as `before` and written as `after` still tells the same balance:
// "400" and "400.00" do; texts that are not amounts only when they are the same text.
bool SameBalance(const std::string& before, const std::string& after) {
  const std::optional<base::Cents> was = base::ReadCents(before);
  const std::optional<base::Cents> is = base::ReadCents(after);
  // Amounts are compared in cents only when both texts can be read. "400" against "n/a" falls back
  // to comparing the texts, which differ, so the balance counts as changed.
  return was && is ? *was == *is : before == after;
}

// Writes the records at `positions` in one transaction; their identities come back in order.
// A record that is new or has another balance than the stored row gets `today` as its balance
// date.
base::Status UpsertAt(::store::Connection& connection, const std::vector<GoBill>& bills,
                      const std::vector<size_t>& positions, std::vector<int64_t>& ids, const base::Date& today) {
  return ::store::Guarded([&] {
    ::store::Transaction transaction(connection, ::store::Transaction::Kind::Write);
    ::store::Statement storedTotal(connection, statements::kSelectTotal);
    ::store::Statement upsert(connection, statements::kUpsert);
    std::optional<::store::Statement> setDate;
    const std::string todayText = base::DateText(today);
    for (const size_t position : positions) {
      const GoBill& bill = bills.at(position);
      bool rebalanced = true;
      std::optional<std::string> totalBefore;  // of a stored row
      if (bill.ID != 0) {
        storedTotal.bind(1, bill.ID);
        if (storedTotal.executeStep()) {
          totalBefore = storedTotal.getColumn(0).getString();
          rebalanced = !SameBalance(*totalBefore, bill.Total);
        }
        storedTotal.reset();
      }
      if (rebalanced && totalBefore) WriteCorrection(connection, bill.ID, *totalBefore, bill.Total, todayText);
      BindBill(upsert, bill);
      if (!upsert.executeStep()) throw ::store::StatementFailure(statements::kUpsert, "the upsert reported no row");
      ids.push_back(upsert.getColumn(0).getInt64());
      upsert.reset();
      if (!rebalanced) continue;
      if (!setDate) setDate.emplace(connection, statements::kSetBalanceDate);
      setDate->bind(1, ids.back());
      setDate->bind(2, todayText);
      setDate->exec();
      setDate->reset();
    }
    transaction.Commit();
  });
}

base::Status OpenFailure(const std::string& path, const base::Status& cause) {
  // Builds the text without logging it; the callers do that.
  return base::Status::Failure("open " + path + ": " + cause.message());
}

// First run: creates the database, then runs the caller's first-run step.
std::unique_ptr<::store::Connection> CreateOnFirstRun(const std::string& path, const FirstRun& firstRun) {
  base::LogWarning("File does not exist");
  auto connection = CreateSQLiteStore(path);
  if (!connection) {
    // An empty file left behind would never get its table: the next start tries again.
    if (IsEmptyFile(path)) base::RemoveFile(path);
    return nullptr;
  }
  base::LogInfo(base::FileNameOf(path) + " created\n");
  if (firstRun) firstRun();
  return connection;
}

// Only the first-run load creates the file: an empty one made by a save or a delete would
// never get its table.
::store::Opened OpenLogged(const std::string& path, ::store::Version need,
                          ::store::Access access = ::store::Access::Write) {
  ::store::Opened opened = ::store::Open(path, need, access);
  if (!opened.status.ok()) {
    opened.status = OpenFailure(path, opened.status);
    base::LogError(opened.status.message());
  }
  return opened;
}

// An existing file that cannot be read is kept as it is, never repaired or replaced. Reading
// the debts needs nothing newer than the file holds: a load never writes.
base::StatusOr<std::vector<GoBill>> LoadExisting(const std::string& path) {
  base::LogDebug("File exists");
  ::store::Opened opened = ::store::Open(path, ::store::Version::None, ::store::Access::Read);
  if (!opened.status.ok()) return Unreadable(path, opened.status);
  return ReadAllRows(*opened.connection, path);
}

std::vector<size_t> EveryPosition(size_t count) {
  std::vector<size_t> positions(count);
  // A count of 3 gives 0, 1, 2, and a count of 0 gives an empty list.
  std::iota(positions.begin(), positions.end(), size_t{0});
  return positions;
}

// What deleting `id` takes along, read before it goes.
DeletedDebt ReadDeletedDebt(::store::Connection& connection, int64_t id) {
  DeletedDebt taken;
  if (std::optional<DatedDebt> dated = ReadDatedDebt(connection, id)) {
    taken.bill = std::move(dated->bill);
    taken.balanceDate = std::move(dated->balanceDate);
  }
  taken.terms = ReadTermsOf(connection, id);
  if (connection.HasTable("payments")) {
    ::store::Statement entries(connection, kSelectEntriesOfDebt);
    entries.bind(1, id);
    taken.entries = ::store::ReadRows(entries);
  }
  if (connection.HasTable("kept_plan_debts")) {
    ::store::Statement plans(connection, kSelectPlansOfDebt);
    plans.bind(1, id);
    while (plans.executeStep()) taken.keptPlans.push_back(plans.getColumn(0).getInt64());
  }
  return taken;
}

// Runs `sql` for the debt `id` when `table` is there.
void RunForDebt(::store::Connection& connection, const char* table, const char* sql, int64_t id) {
  if (!connection.HasTable(table)) return;
  ::store::Statement statement(connection, sql);
  statement.bind(1, id);
  statement.exec();
}

// Inserts the entries of a deleted debt, each with its own identity when that is free again.
void PutBackEntries(::store::Connection& connection, const StoredRows& entries) {
  if (entries.rows.empty()) return;
  if (!connection.HasTable("payments")) throw ::store::StatementFailure("", "the ledger's table is gone");
  ::store::RowWriter writer(connection, "payments");
  ::store::Statement taken(connection, kEntryIdTaken);
  for (const std::vector<StoredValue>& row : entries.rows) {
    ::store::NamedValues values;
    for (size_t i = 0; i < row.size(); ++i) {
      if (entries.columns[i] == "id") {
        taken.bind(1, row[i].integer);
        const bool free = taken.executeStep() && taken.getColumn(0).getInt() == 0;
        taken.reset();
        if (!free) continue;
      }
      values.emplace_back(entries.columns[i], row[i]);
    }
    writer.Write(values);
  }
}

}  // namespace

base::StatusOr<std::vector<GoBill>> LoadSqliteDB(const std::string& path, const FirstRun& firstRun) {
  if (base::PathExists(path)) return LoadExisting(path);
  auto connection = CreateOnFirstRun(path, firstRun);
  if (!connection) return std::vector<GoBill>{};
  return ReadAllRows(*connection, path);
}

std::optional<FileMark> MarkOf(const std::string& path) {
  // These are SQLite's rollback journal and write-ahead log. While either exists, the main file
  // alone may not tell the current state: with a write-ahead log, committed changes can still be
  // waiting in it.
  for (const char* beside : {"-journal", "-wal"}) {
    if (base::PathExists(path + beside)) return std::nullopt;
  }
  const std::optional<base::FileIdentity> identity = base::IdentityOf(path);
  if (!identity) return std::nullopt;
  // Big-endian, 24 bytes into the database header; a file shorter than that reads as 0.
  const std::optional<std::string> header = base::ReadFileAt(path, 24, 4);
  if (!header) return std::nullopt;
  // Unsigned bytes keep a value such as 0xFF at 255 in the shifts below, where a signed char would
  // give -1. The bytes 0, 0, 1, 2 make 1 * 256 + 2 = 258.
  unsigned char counter[4] = {};
  std::copy(header->begin(), header->end(), counter);
  return FileMark{*identity, uint32_t{counter[0]} << 24 | uint32_t{counter[1]} << 16 |
                                 uint32_t{counter[2]} << 8 | counter[3]};
}

// A second copy of the program starting at the same moment waits for the first one's
// migration and finds the table made.
std::unique_ptr<::store::Connection> CreateSQLiteStore(const std::string& path) {
  ::store::Opened opened = ::store::Open(path, ::store::Version::Debts, ::store::Access::Write, ::store::WhenMissing::Create);
  if (!opened.status.ok()) {
    base::LogError(OpenFailure(path, opened.status).message());
    return nullptr;
  }
  return std::move(opened.connection);
}

base::Status SaveSQLiteDebts(const std::string& path, std::vector<GoBill>& bills, const base::Date& today) {
  return SaveSQLiteDebts(path, bills, EveryPosition(bills.size()), today);
}

// The log names the store by its file's base name ("debt"), not by the path.
base::Status SaveSQLiteDebts(const std::string& path, std::vector<GoBill>& bills,
                             const std::vector<size_t>& positions, const base::Date& today) {
  base::LogInfo("Saving to sqlite db at " + base::StemOf(path) + "...");
  ::store::Opened opened = OpenLogged(path, ::store::Version::BalanceDates);
  if (!opened.status.ok()) return opened.status;
  if (positions.empty()) return base::Status::Ok();
  std::vector<int64_t> ids;
  ids.reserve(positions.size());
  const base::Status written = UpsertAt(*opened.connection, bills, positions, ids, today);
  if (!written.ok()) return LoggedFailure("save", path, written);
  for (size_t i = 0; i < positions.size(); ++i) bills[positions[i]].ID = ids[i];
  return base::Status::Ok();
}

// The debt's ledger entries and balance date go in the same transaction as its row.
base::Status DeleteSQLiteDebts(const std::string& path, int64_t id, DeletedDebt* taken) {
  ::store::Opened opened = OpenLogged(path, ::store::Version::BalanceDates);
  if (!opened.status.ok()) return opened.status;
  ::store::Connection& connection = *opened.connection;
  const base::Status deleted = ::store::Guarded([&] {
    ::store::Transaction transaction(connection, ::store::Transaction::Kind::Write);
    if (taken != nullptr) *taken = ReadDeletedDebt(connection, id);
    ::store::Statement remove(connection, statements::kDelete);
    remove.bind(1, id);
    remove.exec();
    RunForDebt(connection, "payments", kDeleteEntriesOfDebt, id);
    RunForDebt(connection, "imported_entries", kDeleteImportedOfDebt, id);
    RunForDebt(connection, "statement_imports", kDeleteImportsOfDebt, id);
    RunForDebt(connection, "import_choices", kDeleteImportChoicesOfDebt, id);
    RunForDebt(connection, "balance_dates", statements::kDeleteBalanceDate, id);
    WriteTermsOf(connection, id, std::nullopt);
    RunForDebt(connection, "kept_plan_debts", kMarkKeptDebtDeleted, id);
    transaction.Commit();
  });
  if (!deleted.ok()) return LoggedFailure("delete", path, deleted);
  return base::Status::Ok();
}

base::StatusOr<int64_t> CountSQLiteEntries(const std::string& path, int64_t id) {
  if (base::PathMissing(path)) return int64_t{0};
  ::store::Opened opened = OpenLogged(path, ::store::Version::None, ::store::Access::Read);
  if (!opened.status.ok()) return opened.status;
  int64_t count = 0;
  const base::Status counted = ::store::Guarded([&] {
    if (!opened.connection->HasTable("payments")) return;
    ::store::Statement query(*opened.connection, kCountEntriesOfDebt);
    query.bind(1, id);
    if (query.executeStep()) count = query.getColumn(0).getInt64();
  });
  if (!counted.ok()) return counted;
  return count;
}

base::Status PutBackSQLiteDebt(const std::string& path, const DeletedDebt& deleted) {
  ::store::Opened opened = OpenLogged(path, ::store::Version::BalanceDates);
  if (!opened.status.ok()) return opened.status;
  ::store::Connection& connection = *opened.connection;
  base::Status refused = base::Status::Ok();
  const base::Status written = ::store::Guarded([&] {
    ::store::Transaction transaction(connection, ::store::Transaction::Kind::Write);
    if (std::optional<GoBill> other = ReadDebt(connection, deleted.bill.ID)) {
      refused = base::Status::Failure("The id " + std::to_string(deleted.bill.ID) + " is in use by \"" +
                                      other->Name + "\" now, so \"" + deleted.bill.Name +
                                      "\" cannot be put back.");
      return;
    }
    InsertDebt(transaction, deleted.bill, deleted.balanceDate);
    PutBackEntries(connection, deleted.entries);
    if (deleted.terms) WriteTermsOf(connection, deleted.bill.ID, deleted.terms);
    if (!deleted.keptPlans.empty() && connection.HasTable("kept_plan_debts")) {
      ::store::Statement unmark(connection, kUnmarkKeptDebt);
      for (const int64_t plan : deleted.keptPlans) {
        unmark.bind(1, plan);
        unmark.bind(2, deleted.bill.ID);
        unmark.exec();
        unmark.reset();
      }
    }
    transaction.Commit();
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
