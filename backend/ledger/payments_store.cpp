#include "backend/ledger/payments_store.hpp"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <variant>

#include "backend/debt/sqlite_connection.hpp"
#include "backend/debt/sqlite_statements.hpp"
#include "backend/debt/sqlite_store.hpp"
#include "base/log.hpp"

namespace ledger {
namespace {

using plan::Cents;

constexpr const char* kInsertPayment =
    "INSERT INTO `payments` (`debt_id`,`paid_on`,`amount`,`balance_before`,`balance_after`,`created_at`) "
    "VALUES (?,?,?,?,?,?)";
constexpr const char* kLastPayment =
    "SELECT `id`,`debt_id`,`paid_on`,`amount`,`balance_before`,`balance_after`,`created_at` FROM `payments` "
    "WHERE `debt_id` = ? ORDER BY `id` DESC LIMIT 1";
constexpr const char* kDeletePayment = "DELETE FROM `payments` WHERE `id` = ?";
constexpr const char* kPaymentsOfDebt =
    "SELECT `id`,`debt_id`,`paid_on`,`amount`,`balance_before`,`balance_after`,`created_at` FROM `payments` "
    "WHERE `debt_id` = ? ORDER BY `paid_on` DESC, `id` DESC";
constexpr const char* kEveryPayment =
    "SELECT `id`,`debt_id`,`paid_on`,`amount`,`balance_before`,`balance_after`,`created_at` FROM `payments` "
    "ORDER BY `paid_on` DESC, `id` DESC";
constexpr const char* kPaymentBalances =
    "SELECT `id`,`debt_id`,`paid_on`,`amount`,`balance_before`,`balance_after` FROM `payments`";
constexpr const char* kDebtTotals = "SELECT `id`,`total` FROM `go_bills`";
constexpr const char* kGoBillsExists =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'go_bills'";

// A refusal: the user's request cannot be done, and nothing was written.
struct Refusal {
  std::string text;
};

// What one unit of work gives: a value, or a refusal to pass on as it is.
template <typename Value>
using Outcome = std::variant<Value, Refusal>;

bool Exists(SQLite::Database& database, const char* countSql) {
  SQLite::Statement query(database, countSql);
  return query.executeStep() && query.getColumn(0).getInt() > 0;
}

// Runs `work` on a fresh connection to `path`. A database error is logged (the statement in
// the database diagnostics, the reason in the levelled log) and becomes a failure naming
// `operation`; a refusal becomes a failure with its own text, unlogged.
template <typename Value, typename Work>
base::StatusOr<Value> OnDatabase(const std::string& path, std::string_view operation, Work&& work) {
  debt::OpenedDatabase opened = debt::OpenDatabase(path, debt::WhenMissing::Fail);
  std::string failure;
  if (opened.status.ok()) {
    const char* sql = "BEGIN";
    try {
      Outcome<Value> outcome = work(*opened.database, sql);
      if (auto* refusal = std::get_if<Refusal>(&outcome)) return base::Status::Failure(std::move(refusal->text));
      return std::get<Value>(std::move(outcome));
    } catch (const SQLite::Exception& error) {
      debt::ReportFailedStatement(sql, error.what());
      failure = error.what();
    }
  } else {
    failure = opened.status.message();
  }
  std::string text(operation);
  text += " " + path + ": " + failure;
  base::LogError(text);
  return base::Status::Failure(std::move(text));
}

Payment ReadPayment(SQLite::Statement& row) {
  return {row.getColumn(0).getInt64(),  row.getColumn(1).getInt64(),  row.getColumn(2).getString(),
          row.getColumn(3).getString(), row.getColumn(4).getString(), row.getColumn(5).getString(),
          row.getColumn(6).getString()};
}

std::string Money(Cents cents) {
  std::string text = plan::GroupedCentsText(cents);
  return cents < 0 ? "-$" + text.substr(1) : "$" + text;
}

Refusal UnknownDebt(int64_t debtId) { return {"There is no debt with id " + std::to_string(debtId) + "."}; }

void WriteTotal(SQLite::Database& database, int64_t debtId, const std::string& total) {
  SQLite::Statement update(database, debt::statements::kUpdateTotal);
  update.bind(1, total);
  update.bind(2, debtId);
  update.exec();
}

// Amounts this store wrote look like -?digits.dd: read those straight away, anything else
// (a file changed by hand) by the page's rule.
std::optional<Cents> StoredCents(const char* text) {
  const char* p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  Cents whole = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9' && digits < 15; ++p, ++digits) whole = whole * 10 + (*p - '0');
  if (digits > 0 && p[0] == '.' && p[1] >= '0' && p[1] <= '9' && p[2] >= '0' && p[2] <= '9' && p[3] == '\0') {
    const Cents cents = whole * 100 + (p[1] - '0') * 10 + (p[2] - '0');
    return negative ? -cents : cents;
  }
  return plan::ReadCents(text);
}

}  // namespace

base::Status EnsurePaymentsTable(const std::string& path) {
  const base::StatusOr<bool> ensured = OnDatabase<bool>(path, "prepare payments in", [](SQLite::Database& database, const char*& sql) -> Outcome<bool> {
    sql = "BEGIN IMMEDIATE";
    SQLite::Transaction transaction(database, SQLite::TransactionBehavior::IMMEDIATE);
    sql = kGoBillsExists;
    if (!Exists(database, kGoBillsExists)) return false;
    sql = debt::statements::kCreatePaymentsTable;
    debt::EnsurePaymentsTable(database);
    sql = "COMMIT";
    transaction.commit();
    return true;
  });
  return ensured.status();
}

base::StatusOr<debt::GoBill> RecordPayment(const std::string& path, int64_t debtId, Cents amount,
                                           const std::string& paidOn, const std::string& createdAt) {
  return OnDatabase<debt::GoBill>(path, "record a payment in", [&](SQLite::Database& database, const char*& sql) -> Outcome<debt::GoBill> {
    sql = "BEGIN IMMEDIATE";
    SQLite::Transaction transaction(database, SQLite::TransactionBehavior::IMMEDIATE);
    sql = debt::statements::kSelectOne;
    std::optional<debt::GoBill> bill = debt::ReadSQLiteDebt(database, debtId);
    if (!bill) return UnknownDebt(debtId);
    const std::optional<Cents> balance = plan::ReadCents(bill->Total);
    if (!balance) {
      return Refusal{"The Total Amount of " + bill->Name + " (\"" + bill->Total +
                     "\") is not a number, so it cannot take a payment. Edit the debt to give it one."};
    }
    if (amount > *balance) {
      return Refusal{"The payment of " + Money(amount) + " is more than the balance of " + bill->Name + ", " +
                     Money(*balance) + ". To pay off more than is owed, edit the balance."};
    }
    const std::string before = plan::CentsText(*balance);
    const std::string after = plan::CentsText(*balance - amount);
    sql = debt::statements::kCreatePaymentsTable;
    debt::EnsurePaymentsTable(database);
    sql = debt::statements::kUpdateTotal;
    WriteTotal(database, debtId, after);
    sql = kInsertPayment;
    SQLite::Statement insert(database, kInsertPayment);
    insert.bind(1, debtId);
    insert.bind(2, paidOn);
    insert.bind(3, plan::CentsText(amount));
    insert.bind(4, before);
    insert.bind(5, after);
    insert.bind(6, createdAt);
    insert.exec();
    sql = "COMMIT";
    transaction.commit();
    bill->Total = after;
    return *std::move(bill);
  });
}

base::StatusOr<debt::GoBill> UndoLastPayment(const std::string& path, int64_t debtId) {
  return OnDatabase<debt::GoBill>(path, "undo a payment in", [&](SQLite::Database& database, const char*& sql) -> Outcome<debt::GoBill> {
    sql = "BEGIN IMMEDIATE";
    SQLite::Transaction transaction(database, SQLite::TransactionBehavior::IMMEDIATE);
    sql = debt::statements::kSelectOne;
    std::optional<debt::GoBill> bill = debt::ReadSQLiteDebt(database, debtId);
    if (!bill) return UnknownDebt(debtId);
    const Refusal nothingToUndo{"There is no payment of " + bill->Name + " to undo."};
    sql = debt::statements::kPaymentsTableExists;
    if (!Exists(database, debt::statements::kPaymentsTableExists)) return nothingToUndo;
    sql = kLastPayment;
    SQLite::Statement last(database, kLastPayment);
    last.bind(1, debtId);
    if (!last.executeStep()) return nothingToUndo;
    const Payment payment = ReadPayment(last);
    last.reset();
    const std::optional<Cents> total = plan::ReadCents(bill->Total);
    const std::optional<Cents> after = plan::ReadCents(payment.balanceAfter);
    if (!total || total != after) {
      return Refusal{"The Total Amount of " + bill->Name + " was edited after the payment of $" +
                     plan::GroupedCentsText(plan::ReadCents(payment.amount).value_or(0)) + " on " + payment.paidOn +
                     " (it is \"" + bill->Total + "\", not " + payment.balanceAfter +
                     "), so that payment can no longer be undone."};
    }
    sql = debt::statements::kUpdateTotal;
    WriteTotal(database, debtId, payment.balanceBefore);
    sql = kDeletePayment;
    SQLite::Statement remove(database, kDeletePayment);
    remove.bind(1, payment.id);
    remove.exec();
    sql = "COMMIT";
    transaction.commit();
    bill->Total = payment.balanceBefore;
    return *std::move(bill);
  });
}

base::StatusOr<std::vector<Payment>> PaymentsOf(const std::string& path, std::optional<int64_t> debtId) {
  using Payments = std::vector<Payment>;
  return OnDatabase<Payments>(path, "read the payments in", [&](SQLite::Database& database, const char*& sql) -> Outcome<Payments> {
    sql = "BEGIN";
    SQLite::Transaction transaction(database, SQLite::TransactionBehavior::DEFERRED);
    if (debtId) {
      sql = debt::statements::kSelectOne;
      if (!debt::ReadSQLiteDebt(database, *debtId)) return UnknownDebt(*debtId);
    }
    Payments payments;
    sql = debt::statements::kPaymentsTableExists;
    if (!Exists(database, debt::statements::kPaymentsTableExists)) return payments;
    sql = debtId ? kPaymentsOfDebt : kEveryPayment;
    SQLite::Statement query(database, sql);
    if (debtId) query.bind(1, *debtId);
    while (query.executeStep()) payments.push_back(ReadPayment(query));
    return payments;
  });
}

base::StatusOr<std::vector<MonthOwed>> OwedByMonth(const std::string& path) {
  using Months = std::vector<MonthOwed>;
  return OnDatabase<Months>(path, "read the payments in", [&](SQLite::Database& database, const char*& sql) -> Outcome<Months> {
    struct Step {
      int64_t id;
      int64_t debtId;
      char paidOn[11];
      Cents amount;
      Cents before;
      Cents after;
    };
    sql = "BEGIN";
    SQLite::Transaction transaction(database, SQLite::TransactionBehavior::DEFERRED);
    Months months;
    sql = debt::statements::kPaymentsTableExists;
    if (!Exists(database, debt::statements::kPaymentsTableExists)) return months;
    // Each debt's balance as last counted; a debt without payments keeps its total.
    std::unordered_map<int64_t, std::optional<Cents>> balances;
    sql = kDebtTotals;
    SQLite::Statement totals(database, kDebtTotals);
    while (totals.executeStep()) {
      const std::optional<Cents> total = StoredCents(totals.getColumn(1).getText());
      balances[totals.getColumn(0).getInt64()] = total;
    }
    std::vector<Step> steps;
    sql = kPaymentBalances;
    SQLite::Statement query(database, kPaymentBalances);
    while (query.executeStep()) {
      Step step{query.getColumn(0).getInt64(), query.getColumn(1).getInt64(), {}, 0, 0, 0};
      const std::string_view paidOn = query.getColumn(2).getText();
      const auto amount = StoredCents(query.getColumn(3).getText());
      const auto before = StoredCents(query.getColumn(4).getText());
      const auto after = StoredCents(query.getColumn(5).getText());
      // Only rows of known debts, as this store writes them.
      if (paidOn.size() != 10 || !amount || !before || !after || !balances.contains(step.debtId)) continue;
      paidOn.copy(step.paidOn, 10);
      step.paidOn[10] = '\0';
      step.amount = *amount;
      step.before = *before;
      step.after = *after;
      steps.push_back(step);
    }
    std::sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) {
      const int order = std::char_traits<char>::compare(a.paidOn, b.paidOn, 10);
      return order != 0 ? order < 0 : a.id < b.id;
    });
    // Before its first payment, a debt with payments owed that payment's balance before.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) balances[it->debtId] = it->before;
    const auto counted = [](Cents balance) { return std::max<Cents>(balance, 0); };
    Cents owed = 0;
    for (const auto& [id, balance] : balances) owed += balance ? counted(*balance) : 0;
    for (const Step& step : steps) {
      std::optional<Cents>& balance = balances[step.debtId];
      owed += counted(step.after) - counted(*balance);
      balance = step.after;
      const std::string_view month(step.paidOn, 7);
      if (months.empty() || months.back().month != month) months.push_back({std::string(month), 0, 0, 0});
      months.back().owed = owed;
      months.back().paid += step.amount;
      ++months.back().payments;
    }
    return months;
  });
}

}  // namespace ledger
