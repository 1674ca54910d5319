#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/debt/go_bill.hpp"
#include "backend/support/status.hpp"

namespace debt {

// Which store a service uses: "sqlite" (Name + ".db"), "json" (Name + ".json"), anything
// else the process-wide memory list.
struct store {
  std::string Name;
  std::string Type;
};

std::vector<GoBill> Load(const store& s);
// Writes the whole list; the SQLite store writes the new identities into `bills`.
support::Status Save(const store& s, std::vector<GoBill>& bills);
support::Status Delete(const store& s, int64_t id);

// The longest text one field of a debt may hold: room for any name or amount, small enough
// that the table still shows it.
inline constexpr size_t kMaxFieldBytes = 1024 * 1024;

// The debt service bound to the page. Each operation holds the service's lock for its
// whole length, store work included, so calls from concurrent bridge workers never overlap.
class Debt {
 public:
  // Loads the store's list at once.
  explicit Debt(store s);

  // A failed store write is logged where it happens and returned as a failure.
  // A record with a text field longer than kMaxFieldBytes is refused, naming the field; the
  // list and the store stay as they were.
  support::Status CreateDebtItem(int64_t ID, int64_t DueDay, std::string Total,
                                 std::string MonthlyMin, std::string MonthlyActual,
                                 std::string Interest, std::string Name, std::string DebtType);
  std::vector<GoBill> RetrieveDebts();
  support::Status UpdateDebtItem(int64_t ID, int64_t DueDay, std::string Total,
                                 std::string MonthlyMin, std::string MonthlyActual,
                                 std::string Interest, std::string Name, std::string DebtType);
  support::Status DeleteDebtItem(int64_t ID);

 private:
  std::mutex mutex_;
  std::vector<GoBill> debtItems_;
  const store store_;
};

// Builds the service on the SQLite store `name` and loads its list at once.
std::unique_ptr<Debt> NewDebt(const std::string& name);

}  // namespace debt
