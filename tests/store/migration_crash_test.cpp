// A process migrating an earlier file is killed (SIGKILL) at random moments: every file it
// leaves opens, finishes migrating and holds the rows it had.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "backend/store/connection.hpp"
#include "tests/store/fixtures.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_home.hpp"

namespace store {
namespace {

// Forks children that migrate copies of one old file, kills each after a random delay, and has the
// parent reopen what is left and compare it with an undisturbed migration. A first child that runs
// to its end makes that reference and also sets the range the delays are drawn from. The counters
// at the end keep the test from passing when the kills miss the migrations.
constexpr int kKills = 60;

// The child must not return into the test body, where its copy of TempDirectory would be destroyed
// while the parent still uses the files. _exit also skips the exit handlers and buffered output
// inherited from the parent.
[[noreturn]] void Migrate(const std::string& path) {
  _exit(Open(path, kNewest, Access::Write).status.ok() ? 0 : 2);
}

std::chrono::microseconds TimeOfOneChild(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) Migrate(path);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

TEST(MigrationCrash, AKilledMigrationLeavesAFileThatOpensAndFinishesMigrating) {
  test_support::LogCapture quiet;
  TempDirectory directory;
  const std::string pristine = directory.File("pristine.db");
  WriteFixture(pristine, fixtures::PaymentsBeforeKinds());
  const std::string reference = directory.File("reference.db");
  std::filesystem::copy_file(pristine, reference);
  const std::chrono::microseconds child = TimeOfOneChild(reference);
  std::vector<std::string> newestRows;
  std::vector<std::string> newestSchema;
  {
    SQLite::Database migrated(reference, SQLite::OPEN_READONLY);
    SQLite::Database was(pristine, SQLite::OPEN_READONLY);
    // Reads only the columns the pristine file has, so columns added by the migration do not count
    // as changed rows.
    newestRows = RowsOf(migrated, was);
    newestSchema = SchemaOf(migrated);
  }

  const std::string path = directory.File("debt.db");
  // A fixed seed repeats the sequence of draws, though where a kill lands still depends on timing.
  std::mt19937 random(20270104);
  int killed = 0;
  int halfway = 0;  // kills that left the file between two versions, or a journal beside it
  for (int round = 1; round <= kKills; ++round) {
    std::filesystem::remove(path);
    std::filesystem::copy_file(pristine, path);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) Migrate(path);
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int64_t>(0, child.count())(random)));
    // The child has not been waited for yet, so its pid cannot belong to another process even if
    // it has already finished.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) ++killed;
    // Looked for before the file is opened, because opening it rolls the journal back and removes
    // it.
    const bool journal = std::filesystem::exists(path + "-journal");
    // Read as SQLite reads it, which rolls a journal left by the kill back first.
    const int left = SQLite::Database(path, SQLite::OPEN_READWRITE).execAndGet("PRAGMA user_version").getInt();
    if (journal || (left > 0 && left < static_cast<int>(kNewest))) ++halfway;

    const Opened opened = Open(path, kNewest, Access::Write);
    ASSERT_TRUE(opened.status.ok()) << "round " << round << ": " << opened.status.message();
    EXPECT_EQ(opened.connection->Version(), static_cast<int>(kNewest)) << "round " << round;
    EXPECT_EQ(opened.connection->Integer("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), 0);
    SQLite::Database migrated(path, SQLite::OPEN_READONLY);
    SQLite::Database was(pristine, SQLite::OPEN_READONLY);
    EXPECT_EQ(RowsOf(migrated, was), newestRows) << "round " << round;
    EXPECT_EQ(SchemaOf(migrated), newestSchema) << "round " << round;
  }
  // A child that finishes before its kill is checked but not counted; at least 20 of the 60 must
  // die by the signal.
  EXPECT_GE(killed, kKills / 3);
  EXPECT_GT(halfway, 0);  // some kills landed inside the migration
}

}  // namespace
}  // namespace store
