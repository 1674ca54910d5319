#include "backend/debt/debt.hpp"

#include <algorithm>

#include "backend/debt/json_store.hpp"
#include "backend/debt/sqlite_store.hpp"
#include "base/log.hpp"

namespace debt {
namespace {

constexpr std::string_view kSqlite = "sqlite";
constexpr std::string_view kJson = "json";

// The memory store: one list per process, shared by every service of that kind.
struct MemoryList {
  std::mutex mutex;
  std::vector<GoBill> bills;
};

MemoryList& Memory() {
  static MemoryList memory;
  return memory;
}

// Removes the first record with `id`: records of the memory and JSON stores may share one
// (usually 0), and one delete removes one debt.
void RemoveFirst(std::vector<GoBill>& bills, int64_t id) {
  const auto found = std::find_if(bills.begin(), bills.end(),
                                  [id](const GoBill& bill) { return bill.ID == id; });
  if (found != bills.end()) bills.erase(found);
}

GoBill MakeBill(int64_t id, int64_t dueDay, std::string total, std::string monthlyMin,
                std::string monthlyActual, std::string interest, std::string name,
                std::string debtType) {
  return GoBill{id,
                dueDay,
                std::move(name),
                std::move(debtType),
                std::move(total),
                std::move(monthlyMin),
                std::move(monthlyActual),
                std::move(interest)};
}

}  // namespace

std::vector<GoBill> Load(const store& s) {
  if (s.Type == kJson) return LoadJsonFile(s.Name);
  if (s.Type == kSqlite) return LoadSqliteDB(s.Name);
  base::LogWarning("Type not implemented. Using memory instead.");
  std::lock_guard lock(Memory().mutex);
  return Memory().bills;
}

base::Status Save(const store& s, std::vector<GoBill>& bills) {
  if (s.Type == kJson) return SaveJsonFileDebts(s.Name, bills);
  if (s.Type == kSqlite) return SaveSQLiteDebts(s.Name, bills);
  std::lock_guard lock(Memory().mutex);
  Memory().bills = bills;
  return base::Status::Ok();
}

base::Status Delete(const store& s, int64_t id) {
  if (s.Type == kJson) {
    const std::string refusal =
        "Use Save with []GoBill without GoBill element to be deleted instead of Delete for json "
        "files.";
    base::LogError(refusal);
    return base::Status::Failure(refusal);
  }
  if (s.Type == kSqlite) return DeleteSQLiteDebts(s.Name, id);
  std::lock_guard lock(Memory().mutex);
  RemoveFirst(Memory().bills, id);
  return base::Status::Ok();
}

Debt::Debt(store s) : debtItems_(Load(s)), store_(std::move(s)) {}

base::Status Debt::CreateDebtItem(int64_t id, int64_t dueDay, std::string total,
                                  std::string monthlyMin, std::string monthlyActual,
                                  std::string interest, std::string name,
                                  std::string debtType) {
  std::lock_guard lock(mutex_);
  debtItems_.push_back(MakeBill(id, dueDay, std::move(total), std::move(monthlyMin),
                                std::move(monthlyActual), std::move(interest), std::move(name),
                                std::move(debtType)));
  return Save(store_, debtItems_);
}

std::vector<GoBill> Debt::RetrieveDebts() {
  std::lock_guard lock(mutex_);
  debtItems_ = Load(store_);
  return debtItems_;
}

base::Status Debt::UpdateDebtItem(int64_t id, int64_t dueDay, std::string total,
                                  std::string monthlyMin, std::string monthlyActual,
                                  std::string interest, std::string name,
                                  std::string debtType) {
  std::lock_guard lock(mutex_);
  const GoBill updated = MakeBill(id, dueDay, std::move(total), std::move(monthlyMin),
                                  std::move(monthlyActual), std::move(interest), std::move(name),
                                  std::move(debtType));
  std::replace_if(debtItems_.begin(), debtItems_.end(),
                  [id](const GoBill& bill) { return bill.ID == id; }, updated);
  return Save(store_, debtItems_);
}

// The JSON file has no delete of its own: the service writes the remaining list instead,
// so the record does not come back on the next retrieve.
base::Status Debt::DeleteDebtItem(int64_t id) {
  std::lock_guard lock(mutex_);
  RemoveFirst(debtItems_, id);
  if (store_.Type == kJson) return Save(store_, debtItems_);
  return Delete(store_, id);
}

std::unique_ptr<Debt> NewDebt(const std::string& name) {
  return std::make_unique<Debt>(store{name, std::string(kSqlite)});
}

}  // namespace debt
