// Posting a ledger entry, estimating the interest and reading the progress, with 10,000 debts
// and 100,000 entries in debt.db, against a baseline that does the same writes through the
// SQLite C API: one connection, one transaction, the debt's total updated, the entry inserted
// and the balance date set. Both run on the same file in the same run. Run on a temporary home (TMPDIR chooses its disk: on a real
// disk each commit's flushes outweigh the rest, TMPDIR=/dev/shm shows the work itself):
//   build/bench/ledger_bench --benchmark_repetitions=6 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "backend/debt/debt.hpp"
#include "backend/ledger/payments.hpp"
#include "base/home.hpp"
#include "base/log_sinks.hpp"
#include "tests/support/temp_home.hpp"

namespace {

constexpr int64_t kDebts = 10'000;
constexpr int64_t kPayments = 100'000;

void Check(int code, sqlite3* database) {
  if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(database));
}

void Exec(sqlite3* database, const char* sql) { Check(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), database); }

void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// A temporary home whose debt.db holds the debts and the payments, and a quiet log.
class Fixture {
 public:
  Fixture() : previousSink_(base::SetLogSink(base::LogChannel::Levelled, [](const std::string&) {})) {
    debts_ = debt::NewDebt("debt");
    payments_ = std::make_unique<ledger::Payments>(*debts_, path(), base::LocalToday);
    sqlite3* database = nullptr;
    Check(sqlite3_open(path().c_str(), &database), database);
    Exec(database, "BEGIN");
    sqlite3_stmt* debt = nullptr;
    Check(sqlite3_prepare_v2(database, "INSERT INTO go_bills (id, due_day, name, debt_type, total, monthly_min, "
                             "monthly_actual, interest) VALUES (?, 5, ?, 'Credit Card', '900000.00', '35', '150', '19.99')",
                             -1, &debt, nullptr), database);
    for (int64_t id = 1; id <= kDebts; ++id) {
      sqlite3_bind_int64(debt, 1, id);
      BindText(debt, 2, "Debt number " + std::to_string(id));
      Check(sqlite3_step(debt), database);
      sqlite3_reset(debt);
    }
    sqlite3_finalize(debt);
    sqlite3_stmt* payment = nullptr;
    Check(sqlite3_prepare_v2(database, "INSERT INTO payments (debt_id, paid_on, amount, balance_before, balance_after, "
                             "created_at) VALUES (?, ?, '10.00', '1000000.00', '999990.00', '2026-01-01T00:00:00Z')",
                             -1, &payment, nullptr), database);
    for (int64_t i = 0; i < kPayments; ++i) {
      char date[11];
      std::snprintf(date, sizeof date, "%04d-%02d-%02d", static_cast<int>(2000 + i % 26), static_cast<int>(1 + i % 12),
                    static_cast<int>(1 + i % 28));
      sqlite3_bind_int64(payment, 1, 1 + i % kDebts);
      BindText(payment, 2, date);
      Check(sqlite3_step(payment), database);
      sqlite3_reset(payment);
    }
    sqlite3_finalize(payment);
    // Every balance known since the first day of 2026, as if each debt had been entered then.
    Exec(database, "INSERT INTO balance_dates (debt_id, known_on) SELECT id, '2026-01-01' FROM go_bills");
    Exec(database, "COMMIT");
    sqlite3_close(database);
    if (!debts_->RetrieveDebts().ok()) throw std::runtime_error("cannot read the database");
  }
  ~Fixture() { base::SetLogSink(base::LogChannel::Levelled, std::move(previousSink_)); }

  ledger::Payments& payments() { return *payments_; }
  std::string path() const { return base::HomePath("debt.db"); }

 private:
  TempHome home_;
  base::LogSink previousSink_;
  std::unique_ptr<debt::Debt> debts_;
  std::unique_ptr<ledger::Payments> payments_;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// The writes of a payment, as Post makes them, with nothing read first.
void RawPost(const std::string& path, int64_t debtId, const std::string& total) {
  sqlite3* database = nullptr;
  Check(sqlite3_open(path.c_str(), &database), database);
  Exec(database, "BEGIN IMMEDIATE");
  sqlite3_stmt* update = nullptr;
  Check(sqlite3_prepare_v2(database, "UPDATE `go_bills` SET `total` = ? WHERE `id` = ?", -1, &update, nullptr), database);
  BindText(update, 1, total);
  sqlite3_bind_int64(update, 2, debtId);
  Check(sqlite3_step(update), database);
  sqlite3_finalize(update);
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(database, "INSERT INTO `payments` (`debt_id`,`paid_on`,`amount`,`balance_before`,"
                           "`balance_after`,`created_at`,`kind`,`interest`,`note`,`known_before`) VALUES "
                           "(?,'2026-01-02','0.01',?,?,'2026-01-02T00:00:00Z','payment','0.49','','2026-01-01')",
                           -1, &insert, nullptr), database);
  sqlite3_bind_int64(insert, 1, debtId);
  BindText(insert, 2, total);
  BindText(insert, 3, total);
  Check(sqlite3_step(insert), database);
  sqlite3_finalize(insert);
  sqlite3_stmt* date = nullptr;
  Check(sqlite3_prepare_v2(database, "INSERT INTO `balance_dates` (`debt_id`,`known_on`) VALUES (?,'2026-01-02') "
                           "ON CONFLICT (`debt_id`) DO UPDATE SET `known_on`=excluded.`known_on`", -1, &date, nullptr),
        database);
  sqlite3_bind_int64(date, 1, debtId);
  Check(sqlite3_step(date), database);
  sqlite3_finalize(date);
  Exec(database, "COMMIT");
  sqlite3_close(database);
}

// One cent off a different debt each time, with the interest since its balance date.
void PostPayment(benchmark::State& state) {
  Fixture& fixture = Shared();
  int64_t round = 0;
  for (auto _ : state) {
    const int64_t id = 1 + round++ % kDebts;
    const auto answer = fixture.payments().Post(R"({"kind":"payment","debtId":)" + std::to_string(id) +
                                                R"(,"on":"2026-01-02","amount":"0.01"})");
    if (!answer.second.ok()) state.SkipWithError(answer.second.message().c_str());
  }
}

void BaselinePost(benchmark::State& state) {
  Fixture& fixture = Shared();
  int64_t round = 0;
  for (auto _ : state) RawPost(fixture.path(), 1 + round++ % kDebts, "899999.99");
}

void Estimate(benchmark::State& state) {
  Fixture& fixture = Shared();
  int64_t round = 0;
  for (auto _ : state) {
    const auto answer = fixture.payments().Estimate(1 + round++ % kDebts, "2026-01-02");
    if (!answer.second.ok()) state.SkipWithError(answer.second.message().c_str());
    benchmark::DoNotOptimize(answer.first.data());
  }
}

void Progress(benchmark::State& state) {
  Fixture& fixture = Shared();
  for (auto _ : state) {
    const auto answer = fixture.payments().Progress();
    if (!answer.second.ok()) state.SkipWithError(answer.second.message().c_str());
    benchmark::DoNotOptimize(answer.first.data());
  }
}

// What Progress() cannot do without: every payment's row read once, through the C API.
void BaselineReadPayments(benchmark::State& state) {
  Fixture& fixture = Shared();
  for (auto _ : state) {
    sqlite3* database = nullptr;
    Check(sqlite3_open(fixture.path().c_str(), &database), database);
    sqlite3_stmt* select = nullptr;
    Check(sqlite3_prepare_v2(database, "SELECT `id`,`debt_id`,`paid_on`,`amount`,`balance_before`,`balance_after` "
                             "FROM `payments`", -1, &select, nullptr), database);
    size_t bytes = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      for (int column = 2; column < 6; ++column) {
        bytes += std::strlen(reinterpret_cast<const char*>(sqlite3_column_text(select, column)));
      }
    }
    sqlite3_finalize(select);
    sqlite3_close(database);
    benchmark::DoNotOptimize(bytes);
  }
}

BENCHMARK(PostPayment)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselinePost)->Unit(benchmark::kMillisecond);
BENCHMARK(Estimate)->Unit(benchmark::kMicrosecond);
BENCHMARK(Progress)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineReadPayments)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
