#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/debt/go_bill.hpp"
#include "base/status.hpp"

namespace debt {

// One change the debt service made to its list, so that a store can write only that.
struct Change {
  std::vector<size_t> written;     // positions of the records created or replaced
  std::optional<int64_t> deleted;  // the identity of the record taken out
};

// Where a debt service keeps its list. Calls never overlap: the service holds its lock.
class DebtStore {
 public:
  virtual ~DebtStore() = default;

  // Every stored record, in the store's order; a failure when the store cannot be read.
  virtual base::StatusOr<std::vector<GoBill>> Load() = 0;
  // True only when the store surely still holds what the last successful Load read and
  // nothing was written since, so the caller may keep that list. By default it is read again.
  virtual bool UnchangedSinceLoad() { return false; }
  // Writes the whole list; a store that gives identities writes them into `bills`.
  virtual base::Status Save(std::vector<GoBill>& bills) = 0;
  // Removes the record with identity `id`; no such record is no failure.
  virtual base::Status Delete(int64_t id) = 0;

  // Stores `change`, already made to `bills`. By default a delete goes to Delete and
  // anything else saves the whole list.
  virtual base::Status Write(std::vector<GoBill>& bills, const Change& change) {
    return change.deleted ? Delete(*change.deleted) : Save(bills);
  }
};

}  // namespace debt
