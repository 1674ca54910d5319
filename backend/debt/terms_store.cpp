/*
 * Stores one text per debt in `debt_terms`, passing it through without parsing or checking it. The
 * code has two layers: ReadTermsOf and WriteTermsOf work on a connection whose transaction the
 * caller owns, while ReadTermsFile and SaveTermsFile open the file and run their own.
 * SaveTermsFile checks that the debt exists and then writes through WriteTermsOf, which makes no
 * such check itself. Database failures are logged and returned with the same text.
 */
#include "backend/debt/terms_store.hpp"

#include "backend/debt/debt_rows.hpp"
#include "base/file_system.hpp"
#include "base/log.hpp"

namespace debt {
namespace {

constexpr const char* kSelectTerms = "SELECT `debt_id`,`terms` FROM `debt_terms` ORDER BY `debt_id`";
constexpr const char* kSelectTermsOf = "SELECT `terms` FROM `debt_terms` WHERE `debt_id` = ?";
// The conflict clause relies on `debt_id` being unique in the table: saving "A" and then "B" for
// debt 7 leaves one row holding "B".
constexpr const char* kSetTerms =
    "INSERT INTO `debt_terms` (`debt_id`,`terms`) VALUES (?,?) ON CONFLICT(`debt_id`) DO UPDATE SET `terms` = "
    "excluded.`terms`";
constexpr const char* kDeleteTerms = "DELETE FROM `debt_terms` WHERE `debt_id` = ?";

base::Status Failed(const std::string& what, const std::string& path, const base::Status& reason) {
  const std::string text = what + " " + path + ": " + reason.message();
  base::LogError(text);
  return base::Status::Failure(text);
}

}  // namespace

std::optional<std::string> ReadTermsOf(::store::Connection& connection, int64_t id) {
  // Preparing a query on a table that isn't there would fail, so the check comes before the
  // statement.
  if (!connection.HasTable("debt_terms")) return std::nullopt;
  ::store::Statement query(connection, kSelectTermsOf);
  query.bind(1, id);
  if (!query.executeStep()) return std::nullopt;
  return query.getColumn(0).getString();
}

void WriteTermsOf(::store::Connection& connection, int64_t id, const std::optional<std::string>& terms) {
  // Removing terms needs no table, but setting them does, so the caller must have opened the file
  // at a version that has it.
  if (!terms && !connection.HasTable("debt_terms")) return;
  ::store::Statement write(connection, terms ? kSetTerms : kDeleteTerms);
  write.bind(1, id);
  // kDeleteTerms has a single placeholder; the second exists only in kSetTerms.
  if (terms) write.bind(2, *terms);
  write.exec();
}

base::StatusOr<std::map<int64_t, std::string>> ReadTermsFile(const std::string& path) {
  std::map<int64_t, std::string> terms;
  // A file that doesn't exist yet gives an empty map, not a failure.
  if (base::PathMissing(path)) return terms;
  ::store::Opened opened = ::store::Open(path, ::store::Version::None, ::store::Access::Read);
  if (!opened.status.ok()) return Failed("read the terms in", path, opened.status);
  const base::Status read = ::store::Guarded([&] {
    ::store::Transaction transaction(*opened.connection, ::store::Transaction::Kind::Read);
    if (!opened.connection->HasTable("debt_terms")) return;
    ::store::Statement query(*opened.connection, kSelectTerms);
    while (query.executeStep()) terms[query.getColumn(0).getInt64()] = query.getColumn(1).getString();
  });
  if (!read.ok()) return Failed("read the terms in", path, read);
  return terms;
}

base::Status SaveTermsFile(const std::string& path, int64_t id, const std::optional<std::string>& terms) {
  ::store::Opened opened = ::store::Open(path, ::store::Version::Terms, ::store::Access::Write);
  if (!opened.status.ok()) return Failed("save the terms in", path, opened.status);
  // The lambda's return value can't carry a refusal, so an unknown debt is reported through this
  // flag.
  bool known = true;
  const base::Status saved = ::store::Guarded([&] {
    ::store::Transaction transaction(*opened.connection, ::store::Transaction::Kind::Write);
    // Looking the debt up inside the write transaction keeps another writer from deleting it
    // between this check and the write.
    known = ReadDebt(*opened.connection, id).has_value();
    if (!known) return;
    WriteTermsOf(*opened.connection, id, terms);
    transaction.Commit();
  });
  if (!saved.ok()) return Failed("save the terms in", path, saved);
  if (!known) return base::Status::Failure("There is no debt with id " + std::to_string(id) + ".");
  return base::Status::Ok();
}

}  // namespace debt
