#include "backend/debt/json_store.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "backend/debt/go_bill_json.hpp"
#include "backend/debt/sqlite_store.hpp"
#include "base/atomic_file.hpp"
#include "base/home.hpp"
#include "base/log.hpp"

namespace debt {
namespace {

std::string HomeOrEmpty() { return base::HomeDirectory().value_or(""); }

bool FileMissing(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace

std::vector<GoBill> LoadJsonFile(const std::string& name) {
  const std::string fileName = name + ".json";
  const std::string directory = HomeOrEmpty();
  if (FileMissing(base::JoinPath(directory, fileName))) {
    base::LogWarning("File does not exist");
    CreateJsonFileStore(directory, fileName);
    base::LogInfo(fileName + " created\n");
    return {};
  }
  base::LogDebug("File exists");
  return GetJsonFileDebts(directory, fileName);
}

base::Status CreateJsonFileStore(const std::string& directory, const std::string& fileName) {
  base::Status written =
      base::WriteFileAtomically(base::JoinPath(directory, fileName), "");
  if (!written.ok()) base::LogError(written.message());
  return written;
}

std::vector<GoBill> GetJsonFileDebts(const std::string& directory, const std::string& fileName) {
  std::string contents;
  if (!base::ReadWholeFile(base::JoinPath(directory, fileName), contents).ok()) return {};
  Decoded<GoBill> decoded = DecodeGoBills(contents);
  if (!decoded.status.ok()) base::LogError(decoded.status.message());
  return std::move(decoded.records);
}

base::Status SaveJsonFileDebts(const std::string& name, const std::vector<GoBill>& bills) {
  const std::string fileName = name + ".json";
  const std::optional<std::string> home = base::HomeDirectory();
  if (!home) base::LogError("the home directory is unknown ($HOME is empty or unset)");
  const base::Status written = base::WriteFileAtomically(
      base::JoinPath(home.value_or(""), fileName), EncodeGoBillsIndented(bills));
  if (!written.ok()) base::LogError(written.message());
  return written;
}

std::vector<OldDebtItem> OldLoadJsonFile(const std::string& baseName) {
  return OldGetJsonFileDebts(HomeOrEmpty(), baseName + ".json");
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

void ConvertOldJsonToSqlite(const std::string& legacyBaseName, const std::string& storeName) {
  std::vector<GoBill> bills;
  for (const OldDebtItem& old : OldLoadJsonFile(legacyBaseName)) {
    base::LogInfo("Adding " + old.Name + " to sqlite db...");
    base::Status dueStatus = base::Status::Ok();
    bills.push_back(ConvertOldDebtItem(old, dueStatus));
    if (!dueStatus.ok()) base::LogError(dueStatus.message());
  }
  base::LogInfo("Adding total of " + std::to_string(bills.size()) + " debts to sqlite db...");
  SaveSQLiteDebts(storeName, bills);
}

}  // namespace debt
