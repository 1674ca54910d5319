#include "backend/ledger/payments_store.hpp"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <utility>
#include <variant>

#include "backend/debt/sqlite_connection.hpp"
#include "backend/debt/sqlite_statements.hpp"
#include "backend/debt/sqlite_store.hpp"
#include "base/clock.hpp"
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
// As many rows as that, or fewer: what the lists are made room for at once.
constexpr const char* kLargestPaymentId = "SELECT max(`id`) FROM `payments`";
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

std::optional<base::Date> ReadDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int value[3] = {0, 0, 0};
  const size_t starts[3] = {0, 5, 8};
  const size_t ends[3] = {4, 7, 10};
  for (int part = 0; part < 3; ++part) {
    for (size_t at = starts[part]; at < ends[part]; ++at) {
      if (text[at] < '0' || text[at] > '9') return std::nullopt;
      value[part] = value[part] * 10 + (text[at] - '0');
    }
  }
  const std::chrono::year_month_day date{std::chrono::year(value[0]), std::chrono::month(value[1]),
                                         std::chrono::day(value[2])};
  if (!date.ok()) return std::nullopt;
  return base::Date{value[0], value[1], value[2]};
}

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
      int64_t debtId;
      uint32_t date;  // YYYYMMDD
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
    balances.reserve(1024);
    sql = kDebtTotals;
    SQLite::Statement totals(database, kDebtTotals);
    while (totals.executeStep()) {
      balances[totals.getColumn(0).getInt64()] = StoredCents(totals.getColumn(1).getText());
    }
    // In the order of recording (the table's own order), then sorted by date keeping that order
    // within a day: the key is the date above the step's place.
    std::vector<Step> steps;
    std::vector<uint64_t> order;
    sql = kLargestPaymentId;
    {
      SQLite::Statement largest(database, kLargestPaymentId);
      if (largest.executeStep() && largest.getColumn(0).getInt64() > 0) {
        const auto expected = static_cast<size_t>(std::min<int64_t>(largest.getColumn(0).getInt64(), 10'000'000));
        steps.reserve(expected);
        order.reserve(expected);
      }
    }
    // Through the C API: a hundred thousand rows of six columns are read here, and a column
    // read through the wrapper shares ownership of its statement each time.
    sql = kPaymentBalances;
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(database.getHandle(), kPaymentBalances, -1, &prepared, nullptr) != SQLITE_OK) {
      throw SQLite::Exception(database.getHandle(), sqlite3_errcode(database.getHandle()));
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> query(prepared, sqlite3_finalize);
    const auto text = [&](int column) { return reinterpret_cast<const char*>(sqlite3_column_text(prepared, column)); };
    int stepped = SQLITE_ROW;
    while ((stepped = sqlite3_step(prepared)) == SQLITE_ROW) {
      const int64_t debtId = sqlite3_column_int64(prepared, 1);
      const char* paidOn = text(2);
      const std::optional<base::Date> date = paidOn ? ReadDate(paidOn) : std::nullopt;
      const char* amountText = text(3);
      const char* beforeText = text(4);
      const char* afterText = text(5);
      if (!date || !amountText || !beforeText || !afterText) continue;
      const auto amount = StoredCents(amountText);
      const auto before = StoredCents(beforeText);
      const auto after = StoredCents(afterText);
      // Only rows of known debts, as this store writes them.
      if (!amount || !before || !after || !balances.contains(debtId)) continue;
      const uint32_t day = static_cast<uint32_t>(date->year * 10000 + date->month * 100 + date->day);
      order.push_back(uint64_t{day} << 32 | steps.size());
      steps.push_back({debtId, day, *amount, *before, *after});
    }
    if (stepped != SQLITE_DONE) throw SQLite::Exception(database.getHandle(), stepped);
    std::sort(order.begin(), order.end());
    // Before its first payment, a debt with payments owed that payment's balance before.
    for (auto key = order.rbegin(); key != order.rend(); ++key) {
      const Step& step = steps[*key & 0xffffffff];
      balances[step.debtId] = step.before;
    }
    const auto counted = [](Cents balance) { return std::max<Cents>(balance, 0); };
    Cents owed = 0;
    for (const auto& [id, balance] : balances) owed += balance ? counted(*balance) : 0;
    uint32_t month = 0;  // YYYYMM of months.back()
    for (const uint64_t key : order) {
      const Step& step = steps[key & 0xffffffff];
      std::optional<Cents>& balance = balances[step.debtId];
      owed += counted(step.after) - counted(*balance);
      balance = step.after;
      if (months.empty() || step.date / 100 != month) {
        month = step.date / 100;
        char text[16];
        std::snprintf(text, sizeof text, "%04u-%02u", month / 100, month % 100);
        months.push_back({text, 0, 0, 0});
      }
      months.back().owed = owed;
      months.back().paid += step.amount;
      ++months.back().payments;
    }
    return months;
  });
}

}  // namespace ledger
