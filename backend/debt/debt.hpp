#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/debt/deletions.hpp"
#include "backend/debt/go_bill.hpp"
#include "backend/debt/store.hpp"
#include "base/clock.hpp"
#include "base/status.hpp"

namespace debt {

// Which store a service uses: "sqlite" (<home>/<Name>.db), "json" (<home>/<Name>.json),
// anything else the process-wide memory list.
struct store {
  std::string Name;
  std::string Type;
};

// The store that `s` selects, on the files of the home directory. The SQLite store imports
// the legacy file <home>/debt.json when it creates its database.
// With `deletions`, the SQLite store keeps there the debts deleted with ledger entries.
std::unique_ptr<DebtStore> OpenStore(const store& s, std::shared_ptr<Deletions> deletions = nullptr,
                                     std::function<base::Date()> today = base::LocalToday);

// The longest text one field of a debt may hold: room for any name or amount, small enough
// that the table still shows it.
inline constexpr size_t kMaxFieldBytes = 1024 * 1024;

// The debt service bound to the page. Each operation holds the service's lock for its
// whole length, store work included, so calls from concurrent bridge workers never overlap.
//
// A change is stored before the operation returns; one that cannot be stored leaves the list
// exactly as it was and is returned as a failure. While the store cannot be read, retrieves
// fail with the reason and changes are refused with it, so that nothing is written over data
// the program cannot see.
class Debt {
 public:
  // Loads the store's list at once.
  explicit Debt(std::unique_ptr<DebtStore> store);
  explicit Debt(const store& s) : Debt(OpenStore(s)) {}

  // A record with a text field longer than kMaxFieldBytes is refused, naming the field; the
  // list and the store stay as they were.
  base::Status CreateDebtItem(int64_t id, int64_t dueDay, std::string total,
                              std::string monthlyMin, std::string monthlyActual,
                              std::string interest, std::string name, std::string debtType);
  // Reads the store again unless the store can tell that it has not changed since it was
  // last read; either way the answer is what is stored.
  base::StatusOr<std::vector<GoBill>> RetrieveDebts();
  base::Status UpdateDebtItem(int64_t id, int64_t dueDay, std::string total,
                              std::string monthlyMin, std::string monthlyActual,
                              std::string interest, std::string name, std::string debtType);
  base::Status DeleteDebtItem(int64_t id);

  // A change of the stored record `id` that a caller writes to the store itself, such as a
  // payment written in one transaction with its record: `write` runs under the service's
  // lock and gives the record as stored afterwards, which then replaces the service's copy.
  // Refused, without running `write`, while the store cannot be read.
  base::StatusOr<GoBill> ChangeStoredRecord(int64_t id,
                                            const std::function<base::StatusOr<GoBill>()>& write);

  // A change of the store that a caller writes itself, such as a restore of the whole file
  // or a deleted debt put back: `write` runs under the service's lock, also while the store
  // cannot be read, and the list is then loaded again whatever its outcome.
  base::Status ChangeStore(const std::function<base::Status()>& write);

 private:
  void Reload();

  std::mutex mutex_;
  const std::unique_ptr<DebtStore> store_;
  std::vector<GoBill> debtItems_;
  base::Status loaded_ = base::Status::Ok();  // the last load's outcome
};

// Builds the service on the SQLite store `name` and loads its list at once.
// `today` dates the balances of new and re-balanced debts.
std::unique_ptr<Debt> NewDebt(const std::string& name, std::shared_ptr<Deletions> deletions = nullptr,
                              std::function<base::Date()> today = base::LocalToday);

}  // namespace debt
