#include "backend/debt/debt.hpp"

#include <algorithm>

#include "backend/debt/json_store.hpp"
#include "backend/debt/sqlite_store.hpp"
#include "backend/support/log.hpp"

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

// The first text field longer than kMaxFieldBytes, named, or Ok.
support::Status CheckFieldSizes(const GoBill& bill) {
  const std::pair<std::string_view, const std::string*> fields[] = {
      {"Name", &bill.Name},           {"DebtType", &bill.DebtType},
      {"Total", &bill.Total},         {"MonthlyMin", &bill.MonthlyMin},
      {"MonthlyActual", &bill.MonthlyActual}, {"Interest", &bill.Interest}};
  for (const auto& [name, text] : fields) {
    if (text->size() <= kMaxFieldBytes) continue;
    const support::Status refused = support::Status::Failure(
        std::string(name) + " may hold at most 1 MiB (" + std::to_string(kMaxFieldBytes) +
        " bytes); this one has " + std::to_string(text->size()) + " bytes");
    support::LogError(refused.message());
    return refused;
  }
  return support::Status::Ok();
}

}  // namespace

std::vector<GoBill> Load(const store& s) {
  if (s.Type == kJson) return LoadJsonFile(s.Name);
  if (s.Type == kSqlite) return LoadSqliteDB(s.Name);
  support::LogWarning("Type not implemented. Using memory instead.");
  std::lock_guard lock(Memory().mutex);
  return Memory().bills;
}

support::Status Save(const store& s, std::vector<GoBill>& bills) {
  if (s.Type == kJson) return SaveJsonFileDebts(s.Name, bills);
  if (s.Type == kSqlite) return SaveSQLiteDebts(s.Name, bills);
  std::lock_guard lock(Memory().mutex);
  Memory().bills = bills;
  return support::Status::Ok();
}

support::Status Delete(const store& s, int64_t id) {
  if (s.Type == kJson) {
    const std::string refusal =
        "Use Save with []GoBill without GoBill element to be deleted instead of Delete for json "
        "files.";
    support::LogError(refusal);
    return support::Status::Failure(refusal);
  }
  if (s.Type == kSqlite) return DeleteSQLiteDebts(s.Name, id);
  std::lock_guard lock(Memory().mutex);
  RemoveFirst(Memory().bills, id);
  return support::Status::Ok();
}

Debt::Debt(store s) : debtItems_(Load(s)), store_(std::move(s)) {}

support::Status Debt::CreateDebtItem(int64_t ID, int64_t DueDay, std::string Total,
                                     std::string MonthlyMin, std::string MonthlyActual,
                                     std::string Interest, std::string Name,
                                     std::string DebtType) {
  GoBill created = MakeBill(ID, DueDay, std::move(Total), std::move(MonthlyMin),
                            std::move(MonthlyActual), std::move(Interest), std::move(Name),
                            std::move(DebtType));
  if (support::Status refused = CheckFieldSizes(created); !refused.ok()) return refused;
  std::lock_guard lock(mutex_);
  debtItems_.push_back(std::move(created));
  return Save(store_, debtItems_);
}

std::vector<GoBill> Debt::RetrieveDebts() {
  std::lock_guard lock(mutex_);
  debtItems_ = Load(store_);
  return debtItems_;
}

support::Status Debt::UpdateDebtItem(int64_t ID, int64_t DueDay, std::string Total,
                                     std::string MonthlyMin, std::string MonthlyActual,
                                     std::string Interest, std::string Name,
                                     std::string DebtType) {
  const GoBill updated = MakeBill(ID, DueDay, std::move(Total), std::move(MonthlyMin),
                                  std::move(MonthlyActual), std::move(Interest), std::move(Name),
                                  std::move(DebtType));
  if (support::Status refused = CheckFieldSizes(updated); !refused.ok()) return refused;
  std::lock_guard lock(mutex_);
  std::replace_if(debtItems_.begin(), debtItems_.end(),
                  [ID](const GoBill& bill) { return bill.ID == ID; }, updated);
  return Save(store_, debtItems_);
}

// The JSON file has no delete of its own: the service writes the remaining list instead,
// so the record does not come back on the next retrieve.
support::Status Debt::DeleteDebtItem(int64_t ID) {
  std::lock_guard lock(mutex_);
  RemoveFirst(debtItems_, ID);
  if (store_.Type == kJson) return Save(store_, debtItems_);
  return Delete(store_, ID);
}

std::unique_ptr<Debt> NewDebt(const std::string& name) {
  return std::make_unique<Debt>(store{name, std::string(kSqlite)});
}

}  // namespace debt
