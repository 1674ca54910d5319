#include "backend/debt/legacy_import.hpp"

#include <sys/stat.h>

#include <filesystem>

#include "backend/debt/go_bill_json.hpp"
#include "backend/debt/sqlite_store.hpp"
#include "base/atomic_file.hpp"
#include "base/home.hpp"
#include "base/log.hpp"

namespace debt {

std::vector<OldDebtItem> OldLoadJsonFile(const std::string& path) {
  const std::filesystem::path file(path);
  return OldGetJsonFileDebts(file.parent_path().string(), file.filename().string());
}

std::vector<OldDebtItem> OldGetJsonFileDebts(const std::string& directory,
                                             const std::string& fileName) {
  std::string contents;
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
    if (!dueStatus.ok()) base::LogError(dueStatus.message());
  }
  base::LogInfo("Adding total of " + std::to_string(bills.size()) + " debts to sqlite db...");
  SaveSQLiteDebts(databasePath, bills);
}

void ImportLegacyFile(const std::string& legacyPath, const std::string& databasePath) {
  const std::filesystem::path legacy(legacyPath);
  struct stat info {};
  if (stat(legacyPath.c_str(), &info) != 0) {
    const std::filesystem::path withoutExtension = legacy.parent_path() / legacy.stem();
    base::LogWarning("No " + withoutExtension.string() + " found. Creating empty db.\n");
    return;
  }
  base::LogInfo("Converting " + legacy.filename().string() + " to sqlite\n");
  ConvertOldJsonToSqlite(legacyPath, databasePath);
}

}  // namespace debt
