/*
 * Holds the debt list in a single vector behind one mutex. Load and Save copy the whole list while
 * they hold the lock, so no caller keeps a reference into it.
 */
#include "backend/debt/memory_store.hpp"

#include <algorithm>
#include <mutex>

#include "base/log.hpp"

namespace debt {
namespace {

struct MemoryList {
  std::mutex mutex;
  std::vector<GoBill> bills;
};

MemoryList& ProcessList() {
  // A function-local static is built on first use, and C++ makes that initialization thread-safe.
  static MemoryList memory;
  return memory;
}

}  // namespace

base::StatusOr<std::vector<GoBill>> MemoryStore::Load() {
  base::LogWarning("Type not implemented. Using memory instead.");
  std::lock_guard lock(ProcessList().mutex);
  return ProcessList().bills;
}

base::Status MemoryStore::Save(std::vector<GoBill>& bills) {
  std::lock_guard lock(ProcessList().mutex);
  ProcessList().bills = bills;
  return base::Status::Ok();
}

base::Status MemoryStore::Delete(int64_t id) {
  std::lock_guard lock(ProcessList().mutex);
  std::vector<GoBill>& bills = ProcessList().bills;
  const auto found = std::find_if(bills.begin(), bills.end(),
                                  [id](const GoBill& bill) { return bill.ID == id; });
  // An id that matches nothing still gives Ok.
  if (found != bills.end()) bills.erase(found);
  return base::Status::Ok();
}

}  // namespace debt
