#pragma once

namespace debt::statements {

// The debts' read and write statements; the benchmark's raw-SQLite baseline runs the same.
// The tables themselves are made by the store's schema.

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

// In the upsert's order, so that one binder serves both.
inline constexpr const char* kInsert =
    "INSERT INTO `go_bills` (`due_day`,`name`,`debt_type`,`total`,`monthly_min`,`monthly_actual`,"
    "`interest`,`id`) VALUES (?,?,?,?,?,?,?,?)";

inline constexpr const char* kDelete = "DELETE FROM `go_bills` WHERE `id` = ?";

inline constexpr const char* kSelectTotal = "SELECT `total` FROM `go_bills` WHERE `id` = ?";
inline constexpr const char* kSelectTotals = "SELECT `id`,`total` FROM `go_bills`";

// The day each debt's Total Amount was last known to be true: the day the debt was created,
// its total last edited, or its latest ledger entry dated. A debt without a row (one from a
// file older than the table) has no such day yet.
inline constexpr const char* kSelectOneWithBalanceDate =
    "SELECT g.`id`,g.`due_day`,g.`name`,g.`debt_type`,g.`total`,g.`monthly_min`,g.`monthly_actual`,"
    "g.`interest`,b.`known_on` FROM `go_bills` g LEFT JOIN `balance_dates` b ON b.`debt_id` = g.`id` "
    "WHERE g.`id` = ?";
inline constexpr const char* kSelectBalanceDate = "SELECT `known_on` FROM `balance_dates` WHERE `debt_id` = ?";
inline constexpr const char* kSetBalanceDate =
    "INSERT INTO `balance_dates` (`debt_id`,`known_on`) VALUES (?,?) "
    "ON CONFLICT (`debt_id`) DO UPDATE SET `known_on`=excluded.`known_on`";
inline constexpr const char* kDeleteBalanceDate = "DELETE FROM `balance_dates` WHERE `debt_id` = ?";

// Every debt with its balance date (NULL when it has none), every column as stored.
inline constexpr const char* kSelectAllDated =
    "SELECT g.*, b.`known_on` FROM `go_bills` g LEFT JOIN `balance_dates` b ON b.`debt_id` = g.`id` "
    "ORDER BY g.`id`";

}  // namespace debt::statements
