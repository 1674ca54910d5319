// A process recording payments is killed (SIGKILL) at a random moment of a burst of 200
// recordings, again and again: after each kill the file is sound and every debt's total is
// its starting total less the payments recorded against it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "backend/ledger/payments_store.hpp"
#include "tests/ledger/ledger_fixture.hpp"
#include "tests/support/log_capture.hpp"

namespace {

constexpr int kDebts = 5;
constexpr int kBurst = 200;
constexpr int kKills = 12;
constexpr plan::Cents kStartingTotal = 1'000'000'00;

// The child's work: 200 recordings of a few cents each, spread over the debts.
[[noreturn]] void RecordBurst(int round) {
  std::unique_ptr<debt::Debt> debts = debt::NewDebt("debt");
  ledger::Payments payments(*debts, base::HomePath("debt.db"), [] { return kToday; });
  for (int i = 0; i < kBurst; ++i) {
    const int64_t id = 1 + (i + round) % kDebts;
    if (!payments.Record(id, std::to_string(1 + i % 7) + "." + std::to_string(10 + i % 90), "2027-03-01").second.ok()) {
      _exit(2);
    }
  }
  _exit(0);
}

// How long a whole burst takes here, so the kills land within one.
std::chrono::microseconds TimeOfOneBurst() {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) RecordBurst(0);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

TEST(PaymentsCrash, AKillLeavesEachTotalAndItsPaymentsTogether) {
  test_support::LogCapture quiet;
  TempHome home;
  const std::string path = base::HomePath("debt.db");
  {
    std::unique_ptr<debt::Debt> debts = debt::NewDebt("debt");
    for (int i = 0; i < kDebts; ++i) {
      ASSERT_TRUE(debts->CreateDebtItem(0, 1, plan::CentsText(kStartingTotal), "1", "1", "0",
                                        "Debt " + std::to_string(i), "Loan").ok());
    }
  }
  const std::chrono::microseconds burst = TimeOfOneBurst();
  std::mt19937 random(20271);
  int killed = 0;
  for (int round = 1; round <= kKills; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) RecordBurst(round);
    std::this_thread::sleep_for(std::chrono::microseconds(
        std::uniform_int_distribution<int64_t>(0, burst.count())(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) ++killed;

    // Writable, so that it can roll back what the killed process left in its journal.
    SQLite::Database database(path, SQLite::OPEN_READWRITE);
    SQLite::Statement integrity(database, "PRAGMA integrity_check");
    ASSERT_TRUE(integrity.executeStep());
    ASSERT_EQ(integrity.getColumn(0).getString(), "ok") << "round " << round;
    for (int64_t id = 1; id <= kDebts; ++id) {
      SQLite::Statement paid(database, "SELECT amount FROM payments WHERE debt_id = ?");
      paid.bind(1, id);
      plan::Cents sum = 0;
      while (paid.executeStep()) sum += plan::ReadCents(paid.getColumn(0).getString()).value();
      EXPECT_EQ(TotalInFile(path, id), plan::CentsText(kStartingTotal - sum)) << "debt " << id << ", round " << round;
    }
  }
  // Most kills land before the burst ends; one that came after it proves nothing.
  EXPECT_GE(killed, kKills / 2);
}

}  // namespace
