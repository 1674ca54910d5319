/*
 * Carries the legacy debt file over into the SQLite database. Control runs from the check that the
 * file exists, through reading and decoding, to converting each record and saving them together;
 * problems met while decoding or converting are logged and do not stop the import.
 */
#include "backend/debt/legacy_import.hpp"

#include "backend/debt/go_bill_json.hpp"
#include "backend/debt/sqlite_store.hpp"
#include "base/atomic_file.hpp"
#include "base/file_system.hpp"
#include "base/home.hpp"
#include "base/log.hpp"

namespace debt {

std::vector<OldDebtItem> OldLoadJsonFile(const std::string& path) {
  return OldGetJsonFileDebts(base::FolderOf(path), base::FileNameOf(path));
}

std::vector<OldDebtItem> OldGetJsonFileDebts(const std::string& directory,
                                             const std::string& fileName) {
  std::string contents;
  // A file that cannot be read gives no records, and the conversion then goes on with an empty
  // list.
  if (!base::ReadWholeFile(base::JoinPath(directory, fileName), contents).ok()) return {};
  Decoded<OldDebtItem> decoded = DecodeOldDebtItems(contents);
  if (!decoded.status.ok()) base::LogError(decoded.status.message());
  base::LogInfo("Loaded " + std::to_string(decoded.records.size()) + " debts from " +
                   fileName + "\n");
  return std::move(decoded.records);
}

void ConvertOldJsonToSqlite(const std::string& legacyPath, const std::string& databasePath) {
  std::vector<GoBill> bills;
  for (const OldDebtItem& old : OldLoadJsonFile(legacyPath)) {
    base::LogInfo("Adding " + old.Name + " to sqlite db...");
    base::Status dueStatus = base::Status::Ok();
    bills.push_back(ConvertOldDebtItem(old, dueStatus));
    // The record is already in the list at this point, so a due such as "15th" is logged and the
    // debt is imported with DueDay 0.
    if (!dueStatus.ok()) base::LogError(dueStatus.message());
  }
  base::LogInfo("Adding total of " + std::to_string(bills.size()) + " debts to sqlite db...");
  SaveSQLiteDebts(databasePath, bills);
}

void ImportLegacyFile(const std::string& legacyPath, const std::string& databasePath) {
  // With no legacy file the function returns before anything is saved, leaving the database as it
  // was.
  if (!base::PathExists(legacyPath)) {
    const std::string withoutExtension = base::JoinPath(base::FolderOf(legacyPath), base::StemOf(legacyPath));
    base::LogWarning("No " + withoutExtension + " found. Creating empty db.\n");
    return;
  }
  base::LogInfo("Converting " + base::FileNameOf(legacyPath) + " to sqlite\n");
  ConvertOldJsonToSqlite(legacyPath, databasePath);
}

}  // namespace debt
