// The debt service on the SQLite store against a baseline that does the least SQL each
// operation needs, through the SQLite C API directly: one connection per operation, one
// transaction, one prepared statement, and only the row the change touches. Run on a
// temporary home (TMPDIR chooses its disk: on a real disk each commit's flushes outweigh the
// rest, TMPDIR=/dev/shm shows the work itself); the service's log lines are formatted but
// discarded.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "backend/debt/debt.hpp"
#include "backend/debt/sqlite_statements.hpp"
#include "base/home.hpp"
#include "base/log.hpp"
#include "base/log_sinks.hpp"
#include "tests/support/temp_home.hpp"

namespace {

// The ID stays 0, which marks a debt not yet stored. Due days run from 1 to 28 and start over: i =
// 27 gives 28, i = 28 gives 1.
debt::GoBill SampleBill(int64_t i) {
  return {0, i % 28 + 1, "Debt number " + std::to_string(i), "Credit Card", "12345.67", "35",
          "150", "19.99"};
}

// A temporary home holding debt.db with `count` debts, and a quiet log.
class Fixture {
 public:
  explicit Fixture(int64_t count) : previousSink_(base::SetLogSink(base::LogChannel::Levelled, [](const std::string&) {})) {
    service_ = debt::NewDebt("debt");
    std::vector<debt::GoBill> bills;
    for (int64_t i = 0; i < count; ++i) bills.push_back(SampleBill(i));
    // All debts go in with one Save, outside any timing. The benchmarks below count on the
    // identities running from 1 to `count`.
    if (!debt::OpenStore(store())->Save(bills).ok()) {
      throw std::runtime_error("cannot fill the database");
    }
    // A database that cannot be read stops the run here, before anything is timed.
    if (!service_->RetrieveDebts().ok()) throw std::runtime_error("cannot read the database");
  }
  ~Fixture() { base::SetLogSink(base::LogChannel::Levelled, std::move(previousSink_)); }

  debt::Debt& service() { return *service_; }
  std::string path() const { return base::HomePath("debt.db"); }
  static debt::store store() { return {"debt", "sqlite"}; }

 private:
  // Declared first, so the home exists before the constructor's body opens the store in it, and
  // goes last, after the service has been released.
  TempHome home_;
  base::LogSink previousSink_;
  std::unique_ptr<debt::Debt> service_;
};

// Takes the three codes that mean success for the calls here. The message comes from the
// connection, so check a result before making another call on it.
void Check(int code, sqlite3* database) {
  if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
    throw std::runtime_error(sqlite3_errmsg(database));
  }
}

sqlite3* OpenRaw(const std::string& path) {
  sqlite3* database = nullptr;
  Check(sqlite3_open(path.c_str(), &database), database);
  return database;
}

// SQLITE_STATIC makes SQLite keep the pointer instead of copying the text, so `text` must stay
// alive and unchanged until the statement has been stepped; a temporary would not do.
void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// Adds or changes one bill on a connection of its own. The row's identity is written back into
// `bill`, which is how BaselineCreate knows what to take out again.
void RawUpsert(const std::string& path, debt::GoBill& bill) {
  sqlite3* database = OpenRaw(path);
  // IMMEDIATE takes the write lock at the start rather than at the first write.
  Check(sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), database);
  sqlite3_stmt* upsert = nullptr;
  Check(sqlite3_prepare_v2(database, debt::statements::kUpsert, -1, &upsert, nullptr),
        database);
  {
    sqlite3_bind_int64(upsert, 1, bill.DueDay);
    BindText(upsert, 2, bill.Name);
    BindText(upsert, 3, bill.DebtType);
    BindText(upsert, 4, bill.Total);
    BindText(upsert, 5, bill.MonthlyMin);
    BindText(upsert, 6, bill.MonthlyActual);
    BindText(upsert, 7, bill.Interest);
    // A new bill binds NULL, not 0, so that 0 is never stored as an identity.
    if (bill.ID == 0) sqlite3_bind_null(upsert, 8);
    else sqlite3_bind_int64(upsert, 8, bill.ID);
    Check(sqlite3_step(upsert), database);
    // The statement hands back the identity as a row, which can only be read before the finalize.
    bill.ID = sqlite3_column_int64(upsert, 0);
  }
  // Finalized before COMMIT: the statement was stepped just once and may still stand at its row,
  // and SQLite refuses to commit while a writing statement is unfinished.
  sqlite3_finalize(upsert);
  Check(sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr), database);
  sqlite3_close(database);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  // The text is asked for before its size, so that the size is that of the UTF-8 form. A NULL
  // column gives a null pointer and size 0, hence an empty string.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return std::string(text != nullptr ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

std::vector<debt::GoBill> RawSelectAll(const std::string& path) {
  sqlite3* database = OpenRaw(path);
  sqlite3_stmt* select = nullptr;
  Check(sqlite3_prepare_v2(database, debt::statements::kSelectAll, -1, &select, nullptr), database);
  std::vector<debt::GoBill> bills;
  while (sqlite3_step(select) == SQLITE_ROW) {
    // Columns are matched to GoBill's fields by position alone, so the order of kSelectAll's
    // columns and of the fields must change together.
    bills.push_back({sqlite3_column_int64(select, 0), sqlite3_column_int64(select, 1),
                     ColumnText(select, 2), ColumnText(select, 3), ColumnText(select, 4),
                     ColumnText(select, 5), ColumnText(select, 6), ColumnText(select, 7)});
  }
  sqlite3_finalize(select);
  sqlite3_close(database);
  return bills;
}

// Deletes by identity in its own transaction; an identity that is not there changes no row and
// still counts as success.
void RawDelete(const std::string& path, int64_t id) {
  sqlite3* database = OpenRaw(path);
  Check(sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), database);
  sqlite3_stmt* remove = nullptr;
  Check(sqlite3_prepare_v2(database, "DELETE FROM `go_bills` WHERE `id` = ?", -1, &remove, nullptr),
        database);
  sqlite3_bind_int64(remove, 1, id);
  Check(sqlite3_step(remove), database);
  sqlite3_finalize(remove);
  Check(sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr), database);
  sqlite3_close(database);
}

// Each iteration adds one debt, which gets the identity after the last; the pause takes it
// out again so the size stays put.
void CreateDebtItem(benchmark::State& state) {
  Fixture fixture(state.range(0));
  for (auto _ : state) {
    fixture.service().CreateDebtItem(0, 15, "500", "25", "30", "9.5", "New debt", "Car Loan");
    state.PauseTiming();
    // With 10 debts the new one is number 11, so count + 1 names it without asking the service.
    fixture.service().DeleteDebtItem(state.range(0) + 1);
    state.ResumeTiming();
  }
}

// The same addition as CreateDebtItem, with equal field values, so that the two times compare; the
// clean-up is likewise outside the timing.
void BaselineCreate(benchmark::State& state) {
  Fixture fixture(state.range(0));
  for (auto _ : state) {
    debt::GoBill bill{0, 15, "New debt", "Car Loan", "500", "25", "30", "9.5"};
    RawUpsert(fixture.path(), bill);
    state.PauseTiming();
    RawDelete(fixture.path(), bill.ID);
    state.ResumeTiming();
  }
}

void UpdateDebtItem(benchmark::State& state) {
  Fixture fixture(state.range(0));
  int64_t round = 0;
  for (auto _ : state) {
    // The growing total makes each round write a row that differs from the last. The number of
    // debts stays the same, so no pause is needed.
    fixture.service().UpdateDebtItem(1, 20, std::to_string(round++), "25", "30", "9.5", "Renamed",
                                     "Mortgage");
  }
}

void BaselineUpdate(benchmark::State& state) {
  Fixture fixture(state.range(0));
  int64_t round = 0;
  for (auto _ : state) {
    // ID 1 makes this a change to the first debt, the one UpdateDebtItem changes too.
    debt::GoBill bill{1, 20, "Renamed", "Mortgage", std::to_string(round++), "25", "30", "9.5"};
    RawUpsert(fixture.path(), bill);
  }
}

// Each iteration deletes the last debt; the pause adds it again under the same identity.
void DeleteDebtItem(benchmark::State& state) {
  Fixture fixture(state.range(0));
  for (auto _ : state) {
    fixture.service().DeleteDebtItem(state.range(0));
    state.PauseTiming();
    // With 10 debts, number 10 has just gone and 9 is the last, so this one becomes 10 again and
    // the next round finds it.
    fixture.service().CreateDebtItem(0, 15, "500", "25", "30", "9.5", "Again", "Car Loan");
    state.ResumeTiming();
  }
}

void BaselineDelete(benchmark::State& state) {
  Fixture fixture(state.range(0));
  for (auto _ : state) {
    RawDelete(fixture.path(), state.range(0));
    state.PauseTiming();
    // ID 0 asks for a new identity, which must again be the one just deleted.
    debt::GoBill bill{0, 15, "Again", "Car Loan", "500", "25", "30", "9.5"};
    RawUpsert(fixture.path(), bill);
    state.ResumeTiming();
  }
}

void RetrieveDebts(benchmark::State& state) {
  Fixture fixture(state.range(0));
  // DoNotOptimize keeps the compiler from dropping a result that nothing reads.
  for (auto _ : state) benchmark::DoNotOptimize(fixture.service().RetrieveDebts());
}

// Times opening the connection, reading every row into a vector and closing again.
void BaselineRetrieve(benchmark::State& state) {
  Fixture fixture(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(RawSelectAll(fixture.path()));
}

// Starts without an arrow because it follows one below. Each Arg is a number of debts, which the
// benchmark reads as state.range(0).
#define DEBT_SIZES Arg(10)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
BENCHMARK(CreateDebtItem)->DEBT_SIZES;
BENCHMARK(BaselineCreate)->DEBT_SIZES;
BENCHMARK(UpdateDebtItem)->DEBT_SIZES;
BENCHMARK(BaselineUpdate)->DEBT_SIZES;
BENCHMARK(DeleteDebtItem)->DEBT_SIZES;
BENCHMARK(BaselineDelete)->DEBT_SIZES;
BENCHMARK(RetrieveDebts)->DEBT_SIZES;
BENCHMARK(BaselineRetrieve)->DEBT_SIZES;

}  // namespace

// Defines main, so it must stand outside the unnamed namespace.
BENCHMARK_MAIN();
