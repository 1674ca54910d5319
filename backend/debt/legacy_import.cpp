#include "backend/debt/legacy_import.hpp"

#include <sys/stat.h>

#include <filesystem>

#include "backend/debt/go_bill_json.hpp"
#include "backend/debt/sqlite_store.hpp"
#include "backend/support/atomic_file.hpp"
#include "backend/support/home.hpp"
#include "backend/support/log.hpp"

namespace debt {

std::vector<OldDebtItem> OldLoadJsonFile(const std::string& path) {
  const std::filesystem::path file(path);
  return OldGetJsonFileDebts(file.parent_path().string(), file.filename().string());
}

std::vector<OldDebtItem> OldGetJsonFileDebts(const std::string& directory,
                                             const std::string& fileName) {
  std::string contents;
  if (!support::ReadWholeFile(support::JoinPath(directory, fileName), contents).ok()) return {};
  Decoded<OldDebtItem> decoded = DecodeOldDebtItems(contents);
  if (!decoded.status.ok()) support::LogError(decoded.status.message());
  support::LogInfo("Loaded " + std::to_string(decoded.records.size()) + " debts from " +
                   fileName + "\n");
  return std::move(decoded.records);
}

void ConvertOldJsonToSqlite(const std::string& legacyPath, const std::string& databasePath) {
  std::vector<GoBill> bills;
  for (const OldDebtItem& old : OldLoadJsonFile(legacyPath)) {
    support::LogInfo("Adding " + old.Name + " to sqlite db...");
    support::Status dueStatus = support::Status::Ok();
    bills.push_back(ConvertOldDebtItem(old, dueStatus));
    if (!dueStatus.ok()) support::LogError(dueStatus.message());
  }
  support::LogInfo("Adding total of " + std::to_string(bills.size()) + " debts to sqlite db...");
  SaveSQLiteDebts(databasePath, bills);
}

void ImportLegacyFile(const std::string& legacyPath, const std::string& databasePath) {
  const std::filesystem::path legacy(legacyPath);
  struct stat info {};
  if (stat(legacyPath.c_str(), &info) != 0) {
    const std::filesystem::path withoutExtension = legacy.parent_path() / legacy.stem();
    support::LogWarning("No " + withoutExtension.string() + " found. Creating empty db.\n");
    return;
  }
  support::LogInfo("Converting " + legacy.filename().string() + " to sqlite\n");
  ConvertOldJsonToSqlite(legacyPath, databasePath);
}

}  // namespace debt
