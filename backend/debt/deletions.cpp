/*
 * Holds, under one mutex, the hook that runs before a delete and the deletions that can still be
 * put back.
 */
#include "backend/debt/deletions.hpp"

#include <utility>

namespace debt {

void Deletions::SetBeforeDelete(BeforeDelete hook) {
  std::lock_guard lock(mutex_);
  beforeDelete_ = std::move(hook);
}

bool Deletions::WatchesDeletes() const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(beforeDelete_);
}

void Deletions::RunBeforeDelete(int64_t id) const {
  // The hook is copied under the lock but called after its release, because a hook that uses this
  // object would otherwise lock the non-recursive mutex twice.
  BeforeDelete hook;
  {
    std::lock_guard lock(mutex_);
    hook = beforeDelete_;
  }
  if (hook) hook(id);
}

void Deletions::Keep(DeletedDebt deleted) {
  std::lock_guard lock(mutex_);
  kept_.push_back(std::move(deleted));
}

std::optional<DeletedDebt> Deletions::Take(int64_t id) {
  std::lock_guard lock(mutex_);
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    if (it->bill.ID != id) continue;
    DeletedDebt taken = std::move(*it);
    // A reverse iterator's base() is one element past it, hence std::next.
    kept_.erase(std::next(it).base());
    return taken;
  }
  return std::nullopt;
}

std::vector<DeletedDebt> Deletions::Kept() const {
  std::lock_guard lock(mutex_);
  return kept_;
}

void Deletions::Clear() {
  std::lock_guard lock(mutex_);
  kept_.clear();
}

}  // namespace debt
