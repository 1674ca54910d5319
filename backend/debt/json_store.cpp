#include "backend/debt/json_store.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "backend/debt/go_bill_json.hpp"
#include "backend/debt/sqlite_store.hpp"
#include "backend/support/atomic_file.hpp"
#include "backend/support/home.hpp"
#include "backend/support/log.hpp"

namespace debt {
namespace {

std::string HomeOrEmpty() { return support::HomeDirectory().value_or(""); }

bool FileMissing(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace

std::vector<GoBill> LoadJsonFile(const std::string& name) {
  const std::string fileName = name + ".json";
  const std::string directory = HomeOrEmpty();
  if (FileMissing(support::JoinPath(directory, fileName))) {
    support::LogWarning("File does not exist");
    CreateJsonFileStore(directory, fileName);
    support::LogInfo(fileName + " created\n");
    return {};
  }
  support::LogDebug("File exists");
  return GetJsonFileDebts(directory, fileName);
}

support::Status CreateJsonFileStore(const std::string& directory, const std::string& fileName) {
  support::Status written =
      support::WriteFileAtomically(support::JoinPath(directory, fileName), "");
  if (!written.ok()) support::LogError(written.message());
  return written;
}

std::vector<GoBill> GetJsonFileDebts(const std::string& directory, const std::string& fileName) {
  std::string contents;
  if (!support::ReadWholeFile(support::JoinPath(directory, fileName), contents).ok()) return {};
  Decoded<GoBill> decoded = DecodeGoBills(contents);
  if (!decoded.status.ok()) support::LogError(decoded.status.message());
  return std::move(decoded.records);
}

support::Status SaveJsonFileDebts(const std::string& name, const std::vector<GoBill>& bills) {
  const std::string fileName = name + ".json";
  const std::optional<std::string> home = support::HomeDirectory();
  if (!home) support::LogError("the home directory is unknown ($HOME is empty or unset)");
  const support::Status written = support::WriteFileAtomically(
      support::JoinPath(home.value_or(""), fileName), EncodeGoBillsIndented(bills));
  if (!written.ok()) support::LogError(written.message());
  return written;
}

std::vector<OldDebtItem> OldLoadJsonFile(const std::string& baseName) {
  return OldGetJsonFileDebts(HomeOrEmpty(), baseName + ".json");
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

void ConvertOldJsonToSqlite(const std::string& legacyBaseName, const std::string& storeName) {
  std::vector<GoBill> bills;
  for (const OldDebtItem& old : OldLoadJsonFile(legacyBaseName)) {
    support::LogInfo("Adding " + old.Name + " to sqlite db...");
    support::Status dueStatus = support::Status::Ok();
    bills.push_back(ConvertOldDebtItem(old, dueStatus));
    if (!dueStatus.ok()) support::LogError(dueStatus.message());
  }
  support::LogInfo("Adding total of " + std::to_string(bills.size()) + " debts to sqlite db...");
  SaveSQLiteDebts(storeName, bills);
}

}  // namespace debt
