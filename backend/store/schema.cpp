#include "backend/store/schema.hpp"

#include <string>
#include <vector>

#include "backend/store/connection.hpp"

namespace store {
namespace {

// The debts' table as the first release created it; it is never altered.
constexpr const char* kCreateGoBills =
    "CREATE TABLE `go_bills` (`id` integer UNIQUE,`due_day` integer,`name` text,"
    "`debt_type` text,`total` text,`monthly_min` text,`monthly_actual` text,`interest` text,"
    "PRIMARY KEY (`id`))";
constexpr const char* kCreateGoBillsIndex = "CREATE INDEX `idx_go_bills_id` ON `go_bills`(`id`)";

constexpr const char* kCreateBalanceDates =
    "CREATE TABLE IF NOT EXISTS `balance_dates` (`debt_id` INTEGER PRIMARY KEY, `known_on` TEXT NOT NULL)";

// One row per ledger entry of any kind; its name is older than charges and statements.
constexpr const char* kCreatePayments =
    "CREATE TABLE IF NOT EXISTS `payments` (`id` INTEGER PRIMARY KEY, `debt_id` INTEGER NOT NULL, "
    "`paid_on` TEXT NOT NULL, `amount` TEXT NOT NULL, `balance_before` TEXT NOT NULL, "
    "`balance_after` TEXT NOT NULL, `created_at` TEXT NOT NULL)";
constexpr const char* kCreatePaymentsIndex =
    "CREATE INDEX IF NOT EXISTS `idx_payments_debt_id` ON `payments`(`debt_id`, `id`)";

// `known_before` is the debt's balance date before the entry (NULL: it had none), which an
// undo puts back.
constexpr struct {
  const char* name;
  const char* add;
} kLedgerColumns[] = {
    {"kind", "ALTER TABLE `payments` ADD COLUMN `kind` TEXT NOT NULL DEFAULT 'payment'"},
    {"interest", "ALTER TABLE `payments` ADD COLUMN `interest` TEXT NOT NULL DEFAULT '0.00'"},
    {"note", "ALTER TABLE `payments` ADD COLUMN `note` TEXT NOT NULL DEFAULT ''"},
    {"known_before", "ALTER TABLE `payments` ADD COLUMN `known_before` TEXT DEFAULT NULL"},
};

constexpr const char* kCreateKeptPlans =
    "CREATE TABLE IF NOT EXISTS `kept_plans` (`id` INTEGER PRIMARY KEY, `kept_on` TEXT NOT NULL, "
    "`created_at` TEXT NOT NULL, `request` TEXT NOT NULL, `start` TEXT NOT NULL, `months` INTEGER, "
    "`scheduled_months` INTEGER NOT NULL, `strategy` TEXT NOT NULL, `budget` TEXT NOT NULL)";
// `planned` 0: a debt stored when the plan was kept that the plan left out; its balances are
// empty. `deleted` 1: the debt was deleted since, so a later debt given its id is not taken
// for it.
constexpr const char* kCreateKeptPlanDebts =
    "CREATE TABLE IF NOT EXISTS `kept_plan_debts` (`plan_id` INTEGER NOT NULL, `debt_id` INTEGER NOT NULL, "
    "`name` TEXT NOT NULL, `planned` INTEGER NOT NULL, `start_balance` TEXT NOT NULL, `balances` BLOB NOT NULL, "
    "`deleted` INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (`plan_id`, `debt_id`))";

// One JSON object per debt that has terms, as the planner reads them.
constexpr const char* kCreateTerms =
    "CREATE TABLE IF NOT EXISTS `debt_terms` (`debt_id` INTEGER PRIMARY KEY, `terms` TEXT NOT NULL)";

// Entries posted from a lender's statement file keep where they came from (`origin`, the
// same each time the file is read; NULL for the statement entry closing an import) and the
// import that posted them. The entries' own table keeps its columns, so files and exports
// that never held an import keep their shape.
constexpr const char* kCreateImportedEntries =
    "CREATE TABLE IF NOT EXISTS `imported_entries` (`entry_id` INTEGER PRIMARY KEY, `debt_id` INTEGER NOT NULL, "
    "`import_id` INTEGER NOT NULL, `origin` TEXT DEFAULT NULL)";
constexpr const char* kCreateImportedEntriesIndex =
    "CREATE INDEX IF NOT EXISTS `idx_imported_entries_debt` ON `imported_entries`(`debt_id`, `origin`)";
// One row per statement imported: its statement's date (the last line's without a closing
// balance), and the debt's Total Amount and balance date before it, which an undo puts back.
constexpr const char* kCreateImports =
    "CREATE TABLE IF NOT EXISTS `statement_imports` (`id` INTEGER PRIMARY KEY, `debt_id` INTEGER NOT NULL, "
    "`statement_on` TEXT NOT NULL, `file_name` TEXT NOT NULL, `entries` INTEGER NOT NULL, "
    "`total_before` TEXT NOT NULL, `known_before` TEXT DEFAULT NULL, `started` INTEGER NOT NULL DEFAULT 0, "
    "`created_at` TEXT NOT NULL)";
// The choices last used to read a statement for each debt, as a JSON object.
constexpr const char* kCreateImportChoices =
    "CREATE TABLE IF NOT EXISTS `import_choices` (`debt_id` INTEGER PRIMARY KEY, `choices` TEXT NOT NULL)";
// A missed payment the user let go, by debt and month (YYYY-MM), so it is not listed again.
constexpr const char* kCreateDismissals =
    "CREATE TABLE IF NOT EXISTS `missed_dismissals` (`debt_id` INTEGER NOT NULL, `month` TEXT NOT NULL, "
    "`dismissed_at` TEXT NOT NULL, PRIMARY KEY (`debt_id`, `month`))";
// Each payment event the calendar exported, by debt and month, with the date and amount it
// had then and its SEQUENCE, which grows when a later export moves either.
constexpr const char* kCreateCalendarEvents =
    "CREATE TABLE IF NOT EXISTS `calendar_events` (`debt_id` INTEGER NOT NULL, `month` TEXT NOT NULL, "
    "`due` TEXT NOT NULL, `amount` TEXT NOT NULL, `sequence` INTEGER NOT NULL, PRIMARY KEY (`debt_id`, `month`))";

// Files from before the version was kept may hold any of these tables already, so each step
// makes only what is missing.
void AddDebts(Connection& connection) {
  if (connection.HasTable("go_bills")) return;
  connection.Run(kCreateGoBills);
  connection.Run(kCreateGoBillsIndex);
}

void AddBalanceDates(Connection& connection) { connection.Run(kCreateBalanceDates); }

void AddPayments(Connection& connection) {
  connection.Run(kCreatePayments);
  connection.Run(kCreatePaymentsIndex);
}

void AddLedgerColumns(Connection& connection) {
  std::vector<std::string> columns;
  Statement query(connection, "SELECT `name` FROM pragma_table_info('payments')");
  while (query.executeStep()) columns.push_back(query.getColumn(0).getString());
  for (const auto& column : kLedgerColumns) {
    bool present = false;
    for (const std::string& name : columns) present = present || name == column.name;
    if (!present) connection.Run(column.add);
  }
}

void AddKeptPlans(Connection& connection) {
  connection.Run(kCreateKeptPlans);
  connection.Run(kCreateKeptPlanDebts);
}

void AddTerms(Connection& connection) { connection.Run(kCreateTerms); }

void AddImports(Connection& connection) {
  connection.Run(kCreateImportedEntries);
  connection.Run(kCreateImportedEntriesIndex);
  connection.Run(kCreateImports);
  connection.Run(kCreateImportChoices);
}

void AddDismissals(Connection& connection) {
  connection.Run(kCreateDismissals);
  connection.Run(kCreateCalendarEvents);
}

// Step n makes version n.
constexpr void (*kSteps[])(Connection&) = {AddDebts, AddBalanceDates, AddPayments, AddLedgerColumns, AddKeptPlans,
                                           AddTerms, AddImports, AddDismissals};
static_assert(std::size(kSteps) == static_cast<size_t>(kNewest));

// A file of version 0 is the program's when it holds the debts' table, or holds nothing
// and may start empty.
bool MayGrow(Connection& connection, bool mayStartEmpty) {
  if (connection.HasTable("go_bills")) return true;
  return mayStartEmpty && connection.Integer("SELECT count(*) FROM sqlite_master") == 0;
}

}  // namespace

int Migrate(Connection& connection, Version need, bool mayStartEmpty) {
  const int target = static_cast<int>(need);
  for (;;) {
    // The version is read inside the write transaction, so a wait for another writer is the
    // transaction's and the step is never made twice.
    Transaction transaction(connection, Transaction::Kind::Write);
    const int version = connection.Version();
    if (version >= target || version > static_cast<int>(kNewest)) return version;
    if (version == 0 && !MayGrow(connection, mayStartEmpty)) return version;
    kSteps[version](connection);
    connection.Run("PRAGMA user_version = " + std::to_string(version + 1));
    transaction.Commit();
  }
}

}  // namespace store
