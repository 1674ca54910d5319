/*
 * Gathers, for one month, the facts that tell whether a debt's payment was missed, and records
 * dismissals of such a month. DebtsInMonth first lists the debts and then lays payments, first
 * entries and dismissals over that list, all inside one read transaction so that the parts agree.
 * DismissMissed writes one row per debt and month, which later reads for the same month turn into
 * the `dismissed` flag. Both use MonthKey for the month's text, so what one writes the other
 * finds. Deciding that a payment was missed is left to the caller.
 */
#include "backend/ledger/missed.hpp"

#include <cstdio>
#include <unordered_map>

#include "backend/ledger/payments_store.hpp"
#include "backend/store/connection.hpp"
#include "base/log.hpp"

namespace ledger {
namespace {

// The left join keeps debts that have no balance date; their `known_on` comes back NULL.
constexpr const char* kDebtsWithDates =
    "SELECT g.`id`,g.`due_day`,g.`name`,g.`total`,g.`monthly_actual`,b.`known_on` FROM `go_bills` g "
    "LEFT JOIN `balance_dates` b ON b.`debt_id` = g.`id` ORDER BY g.`id`";
// Dates are kept as YYYY-MM-DD, so a month's are those between its first day and the 31st.
constexpr const char* kPaidInMonth =
    "SELECT DISTINCT `debt_id` FROM `payments` WHERE `kind` = 'payment' AND `paid_on` >= ? AND `paid_on` <= ?";
// Each debt's first entry: its balance date before it (NULL: it had none), and its day.
constexpr const char* kFirstEntries =
    "SELECT `debt_id`,`known_before`,`paid_on` FROM `payments` WHERE `id` IN "
    "(SELECT min(`id`) FROM `payments` GROUP BY `debt_id`)";
constexpr const char* kDismissedInMonth = "SELECT `debt_id` FROM `missed_dismissals` WHERE `month` = ?";
constexpr const char* kDebtExists = "SELECT count(*) FROM `go_bills` WHERE `id` = ?";
// Dismissing the same month again succeeds and keeps the first `dismissed_at`.
constexpr const char* kInsertDismissal =
    "INSERT INTO `missed_dismissals` (`debt_id`,`month`,`dismissed_at`) VALUES (?,?,?) "
    "ON CONFLICT(`debt_id`,`month`) DO NOTHING";

base::Status MissedFailure(const char* operation, const std::string& path, const base::Status& status) {
  std::string text = std::string(operation) + " " + path + ": " + status.message();
  base::LogError(text);
  return base::Status::Failure(std::move(text));
}

}  // namespace

// Zero padding makes text order match date order: 2027 and 3 give "2027-03", which sorts before
// "2027-11".
std::string MonthKey(int year, int month) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d", year, month);
  return text;
}

base::StatusOr<std::vector<DebtInMonth>> DebtsInMonth(const std::string& path, int year, int month) {
  store::Opened opened = store::Open(path, store::Version::Ledger, store::Access::Read);
  if (!opened.status.ok()) return MissedFailure("read the missed payments from", path, opened.status);
  store::Connection& connection = *opened.connection;
  std::vector<DebtInMonth> debts;
  const std::string key = MonthKey(year, month);
  const base::Status read = store::Guarded([&] {
    store::Transaction transaction(connection, store::Transaction::Kind::Read);
    store::Statement rows(connection, kDebtsWithDates);
    while (rows.executeStep()) {
      DebtInMonth debt;
      debt.id = rows.getColumn(0).getInt64();
      debt.dueDay = rows.getColumn(1).getInt64();
      debt.name = rows.getColumn(2).getString();
      debt.total = rows.getColumn(3).getString();
      debt.monthlyActual = rows.getColumn(4).getString();
      if (!rows.getColumn(5).isNull()) debt.knownSince = ReadDate(rows.getColumn(5).getString());
      debts.push_back(std::move(debt));
    }
    // The map points into `debts`, so the vector must not grow or be reordered from here on.
    std::unordered_map<int64_t, DebtInMonth*> byId;
    for (DebtInMonth& debt : debts) byId[debt.id] = &debt;
    // Gives null for a row whose debt is not in the list, and the callers skip such rows.
    const auto debtOf = [&](store::Statement& query) {
      const auto found = byId.find(query.getColumn(0).getInt64());
      return found == byId.end() ? nullptr : found->second;
    };
    // Taking the flag as a member pointer lets payments and dismissals share this loop; both
    // queries have the debt's id in column 0.
    const auto mark = [&](store::Statement& query, bool DebtInMonth::*flag) {
      while (query.executeStep()) {
        if (DebtInMonth* debt = debtOf(query)) debt->*flag = true;
      }
    };
    if (connection.HasTable("payments")) {
      store::Statement paid(connection, kPaidInMonth);
      // The bounds are compared as text, so "-31" also works for short months: "2027-02-28" lies
      // between "2027-02-01" and "2027-02-31", though the latter is no real date.
      paid.bind(1, key + "-01");
      paid.bind(2, key + "-31");
      mark(paid, &DebtInMonth::paid);
      store::Statement first(connection, kFirstEntries);
      while (first.executeStep()) {
        // For a debt with entries this replaces the date taken from `known_on`. If that was
        // 2027-05-10 and the first entry has `known_before` 2027-01-03, the result is 2027-01-03;
        // if `known_before` is NULL, the first entry's own `paid_on` is used.
        const int dated = first.getColumn(1).isNull() ? 2 : 1;
        if (DebtInMonth* debt = debtOf(first)) debt->knownSince = ReadDate(first.getColumn(dated).getString());
      }
    }
    // The file is opened here at the Ledger version, so the dismissals' table may be absent;
    // `dismissed` is then left as it was.
    if (connection.HasTable("missed_dismissals")) {
      store::Statement dismissed(connection, kDismissedInMonth);
      dismissed.bind(1, key);
      mark(dismissed, &DebtInMonth::dismissed);
    }
  });
  if (!read.ok()) return MissedFailure("read the missed payments from", path, read);
  return debts;
}

base::Status DismissMissed(const std::string& path, int64_t debtId, int year, int month, const std::string& at) {
  store::Opened opened = store::Open(path, store::Version::Dismissals, store::Access::Write);
  if (!opened.status.ok()) return MissedFailure("dismiss a missed payment in", path, opened.status);
  store::Connection& connection = *opened.connection;
  bool known = false;
  const base::Status written = store::Guarded([&] {
    // The existence check and the insert share one write transaction, so the debt can't disappear
    // between them.
    store::Transaction transaction(connection, store::Transaction::Kind::Write);
    store::Statement exists(connection, kDebtExists);
    exists.bind(1, debtId);
    known = exists.executeStep() && exists.getColumn(0).getInt64() > 0;
    // Leaves only the lambda, before anything is written; the refusal is made after it from
    // `known`.
    if (!known) return;
    store::Statement insert(connection, kInsertDismissal);
    insert.bind(1, debtId);
    insert.bind(2, MonthKey(year, month));
    insert.bind(3, at);
    insert.exec();
    transaction.Commit();
  });
  // Must be tested before `known`, which is also still false when the database failed before the
  // lookup; the other order would report that as a missing debt.
  if (!written.ok()) return MissedFailure("dismiss a missed payment in", path, written);
  if (!known) return base::Status::Failure("There is no debt with id " + std::to_string(debtId) + ".");
  return base::Status::Ok();
}

}  // namespace ledger
