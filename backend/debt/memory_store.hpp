#pragma once

#include "backend/debt/store.hpp"

namespace debt {

// The list kept in memory, one per process and shared by every memory store. It stands in
// for a store kind the program does not have, so every load says so with a warning.
class MemoryStore : public DebtStore {
 public:
  base::StatusOr<std::vector<GoBill>> Load() override;
  // Keeps a copy: later changes to `bills` do not reach it until the next save.
  base::Status Save(std::vector<GoBill>& bills) override;
  // Removes the first record with `id` only: records here may share one (usually 0).
  base::Status Delete(int64_t id) override;
};

}  // namespace debt
