#pragma once

namespace debt::statements {

// The store's read and write statements; the benchmark's raw-SQLite baseline runs the same.

// The debts' table and its index, as a new database gets them.
inline constexpr const char* kCreateGoBills =
    "CREATE TABLE `go_bills` (`id` integer UNIQUE,`due_day` integer,`name` text,"
    "`debt_type` text,`total` text,`monthly_min` text,`monthly_actual` text,`interest` text,"
    "PRIMARY KEY (`id`))";
inline constexpr const char* kCreateGoBillsIndex = "CREATE INDEX `idx_go_bills_id` ON `go_bills`(`id`)";

inline constexpr const char* kSelectAll =
    "SELECT `id`,`due_day`,`name`,`debt_type`,`total`,`monthly_min`,`monthly_actual`,"
    "`interest` FROM `go_bills`";

inline constexpr const char* kSelectOne =
    "SELECT `id`,`due_day`,`name`,`debt_type`,`total`,`monthly_min`,`monthly_actual`,"
    "`interest` FROM `go_bills` WHERE `id` = ?";

inline constexpr const char* kUpdateTotal = "UPDATE `go_bills` SET `total` = ? WHERE `id` = ?";

// A NULL `id` lets SQLite number the row; an existing `id` has its row overwritten.
inline constexpr const char* kUpsert =
    "INSERT INTO `go_bills` (`due_day`,`name`,`debt_type`,`total`,`monthly_min`,"
    "`monthly_actual`,`interest`,`id`) VALUES (?,?,?,?,?,?,?,?) ON CONFLICT (`id`) DO UPDATE SET "
    "`due_day`=excluded.`due_day`,`name`=excluded.`name`,`debt_type`=excluded.`debt_type`,"
    "`total`=excluded.`total`,`monthly_min`=excluded.`monthly_min`,"
    "`monthly_actual`=excluded.`monthly_actual`,`interest`=excluded.`interest` RETURNING `id`";

// The ledger's entries against the debts, beside `go_bills` in the same file (the ledger
// creates and fills the table).
inline constexpr const char* kPaymentsTableExists =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'payments'";

// A deleted debt takes its payments along, so a later debt given the same `id` starts with
// no history.
inline constexpr const char* kDeletePaymentsOfDebt = "DELETE FROM `payments` WHERE `debt_id` = ?";

// The debts of the plans the user kept (the planner creates and fills the table). A deleted
// debt stays in them, marked: a later debt given the same `id` is not the one planned.
inline constexpr const char* kKeptPlanDebtsTableExists =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'kept_plan_debts'";
inline constexpr const char* kMarkKeptDebtDeleted = "UPDATE `kept_plan_debts` SET `deleted` = 1 WHERE `debt_id` = ?";

// The day each debt's Total Amount was last known to be true: the day the debt was created,
// its total last edited, or its latest ledger entry dated. A debt without a row (one from a
// file older than the table) has no such day yet.
inline constexpr const char* kCreateBalanceDatesTable =
    "CREATE TABLE IF NOT EXISTS `balance_dates` (`debt_id` INTEGER PRIMARY KEY, `known_on` TEXT NOT NULL)";
inline constexpr const char* kBalanceDatesTableExists =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'balance_dates'";
// A debt's row and its balance date (NULL when it has none), in one read.
inline constexpr const char* kSelectOneWithBalanceDate =
    "SELECT g.`id`,g.`due_day`,g.`name`,g.`debt_type`,g.`total`,g.`monthly_min`,g.`monthly_actual`,"
    "g.`interest`,b.`known_on` FROM `go_bills` g LEFT JOIN `balance_dates` b ON b.`debt_id` = g.`id` "
    "WHERE g.`id` = ?";
inline constexpr const char* kSelectBalanceDate = "SELECT `known_on` FROM `balance_dates` WHERE `debt_id` = ?";
inline constexpr const char* kSetBalanceDate =
    "INSERT INTO `balance_dates` (`debt_id`,`known_on`) VALUES (?,?) "
    "ON CONFLICT (`debt_id`) DO UPDATE SET `known_on`=excluded.`known_on`";
inline constexpr const char* kDeleteBalanceDate = "DELETE FROM `balance_dates` WHERE `debt_id` = ?";

inline constexpr const char* kSelectTotal = "SELECT `total` FROM `go_bills` WHERE `id` = ?";

}  // namespace debt::statements
