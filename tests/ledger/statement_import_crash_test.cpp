// A process importing statement files is killed (SIGKILL) at a random moment of an import,
// again and again: after each kill the file is sound, each import is in it whole or not at
// all, and the debt's total is what its entries make.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "backend/ledger/statements.hpp"
#include "base/money.hpp"
#include "tests/ledger/ledger_fixture.hpp"
#include "tests/ledger/statement_request.hpp"
#include "tests/support/log_capture.hpp"

namespace {

constexpr int kLines = 1500;
constexpr int kKills = 10;
constexpr base::Cents kStartingTotal = 1'000'000'00;
constexpr base::Date kFirstDay{2000, 1, 1};

// A QIF file of round `round`: its lines dated one day after another, after every earlier round's.
std::string FileOfRound(int round) {
  std::string file = "!Type:CCard\n";
  for (int i = 0; i < kLines; ++i) {
    const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::year(kFirstDay.year) / 1 / 1) +
                                           std::chrono::days(round * kLines + i + 1)};
    char line[96];
    std::snprintf(line, sizeof line, "D%04d-%02u-%02u\nT%s%d.%02d\nPLine %d of round %d\n^\n", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), i % 5 == 4 ? "" : "-", 1 + i % 40, i % 100, i, round);
    file += line;
  }
  return file;
}

[[noreturn]] void ImportRound(int round) {
  std::unique_ptr<debt::Debt> debts = debt::NewDebt("debt");
  ledger::Statements statements(*debts, base::HomePath("debt.db"), [] { return base::Date{2100, 1, 1}; });
  const auto [answer, status] = statements.Import(1, "round.qif", Base64(FileOfRound(round)), "{}");
  _exit(status.ok() ? 0 : 2);
}

std::chrono::microseconds TimeOfOneImport() {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) ImportRound(0);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

TEST(StatementImportCrash, AKillLeavesAnImportWholeOrAbsent) {
  test_support::LogCapture quiet;
  TempHome home;
  const std::string path = base::HomePath("debt.db");
  {
    std::unique_ptr<debt::Debt> debts = DebtsDatedBy([] { return kFirstDay; });
    ASSERT_TRUE(debts->CreateDebtItem(0, 1, base::CentsText(kStartingTotal), "1", "1", "12", "Card", "Credit Card").ok());
  }
  const std::chrono::microseconds took = TimeOfOneImport();
  std::mt19937 random(20270105);
  int killed = 0;
  for (int round = 1; round <= kKills; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) ImportRound(round);
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int64_t>(0, took.count())(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) ++killed;

    SQLite::Database database(path, SQLite::OPEN_READWRITE);
    ASSERT_EQ(database.execAndGet("PRAGMA integrity_check").getString(), "ok") << "round " << round;
    // Every import on record has all its lines, and no line is without its import.
    const int64_t imports = database.execAndGet("SELECT count(*) FROM statement_imports").getInt64();
    EXPECT_EQ(database.execAndGet("SELECT count(*) FROM payments").getInt64(), imports * kLines) << "round " << round;
    EXPECT_EQ(database.execAndGet("SELECT count(*) FROM payments p WHERE NOT EXISTS (SELECT 1 FROM imported_entries e "
                                  "JOIN statement_imports i ON i.id = e.import_id WHERE e.entry_id = p.id)").getInt64(), 0);
    EXPECT_EQ(database.execAndGet("SELECT count(*) FROM imported_entries").getInt64(), imports * kLines);
    SQLite::Statement entries(database, "SELECT kind, amount FROM payments ORDER BY id");
    base::Cents expected = kStartingTotal;
    while (entries.executeStep()) {
      const base::Cents amount = base::ReadCents(entries.getColumn(1).getString()).value();
      expected += entries.getColumn(0).getString() == "payment" ? -amount : amount;
    }
    EXPECT_EQ(TotalInFile(path, 1), base::CentsText(expected)) << "round " << round;
  }
  // Most kills land before the import ends; one that came after it proves nothing.
  EXPECT_GE(killed, kKills / 2);
}

}  // namespace
