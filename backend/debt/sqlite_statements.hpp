#pragma once

namespace debt::statements {

// The store's read and write statements; the benchmark's raw-SQLite baseline runs the same.

inline constexpr const char* kSelectAll =
    "SELECT `id`,`due_day`,`name`,`debt_type`,`total`,`monthly_min`,`monthly_actual`,"
    "`interest` FROM `go_bills`";

// A NULL `id` lets SQLite number the row; an existing `id` has its row overwritten.
inline constexpr const char* kUpsert =
    "INSERT INTO `go_bills` (`due_day`,`name`,`debt_type`,`total`,`monthly_min`,"
    "`monthly_actual`,`interest`,`id`) VALUES (?,?,?,?,?,?,?,?) ON CONFLICT (`id`) DO UPDATE SET "
    "`due_day`=excluded.`due_day`,`name`=excluded.`name`,`debt_type`=excluded.`debt_type`,"
    "`total`=excluded.`total`,`monthly_min`=excluded.`monthly_min`,"
    "`monthly_actual`=excluded.`monthly_actual`,`interest`=excluded.`interest` RETURNING `id`";

}  // namespace debt::statements
