#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <SQLiteCpp/Database.h>

#include "backend/debt/go_bill.hpp"
#include "base/status.hpp"

namespace debt {

// The SQLite debt database <home>/<name>.db, table `go_bills`. Every function opens its own
// connection and closes it before returning; the caller keeps calls from overlapping.

// Reads every row in table order; on the first run creates the database and imports the
// legacy file once. Never fails: problems are logged and give an empty list.
std::vector<GoBill> LoadSqliteDB(const std::string& name);

// Opens the database at `path` and creates the table and its index when missing; null when
// that fails. A failed open is logged here; a failed creation is not, and `whyNot`, when
// given, receives its reason.
std::unique_ptr<SQLite::Database> CreateSQLiteStore(const std::string& path,
                                                    std::string* whyNot = nullptr);

// Upserts every record in one transaction, in list order, and writes the identities of the
// rows into the records. On failure nothing is written, the records keep their identities,
// and the failure is logged and returned.
base::Status SaveSQLiteDebts(const std::string& name, std::vector<GoBill>& bills);

// Deletes the rows with identity `id`; no such row is no failure.
base::Status DeleteSQLiteDebts(const std::string& name, int64_t id);

}  // namespace debt
