#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/debt/deletions.hpp"
#include "backend/debt/go_bill.hpp"
#include "backend/debt/store.hpp"
#include "backend/store/connection.hpp"
#include "base/clock.hpp"
#include "base/file_system.hpp"
#include "base/status.hpp"

namespace debt {

// The SQLite debt database at `path`, table `go_bills`. Every function opens its own
// connection through the store, which brings the file up to the tables it needs, and closes
// it before returning; the caller keeps calls from overlapping.

// Runs once, right after the first load created the database and before it reads the rows.
using FirstRun = std::function<void()>;

// Reads every row in table order. When the file is missing, creates the database first and
// runs `firstRun`; a database that cannot be created gives an empty list (the next load
// tries again). An existing file that cannot be read is a failure, "<path> cannot be read:
// <reason>", and is left untouched.
base::StatusOr<std::vector<GoBill>> LoadSqliteDB(const std::string& path,
                                                    const FirstRun& firstRun = {});

// Opens the database at `path`, creating the file and the debts' table when missing; null,
// with the failure logged, when that fails.
std::unique_ptr<::store::Connection> CreateSQLiteStore(const std::string& path);

// Upserts every record in one transaction, in list order, and writes the identities of the
// rows into the records. A record that is new, or whose Total Amount now reads as another
// amount, has its balance date set to `today` in the same transaction. On failure nothing is
// written, the records keep their identities, and the failure is logged and returned.
base::Status SaveSQLiteDebts(const std::string& path, std::vector<GoBill>& bills,
                             const base::Date& today = base::LocalToday());
// The same for the records at `positions` only.
base::Status SaveSQLiteDebts(const std::string& path, std::vector<GoBill>& bills,
                             const std::vector<size_t>& positions, const base::Date& today = base::LocalToday());

// Deletes the rows with identity `id` and, in the same transaction, the ledger entries and
// the balance date recorded against it; no such row is no failure. With `taken`, what was
// deleted is read into it first, in the same transaction.
base::Status DeleteSQLiteDebts(const std::string& path, int64_t id, DeletedDebt* taken = nullptr);

// The number of ledger entries recorded against the debt `id`; 0 when the file or the
// ledger's table is missing.
base::StatusOr<int64_t> CountSQLiteEntries(const std::string& path, int64_t id);

// Puts a deleted debt back in one transaction: its row with its identity, its balance date,
// its entries (with their own identities where those are still free) and its place in the
// kept plans. Refused, with nothing written, when its identity is in use again.
base::Status PutBackSQLiteDebt(const std::string& path, const DeletedDebt& deleted);

// What tells one state of the database file from another without opening it: the file's
// identity, size and times, and SQLite's file change counter, which every committed write
// raises (so a change within one tick of the file clock is seen too).
struct FileMark {
  base::FileIdentity identity;
  uint32_t changeCounter = 0;

  bool operator==(const FileMark&) const = default;
};

// The mark of the database at `path`; nothing when it is missing, is no regular file, or a
// journal beside it says a write may be under way.
std::optional<FileMark> MarkOf(const std::string& path);

// The database as a store: a change writes only the rows it touched.
class SqliteStore : public DebtStore {
 public:
  using Today = std::function<base::Date()>;

  // `today` dates the balances of debts created or given another total.
  // With `deletions`, a debt deleted with ledger entries is kept there for an undo, after
  // their hook has run.
  explicit SqliteStore(std::string path, FirstRun firstRun = {}, Today today = base::LocalToday,
                       std::shared_ptr<Deletions> deletions = nullptr)
      : path_(std::move(path)),
        firstRun_(std::move(firstRun)),
        today_(std::move(today)),
        deletions_(std::move(deletions)) {}

  // The mark is taken before the rows are read: a change made meanwhile alters the mark, so
  // the next check reads again rather than keeping a list older than the file.
  base::StatusOr<std::vector<GoBill>> Load() override {
    loadedMark_ = MarkOf(path_);
    base::StatusOr<std::vector<GoBill>> loaded = LoadSqliteDB(path_, firstRun_);
    if (!loaded.ok()) loadedMark_.reset();
    return loaded;
  }
  bool UnchangedSinceLoad() override { return loadedMark_ && MarkOf(path_) == loadedMark_; }
  base::Status Save(std::vector<GoBill>& bills) override {
    loadedMark_.reset();
    return SaveSQLiteDebts(path_, bills, today_());
  }
  base::Status Delete(int64_t id) override;
  base::Status Write(std::vector<GoBill>& bills, const Change& change) override {
    if (change.deleted) return Delete(*change.deleted);
    loadedMark_.reset();
    return SaveSQLiteDebts(path_, bills, change.written, today_());
  }

 private:
  std::string path_;
  FirstRun firstRun_;
  Today today_;
  std::shared_ptr<Deletions> deletions_;
  std::optional<FileMark> loadedMark_;  // the file as the last successful load found it
};

}  // namespace debt
