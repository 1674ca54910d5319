#pragma once

#include <string>
#include <vector>

#include "backend/debt/go_bill.hpp"

namespace debt {

// The legacy debt file, read once: when the SQLite store has just created its database.
// Nothing here reports a failure; each step logs and gives what it has.

std::vector<OldDebtItem> OldLoadJsonFile(const std::string& path);
std::vector<OldDebtItem> OldGetJsonFileDebts(const std::string& directory,
                                             const std::string& fileName);

// Converts every legacy record and saves them all into the database at `databasePath`.
void ConvertOldJsonToSqlite(const std::string& legacyPath, const std::string& databasePath);

// The first-run step of the SQLite store: imports the legacy file at `legacyPath` when there
// is one, and says which of the two happened.
void ImportLegacyFile(const std::string& legacyPath, const std::string& databasePath);

}  // namespace debt
