// A backup of a debt.db with 10,000 debts and 100,000 entries and of 10 MiB of notes (aimed at
// no more than 2 s), beside the floor of any backup of the same files: copying them as bytes
// (which would not be safe while the program writes, but no backup can do less). Both run on
// the same files in the same run, on a temporary home (TMPDIR chooses its disk):
//   build/bench/backup_bench --benchmark_repetitions=6 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "backend/backup/backup_folder.hpp"
#include "backend/debt/debt.hpp"
#include "backend/ledger/payments_store.hpp"
#include "base/atomic_file.hpp"
#include "base/home.hpp"
#include "base/log_sinks.hpp"
#include "tests/support/temp_home.hpp"

namespace {

constexpr int64_t kDebts = 10'000;
constexpr int64_t kEntries = 100'000;
constexpr size_t kNotesBytes = 10 * 1024 * 1024;

void Check(int code, sqlite3* database) {
  if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(database));
}

void Exec(sqlite3* database, const std::string& sql) {
  Check(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr), database);
}

// A temporary home whose debt.db holds the debts and their entries, the notes beside it, and a
// quiet log.
class Fixture {
 public:
  Fixture() : previousSink_(base::SetLogSink(base::LogChannel::Levelled, [](const std::string&) {})) {
    places_ = {base::HomePath("debt.db"), base::HomePath("debt-notes.txt"), base::HomePath("plan.json"),
               base::HomePath("backups")};
    debt::NewDebt("debt");
    if (!ledger::EnsureLedgerTables(places_.database).ok()) throw std::runtime_error("no ledger tables");
    sqlite3* database = nullptr;
    Check(sqlite3_open(places_.database.c_str(), &database), database);
    Exec(database, "BEGIN");
    Exec(database, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kDebts) +
                       ") INSERT INTO go_bills SELECT i, 5, 'Debt number ' || i, 'Credit Card', '900000.00', '35', "
                       "'150', '19.99' FROM n");
    Exec(database, "INSERT INTO balance_dates SELECT id, '2026-01-01' FROM go_bills");
    Exec(database, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                       std::to_string(kEntries - 1) +
                       ") INSERT INTO payments (debt_id, paid_on, amount, balance_before, balance_after, created_at, "
                       "kind, interest, note) SELECT 1 + i % " + std::to_string(kDebts) +
                       ", printf('%04d-%02d-%02d', 2000 + i % 26, 1 + i % 12, 1 + i % 28), '10.00', '1000000.00', "
                       "'999990.00', '2026-01-01T00:00:00Z', 'payment', '4.12', 'paid from the current account' "
                       "FROM n");
    Exec(database, "COMMIT");
    sqlite3_close(database);
    std::string notes;
    while (notes.size() < kNotesBytes) notes += "Pay the card before the car; call the bank about the rate. ";
    if (!base::WriteFileAtomically(places_.notes, notes)) throw std::runtime_error("cannot write the notes");
  }
  ~Fixture() { base::SetLogSink(base::LogChannel::Levelled, std::move(previousSink_)); }

  const backup::Places& places() const { return places_; }

 private:
  TempHome home_;
  base::LogSink previousSink_;
  backup::Places places_;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void RemoveBackups(const backup::Places& places) { std::filesystem::remove_all(base::NativePath(places.folder)); }

// The program's backup: SQLite's online backup, the integrity check, the counts, the notes and
// the manifest, in a temporary folder renamed into place.
void MakeBackup(benchmark::State& state) {
  const Fixture& fixture = Shared();
  std::tm made{};
  made.tm_year = 127;
  made.tm_mday = 1;
  for (auto _ : state) {
    const base::StatusOr<backup::Listed> listed = backup::MakeBackup(fixture.places(), "asked", made);
    if (!listed.ok()) state.SkipWithError(listed.status().message().c_str());
    state.PauseTiming();
    RemoveBackups(fixture.places());
    state.ResumeTiming();
  }
}

// The floor: the same two files copied as bytes into a folder.
void BaselineCopyFiles(benchmark::State& state) {
  const Fixture& fixture = Shared();
  for (auto _ : state) {
    std::filesystem::create_directories(base::NativePath(fixture.places().folder));
    for (const std::string* file : {&fixture.places().database, &fixture.places().notes}) {
      std::filesystem::copy_file(base::NativePath(*file),
                                 base::NativePath(fixture.places().folder) / base::NativePath(base::FileNameOf(*file)));
    }
    state.PauseTiming();
    RemoveBackups(fixture.places());
    state.ResumeTiming();
  }
}

BENCHMARK(MakeBackup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BaselineCopyFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
