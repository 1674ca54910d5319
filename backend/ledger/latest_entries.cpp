/*
 * Reads the newest entry of each debt in a single read transaction, taking the largest `id` as the
 * newest whatever its `paid_on`. With entries 4 and 9 for debt 3 and entry 6 for debt 5, the
 * result is entry 9, then entry 6. A failed open and a failed statement both end in the same
 * logged failure at the bottom.
 */
#include "backend/ledger/latest_entries.hpp"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "backend/debt/sqlite_connection.hpp"
#include "backend/debt/sqlite_statements.hpp"
#include "base/log.hpp"

namespace ledger {
namespace {

// The largest id of each debt's entries, found on the (debt_id, id) index.
constexpr const char* kLatestOfEveryDebt =
    "SELECT `id`,`debt_id`,`kind`,`paid_on`,`amount`,`interest`,`balance_before`,`balance_after`,`note`,`created_at` "
    "FROM `payments` WHERE `id` IN (SELECT max(`id`) FROM `payments` GROUP BY `debt_id`) ORDER BY `debt_id`";

}  // namespace

base::StatusOr<std::vector<Entry>> LatestEntries(const std::string& path) {
  debt::OpenedDatabase opened = debt::OpenDatabase(path, debt::WhenMissing::Fail);
  std::string failure = opened.status.message();
  if (opened.status.ok()) {
    // Follows the step being run, so that the handler can report the statement that threw.
    const char* sql = "BEGIN";
    try {
      // Keeps the table check and the query on one view of the database; with nothing written, it
      // needs no commit.
      SQLite::Transaction transaction(*opened.database, SQLite::TransactionBehavior::DEFERRED);
      std::vector<Entry> entries;
      sql = debt::statements::kPaymentsTableExists;
      SQLite::Statement exists(*opened.database, sql);
      if (!exists.executeStep() || exists.getColumn(0).getInt() == 0) return entries;
      sql = kLatestOfEveryDebt;
      SQLite::Statement query(*opened.database, sql);
      while (query.executeStep()) entries.push_back(ReadEntry(query));
      return entries;
    } catch (const SQLite::Exception& error) {
      debt::ReportFailedStatement(sql, error.what());
      failure = error.what();
    }
  }
  std::string text = "read the latest entries in " + path + ": " + failure;
  base::LogError(text);
  return base::Status::Failure(std::move(text));
}

}  // namespace ledger
