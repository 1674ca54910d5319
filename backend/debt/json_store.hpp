#pragma once

#include <string>
#include <vector>

#include "backend/debt/go_bill.hpp"
#include "base/status.hpp"

namespace debt {

// The JSON debt file <home>/<name>.json: the whole list, indented, replaced atomically.
// Failures are logged here; the loads then give what could be read.
std::vector<GoBill> LoadJsonFile(const std::string& name);
base::Status CreateJsonFileStore(const std::string& directory, const std::string& fileName);
std::vector<GoBill> GetJsonFileDebts(const std::string& directory, const std::string& fileName);
base::Status SaveJsonFileDebts(const std::string& name, const std::vector<GoBill>& bills);

// The legacy debt file <home>/<baseName>.json, read once by the first-run import.
std::vector<OldDebtItem> OldLoadJsonFile(const std::string& baseName);
std::vector<OldDebtItem> OldGetJsonFileDebts(const std::string& directory,
                                             const std::string& fileName);
void ConvertOldJsonToSqlite(const std::string& legacyBaseName, const std::string& storeName);

}  // namespace debt
