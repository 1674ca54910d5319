// A process posting payments, charges and statements is killed (SIGKILL) at a random moment
// of a burst of 200 entries, again and again: after each kill the file is sound, and every
// debt's total is its starting total plus all interest, charges and statement changes, less
// all payments, as its entries tell.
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
constexpr base::Cents kStartingTotal = 1'000'000'00;
constexpr base::Date kFirstDay{2000, 1, 1};

// The day of entry `index` of all bursts: one day after another, so no entry comes before a
// balance date.
std::string DayOf(int index) {
  const std::chrono::sys_days day =
      std::chrono::sys_days(std::chrono::year(kFirstDay.year) / kFirstDay.month / kFirstDay.day) +
      std::chrono::days(index);
  const std::chrono::year_month_day date(day);
  return base::DateText({static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                         static_cast<int>(static_cast<unsigned>(date.day()))});
}

// The child's work: 200 entries of every kind spread over the debts.
[[noreturn]] void PostBurst(int round) {
  std::unique_ptr<debt::Debt> debts = debt::NewDebt("debt");
  ledger::Payments payments(*debts, base::HomePath("debt.db"), [] { return base::Date{2100, 1, 1}; });
  for (int i = 0; i < kBurst; ++i) {
    const int64_t id = 1 + (i + round) % kDebts;
    const std::string on = DayOf(round * kBurst + i);
    const std::string cents = std::to_string(1 + i % 7) + "." + std::to_string(10 + i % 90);
    std::string entry = R"({"debtId":)" + std::to_string(id) + R"(,"on":")" + on + R"(",)";
    switch (i % 4) {
      case 0: entry += R"("kind":"charge","amount":")" + cents + R"("})"; break;
      case 1: entry += R"("kind":"payment","amount":")" + cents + R"(","interest":"0.5"})"; break;
      case 2: entry += R"("kind":"statement","balance":")" + std::to_string(999'990 + i % 20) + R"("})"; break;
      default: entry += R"("kind":"payment","amount":")" + cents + R"("})"; break;
    }
    if (!payments.Post(entry).second.ok()) _exit(2);
  }
  _exit(0);
}

// How long a whole burst takes here, so the kills land within one.
std::chrono::microseconds TimeOfOneBurst() {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) PostBurst(0);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

TEST(PaymentsCrash, AKillLeavesEachTotalAndItsEntriesTogether) {
  test_support::LogCapture quiet;
  TempHome home;
  const std::string path = base::HomePath("debt.db");
  {
    std::unique_ptr<debt::Debt> debts = DebtsDatedBy([] { return kFirstDay; });
    for (int i = 0; i < kDebts; ++i) {
      ASSERT_TRUE(debts->CreateDebtItem(0, 1, base::CentsText(kStartingTotal), "1", "1", std::to_string(3 * i),
                                        "Debt " + std::to_string(i), "Loan").ok());
    }
  }
  const std::chrono::microseconds burst = TimeOfOneBurst();
  std::mt19937 random(20271);
  int killed = 0;
  for (int round = 1; round <= kKills; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) PostBurst(round);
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
      SQLite::Statement entries(database, "SELECT kind, amount, interest FROM payments WHERE debt_id = ? ORDER BY id");
      entries.bind(1, id);
      base::Cents expected = kStartingTotal;
      while (entries.executeStep()) {
        const base::Cents amount = base::ReadCents(entries.getColumn(1).getString()).value();
        expected += base::ReadCents(entries.getColumn(2).getString()).value();
        expected += entries.getColumn(0).getString() == "payment" ? -amount : amount;
      }
      EXPECT_EQ(TotalInFile(path, id), base::CentsText(expected)) << "debt " << id << ", round " << round;
    }
  }
  // Most kills land before the burst ends; one that came after it proves nothing.
  EXPECT_GE(killed, kKills / 2);
}

}  // namespace
