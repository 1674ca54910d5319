#pragma once

namespace debt::statements {

// The store's read and write statements; the benchmark's raw-SQLite baseline runs the same.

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

// The payments recorded against the debts, beside `go_bills` in the same file. Amounts and
// balances are texts with two decimals, `paid_on` is YYYY-MM-DD and `created_at` the UTC
// moment of recording. Both statements do nothing when the table is there already.
inline constexpr const char* kCreatePaymentsTable =
    "CREATE TABLE IF NOT EXISTS `payments` (`id` INTEGER PRIMARY KEY, `debt_id` INTEGER NOT NULL, "
    "`paid_on` TEXT NOT NULL, `amount` TEXT NOT NULL, `balance_before` TEXT NOT NULL, "
    "`balance_after` TEXT NOT NULL, `created_at` TEXT NOT NULL)";
inline constexpr const char* kCreatePaymentsIndex =
    "CREATE INDEX IF NOT EXISTS `idx_payments_debt_id` ON `payments`(`debt_id`, `id`)";

inline constexpr const char* kPaymentsTableExists =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'payments'";

// A deleted debt takes its payments along, so a later debt given the same `id` starts with
// no history.
inline constexpr const char* kDeletePaymentsOfDebt = "DELETE FROM `payments` WHERE `debt_id` = ?";

}  // namespace debt::statements
