#include "backend/debt/terms_store.hpp"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "backend/debt/sqlite_connection.hpp"
#include "backend/debt/sqlite_store.hpp"
#include "base/file_system.hpp"
#include "base/log.hpp"

namespace debt {
namespace {

constexpr const char* kCreateTerms =
    "CREATE TABLE IF NOT EXISTS `debt_terms` (`debt_id` INTEGER PRIMARY KEY, `terms` TEXT NOT NULL)";
constexpr const char* kTermsExist = "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'debt_terms'";
constexpr const char* kSelectTerms = "SELECT `debt_id`,`terms` FROM `debt_terms` ORDER BY `debt_id`";
constexpr const char* kSelectTermsOf = "SELECT `terms` FROM `debt_terms` WHERE `debt_id` = ?";
constexpr const char* kSetTerms =
    "INSERT INTO `debt_terms` (`debt_id`,`terms`) VALUES (?,?) ON CONFLICT(`debt_id`) DO UPDATE SET `terms` = "
    "excluded.`terms`";
constexpr const char* kDeleteTerms = "DELETE FROM `debt_terms` WHERE `debt_id` = ?";

bool TermsTableExists(SQLite::Database& database) {
  SQLite::Statement query(database, kTermsExist);
  return query.executeStep() && query.getColumn(0).getInt() > 0;
}

base::Status Failed(const std::string& what, const std::string& path, const std::string& reason) {
  const std::string text = what + " " + path + ": " + reason;
  base::LogError(text);
  return base::Status::Failure(text);
}

}  // namespace

std::optional<std::string> ReadTermsOf(SQLite::Database& database, int64_t id) {
  if (!TermsTableExists(database)) return std::nullopt;
  SQLite::Statement query(database, kSelectTermsOf);
  query.bind(1, id);
  if (!query.executeStep()) return std::nullopt;
  return query.getColumn(0).getString();
}

void WriteTermsOf(SQLite::Database& database, int64_t id, const std::optional<std::string>& terms) {
  if (!terms) {
    if (!TermsTableExists(database)) return;
    SQLite::Statement remove(database, kDeleteTerms);
    remove.bind(1, id);
    remove.exec();
    return;
  }
  database.exec(kCreateTerms);
  SQLite::Statement set(database, kSetTerms);
  set.bind(1, id);
  set.bind(2, *terms);
  set.exec();
}

base::StatusOr<std::map<int64_t, std::string>> ReadTermsFile(const std::string& path) {
  std::map<int64_t, std::string> terms;
  if (base::PathMissing(path)) return terms;
  OpenedDatabase opened = OpenDatabase(path, WhenMissing::Fail);
  if (!opened.status.ok()) return Failed("read the terms in", path, opened.status.message());
  try {
    SQLite::Transaction transaction(*opened.database, SQLite::TransactionBehavior::DEFERRED);
    if (!TermsTableExists(*opened.database)) return terms;
    SQLite::Statement query(*opened.database, kSelectTerms);
    while (query.executeStep()) terms[query.getColumn(0).getInt64()] = query.getColumn(1).getString();
  } catch (const SQLite::Exception& error) {
    ReportFailedStatement(kSelectTerms, error.what());
    return Failed("read the terms in", path, error.what());
  }
  return terms;
}

base::Status SaveTermsFile(const std::string& path, int64_t id, const std::optional<std::string>& terms) {
  OpenedDatabase opened = OpenDatabase(path, WhenMissing::Fail);
  if (!opened.status.ok()) return Failed("save the terms in", path, opened.status.message());
  try {
    SQLite::Transaction transaction(*opened.database, SQLite::TransactionBehavior::IMMEDIATE);
    if (!ReadSQLiteDebt(*opened.database, id)) {
      return base::Status::Failure("There is no debt with id " + std::to_string(id) + ".");
    }
    WriteTermsOf(*opened.database, id, terms);
    transaction.commit();
  } catch (const SQLite::Exception& error) {
    ReportFailedStatement(kSetTerms, error.what());
    return Failed("save the terms in", path, error.what());
  }
  return base::Status::Ok();
}

}  // namespace debt
