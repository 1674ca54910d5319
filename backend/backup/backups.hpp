#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "backend/backup/backup_folder.hpp"
#include "backend/debt/debt.hpp"
#include "backend/debt/deletions.hpp"
#include "base/status.hpp"

namespace backup {

// The local time now, as the backups' names and manifests tell it.
std::tm LocalNow();

// The backups bound to the page (`backup.Backups`): made by the program at start when the
// newest is from an earlier day, before a restore, an import or the deletion of a debt with
// ledger entries, and when asked; restored; and everything the user owns exported and
// imported as one document. Also the undo of a deletion kept this session.
//
// One backup, restore or import runs at a time. A restore or import holds the debt service's
// lock from before its backup until the service has loaded the new data, so no change of the
// page falls between; the lock order is always the service's first, then this object's.
//
// Answers are JSON texts; refusals and failures are plain texts saying why. An automatic
// backup that fails never stops anything: it is logged and kept for Problem().
class Backups {
 public:
  using Clock = std::function<std::tm()>;

  // `deletions` must be the ones the debt service's store keeps; the backup before a deletion
  // is made through them. Without `places`, the program's own (DefaultPlaces), found anew at
  // each call as the planner finds its choices.
  Backups(debt::Debt& debts, std::shared_ptr<debt::Deletions> deletions,
          std::optional<Places> places = std::nullopt, Clock clock = LocalNow);
  ~Backups();
  Backups(const Backups&) = delete;
  Backups& operator=(const Backups&) = delete;

  // The backups, newest first: [{"name":...,"made":...,"reason":...,"debts":..,"entries":..,
  // "notesBytes":..,"integrity":"ok"}, ...].
  std::pair<std::string, base::Status> List();
  // A backup now (reason "asked"); its entry.
  std::pair<std::string, base::Status> Make();
  // Puts the backup `name` in place after a backup of the present state:
  // {"restored":<entry>,"before":<entry, or null when that backup failed>}.
  std::pair<std::string, base::Status> Restore(std::string name);
  // Everything the user owns as one document (see transfer.hpp).
  std::pair<std::string, base::Status> Export();
  // Replaces everything with an export's contents after a backup:
  // {"debts":12,"entries":340,"before":<entry, or null>}.
  std::pair<std::string, base::Status> Import(std::string text);
  // The latest deletion kept this session that can still be undone,
  // {"id":7,"name":"Car","entries":14}, or null.
  std::pair<std::string, base::Status> Deleted();
  // Puts the deleted debt `id` back with its entries and balance date; its record as stored.
  std::pair<std::string, base::Status> UndoDelete(int64_t id);
  // The failure of an automatic backup not told yet, as a JSON string (then forgotten), or null.
  std::pair<std::string, base::Status> Problem();

  // At start, off the window's thread: removes what a cut-short backup left, makes the day's
  // backup when the newest is from an earlier day (or there is none), and applies the keeping
  // rule after it.
  void AtStart();

 private:
  // A backup the program makes by itself; a failure is logged and kept for Problem().
  // Call with mutex_ held.
  std::optional<Listed> MakeAutomatically(std::string_view reason);
  base::Status Refusal(const std::string& text) const;
  Places Where() const { return places_ ? *places_ : DefaultPlaces(); }

  debt::Debt& debts_;
  const std::shared_ptr<debt::Deletions> deletions_;
  const std::optional<Places> places_;
  const Clock clock_;
  std::mutex mutex_;
  std::mutex problemMutex_;
  std::optional<std::string> problem_;
};

}  // namespace backup
