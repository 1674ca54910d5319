#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "backend/debt/go_bill.hpp"
#include "backend/store/rows.hpp"

namespace debt {

// A value and rows as stored; see the store.
using StoredValue = ::store::Value;
using StoredRows = ::store::Rows;

// What deleting a debt took out of the database, so that it can be put back: its row, its
// balance date, its terms, its ledger entries (every column, in the order they were recorded) and the
// kept plans that still planned it.
struct DeletedDebt {
  GoBill bill;
  std::optional<std::string> balanceDate;
  std::optional<std::string> terms;  // its terms' JSON, when it had some
  StoredRows entries;
  std::vector<int64_t> keptPlans;
};

// The deletions of debts made this session, newest last, and what runs before the deletion
// of a debt with ledger entries (a backup). Safe to use from any thread.
class Deletions {
 public:
  // Runs, with the debt's identity, before a debt that has ledger entries is deleted; the
  // deletion goes ahead whatever it does.
  using BeforeDelete = std::function<void(int64_t id)>;

  void SetBeforeDelete(BeforeDelete hook);
  bool WatchesDeletes() const;
  void RunBeforeDelete(int64_t id) const;

  void Keep(DeletedDebt deleted);
  // The latest deletion kept for `id`, taken out of the list.
  std::optional<DeletedDebt> Take(int64_t id);
  // Every deletion kept, newest last.
  std::vector<DeletedDebt> Kept() const;
  // Forgets them all: the data they belonged to was replaced (a restore, an import).
  void Clear();

 private:
  mutable std::mutex mutex_;
  BeforeDelete beforeDelete_;
  std::vector<DeletedDebt> kept_;
};

}  // namespace debt
