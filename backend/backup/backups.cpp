/*
 * Answers the page's requests about backups and makes the automatic ones: daily, before a delete,
 * before a restore and before an import. Most operations return JSON text with a Status, and a
 * refusal carries the sentence for the user. Restore, Import and UndoDelete change the data inside
 * debts_.ChangeStore; the first two take mutex_ within it, so keep that order of locks. mutex_
 * keeps the making, replacing and cleaning up of backups apart. Failed automatic backups are left
 * in problem_ under a lock of its own until Problem() fetches the text.
 */
#include "backend/backup/backups.hpp"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "backend/backup/import_check.hpp"
#include "backend/backup/keeping.hpp"
#include "backend/backup/transfer.hpp"
#include "backend/debt/go_bill_json.hpp"
#include "backend/debt/sqlite_store.hpp"
#include "base/home.hpp"
#include "base/json_string.hpp"
#include "base/local_time.hpp"
#include "base/log.hpp"

namespace backup {
namespace {

using Answer = std::pair<std::string, base::Status>;

Answer Answered(std::string json) { return {std::move(json), base::Status::Ok()}; }

std::string JsonText(std::string_view text) {
  std::string out;
  base::AppendJsonString(out, text);
  return out;
}

std::string DayText(const std::tm& time) {
  char text[16];
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d", &time));
}

std::string EntryOrNull(const std::optional<Listed>& listed) { return listed ? ListedJson(*listed) : "null"; }

// A name that can only come from outside the backups folder's list: a path, or a way up.
bool LeavesTheFolder(const std::string& name) {
  // Covers both kinds of slash and the colon of a Windows drive on every platform. "../old" and
  // "C:old" are refused here, while "old" passes and is turned down by IsBackupName with a
  // different message.
  return name.empty() || name.find_first_of("/\\:") != std::string::npos || name.find("..") != std::string::npos ||
         name.front() == '.';
}

bool IsBackupFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(base::NativePath(path), error);
}

}  // namespace

std::tm LocalNow() { return base::LocalTimeAt(std::time(nullptr)).fields; }

Backups::Backups(debt::Debt& debts, std::shared_ptr<debt::Deletions> deletions, std::optional<Places> places,
                 Clock clock)
    : debts_(debts), deletions_(std::move(deletions)), places_(std::move(places)), clock_(std::move(clock)) {
  if (deletions_) {
    // The handler captures `this`, and the list of deletions is shared and may outlive this
    // object, so the destructor has to take the handler away again. It returns nothing: a failed
    // backup is only logged and kept for Problem().
    deletions_->SetBeforeDelete([this](int64_t) {
      std::lock_guard lock(mutex_);
      MakeAutomatically("before delete");
    });
  }
}

Backups::~Backups() {
  if (deletions_) deletions_->SetBeforeDelete({});
}

base::Status Backups::Refusal(const std::string& text) const { return base::Status::Failure(text); }

// Call with mutex_ held; it is not taken here. A failure gives nullopt instead of a refusal, so
// the caller decides whether to go on. problem_ has a separate lock so that Problem() need not
// wait for a running backup, and a newer failure replaces an older one.
std::optional<Listed> Backups::MakeAutomatically(std::string_view reason) {
  base::StatusOr<Listed> made = MakeBackup(Where(), reason, clock_());
  if (made.ok()) return std::move(made).value();
  const std::string why = Why(made.status());
  base::LogError("the backup (" + std::string(reason) + ") failed: " + made.status().message());
  std::lock_guard lock(problemMutex_);
  problem_ = "The backup (" + std::string(reason) + ") could not be made: " + why + ".";
  return std::nullopt;
}

Answer Backups::List() {
  const std::vector<Listed> listed = ListBackups(Where().folder);
  std::string json = "[";
  for (size_t i = 0; i < listed.size(); ++i) json += (i ? "," : "") + ListedJson(listed[i]);
  return Answered(json + "]");
}

Answer Backups::Make() {
  std::lock_guard lock(mutex_);
  // The user is waiting for this backup, so a failure goes straight into the answer and problem_
  // is left alone.
  base::StatusOr<Listed> made = MakeBackup(Where(), "asked", clock_());
  if (!made.ok()) {
    base::LogError("the backup (asked) failed: " + made.status().message());
    return {"", Refusal("The backup could not be made: " + Why(made.status()) + ".")};
  }
  return Answered(ListedJson(made.value()));
}

Answer Backups::Restore(std::string name) {
  if (LeavesTheFolder(name)) {
    return {"", Refusal(base::QuotedForRefusal(name) +
                        " is not the name of a backup: it leads out of the backups folder. Nothing was restored.")};
  }
  if (!IsBackupName(name)) {
    return {"", Refusal("There is no backup named " + base::QuotedForRefusal(name) + ". Nothing was restored.")};
  }
  std::string answer;
  base::Status refused = base::Status::Ok();
  // The outcome leaves the lambda through `answer` and `refused`: the page gets the worded
  // refusal, while ChangeStore gets the plain status. The backup is checked before anything is
  // written, so a missing or damaged one leaves the data as it was.
  debts_.ChangeStore([&] {
    std::lock_guard lock(mutex_);
    const std::string path = base::JoinPath(Where().folder, name);
    if (!IsBackupFolder(path)) {
      refused = Refusal("There is no backup named \"" + name + "\". Nothing was restored.");
      return refused;
    }
    if (base::Status checked = CheckBackup(path); !checked) {
      refused = Refusal("The backup " + name + " is damaged: " + checked.message() + ". Nothing was restored.");
      return refused;
    }
    const base::StatusOr<Manifest> manifest = ReadManifest(path);
    // Failing to save the present state does not stop the restore; the answer then says
    // "before":null and the reason waits in problem_.
    const std::optional<Listed> before = MakeAutomatically("before restore");
    const base::Status put = PutInPlace(path, Where());
    // Cleared even when the replacement failed. The kept debts came from the earlier data, and
    // their ids may now belong to other debts.
    deletions_->Clear();
    if (!put) {
      base::LogError("restore " + name + ": " + put.message());
      refused = Refusal("The backup " + name + " could not be put in place: " + Why(put) + ".");
      return put;
    }
    answer = "{\"restored\":" + ListedJson({name, manifest.value()}) + ",\"before\":" + EntryOrNull(before) + "}";
    return put;
  });
  if (!refused) return {"", refused};
  return Answered(answer);
}

Answer Backups::Export() {
  base::StatusOr<std::string> document = ExportDocument(Where());
  if (!document.ok()) {
    base::LogError("export: " + document.status().message());
    return {"", Refusal("Everything could not be exported: " + document.status().message() + ".")};
  }
  return Answered(std::move(document).value());
}

Answer Backups::Import(std::string text) {
  base::StatusOr<Imported> imported = ReadExport(text);
  // An export can be large, and everything needed is now in `imported`. clear() alone would keep
  // the buffer, so shrink_to_fit() asks for its release before the copying starts.
  text.clear();
  text.shrink_to_fit();
  if (!imported.ok()) return {"", imported.status()};
  const std::tm now = clock_();
  // tm counts years from 1900 and months from 0, so 127, 2 and 1 become 2027, 3 and 1. The whole
  // import is checked before ChangeStore is entered.
  if (base::Status checked = CheckImported(*imported.value().database, {now.tm_year + 1900, now.tm_mon + 1, now.tm_mday});
      !checked) {
    return {"", checked};
  }
  std::string answer;
  base::Status refused = base::Status::Ok();
  debts_.ChangeStore([&] {
    std::lock_guard lock(mutex_);
    const std::optional<Listed> before = MakeAutomatically("before import");
    const base::Status put = PutImportInPlace(imported.value(), Where());
    deletions_->Clear();
    if (!put) {
      base::LogError("import: " + put.message());
      refused = Refusal("The export could not be put in place: " + Why(put) + ".");
      return put;
    }
    answer = "{\"debts\":" + std::to_string(imported.value().debts) + ",\"entries\":" +
             std::to_string(imported.value().entries) + ",\"before\":" + EntryOrNull(before) + "}";
    return put;
  });
  if (!refused) return {"", refused};
  return Answered(answer);
}

Answer Backups::Deleted() {
  const std::vector<debt::DeletedDebt> kept = deletions_->Kept();
  if (kept.empty()) return Answered("null");
  base::StatusOr<std::vector<debt::GoBill>> stored = debts_.RetrieveDebts();
  if (!stored.ok()) return {"", stored.status()};
  // A kept debt whose id is stored again cannot be offered: it is back already, or another debt
  // has the id. The search runs from the end of the kept list and answers with the first one whose
  // id is free, or null.
  std::set<int64_t> inUse;
  for (const debt::GoBill& bill : stored.value()) inUse.insert(bill.ID);
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    if (inUse.count(it->bill.ID) > 0) continue;
    return Answered("{\"id\":" + std::to_string(it->bill.ID) + ",\"name\":" + JsonText(it->bill.Name) +
                    ",\"entries\":" + std::to_string(it->entries.rows.size()) + "}");
  }
  return Answered("null");
}

Answer Backups::UndoDelete(int64_t id) {
  // The debt is taken off the list before it is written, so two calls for one id cannot both put
  // it back. If the write fails, Keep() returns it to the list and the undo can be tried again.
  std::optional<debt::DeletedDebt> taken = deletions_->Take(id);
  if (!taken) {
    return {"", Refusal("No debt " + std::to_string(id) + " deleted in this session can be put back.")};
  }
  const base::Status put = debts_.ChangeStore([&] { return debt::PutBackSQLiteDebt(Where().database, *taken); });
  if (!put) {
    deletions_->Keep(std::move(*taken));
    return {"", put};
  }
  // The debt is read back from the store, so the page receives the record as it now stands and not
  // the remembered copy.
  base::StatusOr<std::vector<debt::GoBill>> stored = debts_.RetrieveDebts();
  if (!stored.ok()) return {"", stored.status()};
  for (const debt::GoBill& bill : stored.value()) {
    if (bill.ID != id) continue;
    std::string json;
    debt::AppendGoBill(json, bill);
    return Answered(json);
  }
  return {"", Refusal("Debt " + std::to_string(id) + " was put back but cannot be read.")};
}

Answer Backups::Problem() {
  std::lock_guard lock(problemMutex_);
  if (!problem_) return Answered("null");
  std::string said = JsonText(*problem_);
  // Each problem is reported once: the next call answers null unless another automatic backup has
  // failed since.
  problem_.reset();
  return Answered(said);
}

void Backups::AtStart() {
  // Held from the clean-up to the last removal. Without it, RemoveLeftovers could delete the
  // temporary folder that Make() is filling at that moment.
  std::lock_guard lock(mutex_);
  RemoveLeftovers(Where().folder);
  const std::vector<Listed> listed = ListBackups(Where().folder);
  const std::tm now = clock_();
  // The first ten characters of `made` are the day, as in 2027-03-01. A backup made for any reason
  // today counts, so one the user asked for replaces the daily one. >= also covers a newest backup
  // dated later than today, as after the clock was set back.
  if (!listed.empty() && listed.front().manifest.made.substr(0, 10) >= DayText(now)) return;
  // When the new backup fails, the old ones are left alone.
  if (!MakeAutomatically("daily")) return;
  // The list is read again so that the new backup is counted when choosing which to remove. A
  // removal that fails is logged and the rest still go ahead.
  for (const std::string& name : BackupsToRemove(ListBackups(Where().folder))) {
    if (base::Status removed = RemoveBackup(Where().folder, name); !removed) base::LogError(removed.message());
  }
}

}  // namespace backup
