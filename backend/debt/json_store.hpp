#pragma once

#include <string>
#include <vector>

#include "backend/debt/go_bill.hpp"
#include "backend/debt/store.hpp"
#include "base/status.hpp"

namespace debt {

// The JSON debt file at `path`: the whole list, indented, replaced atomically. Failures are
// logged here; the loads then give what could be read.
std::vector<GoBill> LoadJsonFile(const std::string& path);
base::Status CreateJsonFileStore(const std::string& directory, const std::string& fileName);
std::vector<GoBill> GetJsonFileDebts(const std::string& directory, const std::string& fileName);
base::Status SaveJsonFileDebts(const std::string& path, const std::vector<GoBill>& bills);

// The JSON debt file as a store. It has no delete of its own: the service's deletes write
// the remaining list, so a deleted record does not come back on the next load.
class JsonFileStore : public DebtStore {
 public:
  explicit JsonFileStore(std::string path) : path_(std::move(path)) {}

  base::StatusOr<std::vector<GoBill>> Load() override { return LoadJsonFile(path_); }
  base::Status Save(std::vector<GoBill>& bills) override {
    return SaveJsonFileDebts(path_, bills);
  }
  // Refused with an error entry; the file is not changed.
  base::Status Delete(int64_t id) override;
  base::Status Write(std::vector<GoBill>& bills, const Change&) override { return Save(bills); }

 private:
  std::string path_;
};

}  // namespace debt
