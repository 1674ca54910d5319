// A process making backups is killed (SIGKILL) at a random moment, 50 times: the list never
// shows a part of a backup, and the next start removes what the killed one left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "backend/backup/backup_folder.hpp"
#include "backend/ledger/payments_store.hpp"
#include "tests/backup/backup_fixture.hpp"
#include "tests/support/log_capture.hpp"

namespace {

// Forked children back up one filled home and are killed after random delays, while the parent
// reads what they left on disk. One child first runs to its end: that creates the backups folder,
// which must exist before it is iterated, and gives the time the random delays are scaled to. Each
// round then goes fork, sleep, kill, reap and list, so the folder is read when its writer is gone.
// Leftovers gather over ten rounds before they are removed.
constexpr int kKills = 50;
constexpr int kBackupsPerChild = 6;

// A debt.db of 500 debts and 5,000 entries, and 512 KiB of notes.
void FillHome(const backup::Places& places) {
  std::unique_ptr<debt::Debt> debts = std::make_unique<debt::Debt>(
      std::make_unique<debt::SqliteStore>(places.database, debt::FirstRun{}, [] { return kCreatedOn; }));
  ASSERT_TRUE(debts->CreateDebtItem(0, 1, "100.00", "1", "1", "5", "First", "Loan").ok());
  ASSERT_TRUE(ledger::EnsureLedgerTables(places.database).ok());
  SQLite::Database database(places.database, SQLite::OPEN_READWRITE);
  SQLite::Transaction filling(database);
  for (int i = 2; i <= 500; ++i) {
    database.exec("INSERT INTO go_bills VALUES (" + std::to_string(i) + ", 5, 'Debt " + std::to_string(i) +
                  "', 'Loan', '1000.00', '10', '20', '4')");
  }
  for (int i = 0; i < 5000; ++i) {
    // The entries go round debts 2 to 500: i = 498 gives debt 500 and i = 499 is back at debt 2.
    // Debt 1 gets none.
    database.exec("INSERT INTO payments (debt_id, paid_on, amount, balance_before, balance_after, created_at) VALUES (" +
                  std::to_string(2 + i % 499) + ", '2027-01-01', '1.00', '1000.00', '999.00', '2027-01-01T00:00:00Z')");
  }
  filling.commit();
  ASSERT_TRUE(base::WriteFileAtomically(places.notes, std::string(512 * 1024, 'n')));
}

// Runs in the forked child and must not return, or the copy would go on with the parent's test;
// _exit also skips the exit handlers and stdio buffers copied from it. The round sets the minute
// and i the second, so round 7 asks for 09:07:00 to 09:07:05 and rounds do not compete for names.
[[noreturn]] void MakeBackups(const backup::Places& places, int round) {
  for (int i = 0; i < kBackupsPerChild; ++i) {
    if (!backup::MakeBackup(places, "asked", LocalAt(kToday, 9, round % 60, i)).ok()) _exit(2);
  }
  _exit(0);
}

std::chrono::microseconds TimeOfOneChild(const backup::Places& places) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) MakeBackups(places, 0);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

std::vector<std::string> TemporaryFoldersIn(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!backup::IsBackupName(name)) found.push_back(name);
  }
  return found;
}

TEST(BackupCrash, AKilledBackupNeverShowsInTheListAndTheNextStartRemovesWhatItLeft) {
  test_support::LogCapture quiet;
  TempHome home;
  const backup::Places places = PlacesIn(home);
  FillHome(places);
  const std::chrono::microseconds child = TimeOfOneChild(places);
  std::mt19937 random(20270315);
  int killed = 0;
  int leftovers = 0;
  for (int round = 1; round <= kKills; ++round) {
    const pid_t pid = fork();
    // A failed fork gives -1, and kill(-1, SIGKILL) would hit every process this user may signal.
    ASSERT_GE(pid, 0);
    if (pid == 0) MakeBackups(places, round);
    // The delay ends at half the measured time, so a kill normally lands before the child's sixth
    // backup: with 600 ms measured, it comes within 300 ms.
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int64_t>(0, child.count() / 2)(random)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that ended before the signal reports a normal exit and is not counted.
    if (WIFSIGNALED(status)) ++killed;

    for (const backup::Listed& listed : backup::ListBackups(places.folder)) {
      const std::string path = base::JoinPath(places.folder, listed.name);
      ASSERT_TRUE(backup::CheckBackup(path)) << listed.name << ", round " << round << ": "
                                             << backup::CheckBackup(path).message();
      EXPECT_EQ(listed.manifest.debts, 500) << listed.name;
      EXPECT_EQ(listed.manifest.entries, 5000) << listed.name;
      EXPECT_EQ(base::RegularFileSize(base::JoinPath(path, "debt-notes.txt")), uint64_t{512 * 1024}) << listed.name;
    }
    // Counts sightings, not distinct folders: one left in round 3 is counted in each round up to
    // 10, eight times in all.
    leftovers += static_cast<int>(TemporaryFoldersIn(places.folder).size());
    // Every few rounds a start, which removes what was left.
    if (round % 10 == 0) {
      backup::RemoveLeftovers(places.folder);
      EXPECT_EQ(TemporaryFoldersIn(places.folder), std::vector<std::string>{}) << "round " << round;
    }
  }
  EXPECT_GE(killed, kKills / 2);
  EXPECT_GT(leftovers, 0);  // some kills landed inside a backup

  BackupHome start;  // a start of the program on the same home removes the rest
  backup::Backups backups(*start.debts, start.deletions, places, [] { return LocalAt({2027, 3, 16}); });
  backups.AtStart();
  EXPECT_EQ(TemporaryFoldersIn(places.folder), std::vector<std::string>{});
}

}  // namespace
