#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/debt/go_bill.hpp"
#include "base/status.hpp"

namespace debt {

// Which store a service uses: "sqlite" (Name + ".db"), "json" (Name + ".json"), anything
// else the process-wide memory list.
struct store {
  std::string Name;
  std::string Type;
};

std::vector<GoBill> Load(const store& s);
// Writes the whole list; the SQLite store writes the new identities into `bills`.
base::Status Save(const store& s, std::vector<GoBill>& bills);
base::Status Delete(const store& s, int64_t id);

// The debt service bound to the page. Each operation holds the service's lock for its
// whole length, store work included, so calls from concurrent bridge workers never overlap.
class Debt {
 public:
  // Loads the store's list at once.
  explicit Debt(store s);

  // A failed store write is logged where it happens and returned as a failure.
  base::Status CreateDebtItem(int64_t id, int64_t dueDay, std::string total,
                              std::string monthlyMin, std::string monthlyActual,
                              std::string interest, std::string name, std::string debtType);
  std::vector<GoBill> RetrieveDebts();
  base::Status UpdateDebtItem(int64_t id, int64_t dueDay, std::string total,
                              std::string monthlyMin, std::string monthlyActual,
                              std::string interest, std::string name, std::string debtType);
  base::Status DeleteDebtItem(int64_t id);

 private:
  std::mutex mutex_;
  std::vector<GoBill> debtItems_;
  const store store_;
};

// Builds the service on the SQLite store `name` and loads its list at once.
std::unique_ptr<Debt> NewDebt(const std::string& name);

}  // namespace debt
