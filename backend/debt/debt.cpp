/*
 * Keeps a list of debts in memory in front of a store and holds the two in step. The item methods
 * take the mutex, refuse to work on a list whose last load failed, change the list, write it
 * through the store and undo the change in memory if the write fails. ChangeStoredRecord and
 * ChangeStore instead let the caller's function do the writing and bring the list up to date
 * afterwards. OpenStore chooses the kind of store behind the list, and NewDebt asks it for the
 * SQLite one.
 */
#include "backend/debt/debt.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "backend/debt/json_store.hpp"
#include "backend/debt/legacy_import.hpp"
#include "backend/debt/memory_store.hpp"
#include "backend/debt/sqlite_store.hpp"
#include "base/home.hpp"
#include "base/log.hpp"

namespace debt {
namespace {

constexpr std::string_view kSqlite = "sqlite";
constexpr std::string_view kJson = "json";
// The legacy file keeps this name whatever the store's name.
constexpr std::string_view kLegacyFile = "debt.json";

// The parameters come in a different order from GoBill's fields: name and type are last here but
// follow dueDay there. Six of them are strings, so the compiler does not notice two that are
// swapped.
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
base::Status CheckFieldSizes(const GoBill& bill) {
  const std::pair<std::string_view, const std::string*> fields[] = {
      {"Name", &bill.Name},           {"DebtType", &bill.DebtType},
      {"Total", &bill.Total},         {"MonthlyMin", &bill.MonthlyMin},
      {"MonthlyActual", &bill.MonthlyActual}, {"Interest", &bill.Interest}};
  for (const auto& [name, text] : fields) {
    // The limit counts bytes, not characters, and a text of exactly kMaxFieldBytes passes.
    if (text->size() <= kMaxFieldBytes) continue;
    const base::Status refused = base::Status::Failure(
        std::string(name) + " may hold at most 1 MiB (" + std::to_string(kMaxFieldBytes) +
        " bytes); this one has " + std::to_string(text->size()) + " bytes");
    base::LogError(refused.message());
    return refused;
  }
  return base::Status::Ok();
}

}  // namespace

// `deletions` and `today` reach just the SQLite store. A type that is neither "json" nor "sqlite"
// gets the memory store, without an error.
std::unique_ptr<DebtStore> OpenStore(const store& s, std::shared_ptr<Deletions> deletions,
                                     std::function<base::Date()> today) {
  if (s.Type == kJson) {
    if (!base::HomeDirectory()) {
      base::LogError("the home directory is unknown ($HOME is empty or unset)");
    }
    return std::make_unique<JsonFileStore>(base::HomePath(s.Name + ".json"));
  }
  if (s.Type == kSqlite) {
    const std::string database = base::HomePath(s.Name + ".db");
    const std::string legacy = base::HomePath(kLegacyFile);
    // The import is handed over as a function for the store to call. It captures both paths by
    // copy, so it stays valid after OpenStore returns.
    return std::make_unique<SqliteStore>(database, [=] { ImportLegacyFile(legacy, database); },
                                         std::move(today), std::move(deletions));
  }
  return std::make_unique<MemoryStore>();
}

Debt::Debt(std::unique_ptr<DebtStore> store) : store_(std::move(store)) { Reload(); }

// A failed load leaves the old list in place but records the failure in loaded_, which the methods
// test before using the list. Callers hold mutex_, apart from the constructor, where no other
// thread has the object yet.
void Debt::Reload() {
  base::StatusOr<std::vector<GoBill>> loaded = store_->Load();
  loaded_ = loaded.status();
  if (loaded.ok()) debtItems_ = std::move(loaded).value();
}

base::Status Debt::CreateDebtItem(int64_t id, int64_t dueDay, std::string total,
                                  std::string monthlyMin, std::string monthlyActual,
                                  std::string interest, std::string name,
                                  std::string debtType) {
  GoBill created = MakeBill(id, dueDay, std::move(total), std::move(monthlyMin),
                            std::move(monthlyActual), std::move(interest), std::move(name),
                            std::move(debtType));
  if (base::Status refused = CheckFieldSizes(created); !refused.ok()) return refused;
  std::lock_guard lock(mutex_);
  if (!loaded_.ok()) return loaded_;
  debtItems_.push_back(std::move(created));
  // The change names the new record by its index: with two debts already listed, the third is at
  // index 2. A failed write takes it off the end again.
  const base::Status stored = store_->Write(debtItems_, Change{{debtItems_.size() - 1}, {}});
  if (!stored.ok()) debtItems_.pop_back();
  return stored;
}

// A store known not to have changed since it was read keeps the list it gave.
base::StatusOr<std::vector<GoBill>> Debt::RetrieveDebts() {
  std::lock_guard lock(mutex_);
  // A failed load is tried again here, whereas creating, updating and deleting just return the old
  // failure. The caller gets a copy of the list, so later changes do not reach it.
  if (!loaded_.ok() || !store_->UnchangedSinceLoad()) Reload();
  if (!loaded_.ok()) return loaded_;
  return debtItems_;
}

// An identity that matches no record still writes the list, unchanged.
base::Status Debt::UpdateDebtItem(int64_t id, int64_t dueDay, std::string total,
                                  std::string monthlyMin, std::string monthlyActual,
                                  std::string interest, std::string name,
                                  std::string debtType) {
  const GoBill updated = MakeBill(id, dueDay, std::move(total), std::move(monthlyMin),
                                  std::move(monthlyActual), std::move(interest), std::move(name),
                                  std::move(debtType));
  if (base::Status refused = CheckFieldSizes(updated); !refused.ok()) return refused;
  std::lock_guard lock(mutex_);
  if (!loaded_.ok()) return loaded_;
  Change change;
  std::vector<GoBill> replaced;
  // The loop does not stop at the first match, so records sharing the id are all replaced.
  // `replaced` and `change.written` grow together: matches at 0 and 3 give written {0, 3}, and the
  // undo below puts replaced[1] back at 3.
  for (size_t i = 0; i < debtItems_.size(); ++i) {
    if (debtItems_[i].ID != id) continue;
    replaced.push_back(std::exchange(debtItems_[i], updated));
    change.written.push_back(i);
  }
  const base::Status stored =
      replaced.empty() ? store_->Save(debtItems_) : store_->Write(debtItems_, change);
  if (stored.ok() || replaced.empty()) return stored;
  for (size_t i = 0; i < replaced.size(); ++i) debtItems_[change.written[i]] = std::move(replaced[i]);
  return stored;
}

// Removes the first record with the identity: records of the memory and JSON stores may
// share one (usually 0), and one delete removes one debt.
base::Status Debt::DeleteDebtItem(int64_t id) {
  std::lock_guard lock(mutex_);
  if (!loaded_.ok()) return loaded_;
  const auto found = std::find_if(debtItems_.begin(), debtItems_.end(),
                                  [id](const GoBill& bill) { return bill.ID == id; });
  std::optional<GoBill> removed;
  // The position is taken before the erase, which invalidates `found`. A failed write uses it to
  // put the record back where it stood, keeping the order of the list.
  const auto position = found - debtItems_.begin();
  if (found != debtItems_.end()) {
    removed = std::move(*found);
    debtItems_.erase(found);
  }
  // The store is called even when no record in the list matched; there is then nothing to undo.
  const base::Status stored = store_->Write(debtItems_, Change{{}, id});
  if (!stored.ok() && removed) debtItems_.insert(debtItems_.begin() + position, std::move(*removed));
  return stored;
}

// Runs `write` with the mutex held and copies the record it returns over those with the id,
// without reading the store again. If `write` fails, the list stays as it was.
base::StatusOr<GoBill> Debt::ChangeStoredRecord(
    int64_t id, const std::function<base::StatusOr<GoBill>()>& write) {
  std::lock_guard lock(mutex_);
  if (!loaded_.ok()) return loaded_;
  base::StatusOr<GoBill> stored = write();
  if (!stored.ok()) return stored;
  for (GoBill& bill : debtItems_) {
    if (bill.ID == id) bill = stored.value();
  }
  return stored;
}

// Does not test loaded_ first, so it also works after a failed load. The list is read again even
// if `write` failed, and the result is that of `write`; a failed reload shows in the next call
// that tests loaded_.
base::Status Debt::ChangeStore(const std::function<base::Status()>& write) {
  std::lock_guard lock(mutex_);
  const base::Status written = write();
  Reload();
  return written;
}

std::unique_ptr<Debt> NewDebt(const std::string& name, std::shared_ptr<Deletions> deletions,
                              std::function<base::Date()> today) {
  return std::make_unique<Debt>(OpenStore(store{name, std::string(kSqlite)}, std::move(deletions), std::move(today)));
}

}  // namespace debt
