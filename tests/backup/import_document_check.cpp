/*
 * Runs a text through the importer, then reads the database it produced with SQL of its own, so a
 * mistake in the importer's checks shows up as a disagreement. CheckImportDocument drives both
 * steps, and a refusal at either one ends the run with only its length judged. AcceptedProblem
 * therefore sees a database only after both have accepted it, and it stops at the first thing
 * wrong.
 */
#include "tests/backup/import_document_check.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <map>
#include <optional>

#include "backend/backup/import_check.hpp"
#include "backend/backup/transfer.hpp"
#include "backend/ledger/payments_store.hpp"
#include "backend/plan/kept.hpp"
#include "backend/plan/plan.hpp"
#include "base/money.hpp"

namespace backup_test {
namespace {

constexpr base::Date kToday{2027, 3, 15};
constexpr size_t kLongestRefusal = 600;

// Both ends count: with kToday as it stands, 2027-03-15 passes and 2027-03-16 does not.
bool RealDay(const std::string& text) {
  const std::optional<base::Date> day = ledger::ReadDate(text);
  return day && day->year >= 1900 && *day <= kToday;
}

std::string AcceptedProblem(SQLite::Database& database) {
  SQLite::Statement dates(database, "SELECT known_on FROM balance_dates");
  while (dates.executeStep()) {
    if (!RealDay(dates.getColumn(0).getString())) return "a balance date that is no day up to today";
  }
  // Balance after of the latest entry read for each debt; the query's order by debt and id makes
  // that the entry just before.
  std::map<int64_t, base::Cents> last;
  SQLite::Statement entries(database,
                            "SELECT debt_id, kind, paid_on, amount, interest, balance_before, balance_after FROM payments "
                            "ORDER BY debt_id, id");
  while (entries.executeStep()) {
    const std::string kind = entries.getColumn(1).getString();
    if (kind != "payment" && kind != "charge" && kind != "statement") return "an entry of kind " + kind;
    if (!RealDay(entries.getColumn(2).getString())) return "an entry dated on no day up to today";
    std::optional<base::Cents> figures[4];
    for (int i = 0; i < 4; ++i) {
      figures[i] = base::ReadCents(entries.getColumn(3 + i).getString());
      if (!figures[i]) return "an entry figure that is no amount";
    }
    // The figures are amount, interest, before and after, in cents. A payment of 30.00 with 2.00
    // interest on 100.00 must leave 72.00: 10000 + 200 - 3000 = 7200. Other kinds add the amount.
    const base::Cents sign = kind == "payment" ? -1 : 1;
    if (*figures[2] + *figures[1] + sign * *figures[0] != *figures[3]) return "an entry whose figures do not add up";
    const int64_t debt = entries.getColumn(0).getInt64();
    // A debt's first entry has nothing to follow; without contains, last[debt] would compare it
    // with 0.
    if (last.contains(debt) && last[debt] != *figures[2]) return "entries that do not follow each other";
    last[debt] = *figures[3];
  }
  SQLite::Statement plans(database, "SELECT id, start, scheduled_months FROM kept_plans");
  while (plans.executeStep()) {
    if (!plan::ReadMonth(plans.getColumn(1).getString())) return "a kept plan starting in no month";
    SQLite::Statement debts(database,
                            "SELECT start_balance, balances FROM kept_plan_debts WHERE plan_id = ? AND planned != 0");
    debts.bind(1, plans.getColumn(0).getInt64());
    while (debts.executeStep()) {
      const std::optional<base::Cents> start = base::ReadCents(debts.getColumn(0).getString());
      // Checked before decoding, since FromBlob takes the start balance as a value.
      if (!start || *start < 0) return "a kept debt starting at no amount";
      const SQLite::Column blob = debts.getColumn(1);
      for (const base::Cents balance : plan::FromBlob(*start, blob.getBlob(), blob.getBytes())) {
        if (balance < 0 || balance > base::kMaxAmount) return "a kept balance out of range";
      }
    }
  }
  return "";
}

}  // namespace

std::string CheckImportDocument(std::string_view text) {
  base::StatusOr<backup::Imported> imported = backup::ReadExport(text);
  if (!imported.ok()) {
    // A refusal is a good outcome unless it runs past the limit; the report then quotes only its
    // first 200 bytes.
    return imported.status().message().size() <= kLongestRefusal ? "" : "a long refusal: " + imported.status().message().substr(0, 200);
  }
  SQLite::Database& database = *imported.value().database;
  if (base::Status checked = backup::CheckImported(database, kToday); !checked) {
    return checked.message().size() <= kLongestRefusal ? "" : "a long refusal: " + checked.message().substr(0, 200);
  }
  // A failing query becomes a reported problem too, instead of an exception reaching the caller.
  try {
    if (std::string problem = AcceptedProblem(database); !problem.empty()) return "accepted " + problem;
  } catch (const SQLite::Exception& error) {
    return std::string("the accepted database cannot be read: ") + error.what();
  }
  return "";
}

}  // namespace backup_test
