/*
 * Exercises the SQLite storage of bills against real files in a temporary directory, through the
 * free functions for loading, saving and deleting and through the debt::SqliteStore object. Most
 * tests create the database by a first load, act on it, and then read the rows back by a separate
 * helper or a new load. Log captures are part of the checks: their exact lines and order are
 * compared, so setup that logs has to finish before a capture starts. Other tests damage, lock,
 * remove or replace the file to pin what is reported, what stays unwritten and which ids the
 * records keep.
 */
#include "backend/debt/sqlite_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "backend/debt/legacy_import.hpp"
#include "backend/store/connection.hpp"
#include "base/log.hpp"
#include "tests/debt/db_helpers.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_home.hpp"

namespace {

namespace fs = std::filesystem;
using debt::GoBill;
using test_support::LogCapture;
using base::LogLevel;
using Entries = std::vector<std::pair<std::string, std::string>>;

// Collects the database layer's diagnostics while it lives.
class DiagnosticsCapture {
 public:
  std::vector<std::string> lines() const { return lines_.Lines(); }

 private:
  test_support::LineCapture lines_{base::LogChannel::Database};
};

// Each test gets its own directory, so no database carries over. Within these tests the bare name
// SqliteStore means this fixture; the class under test has to be written debt::SqliteStore.
class SqliteStore : public ::testing::Test {
 protected:
  std::string DatabaseFile() const { return directory_.File("debt.db"); }
  // Loads as the program does: the legacy file beside the database is imported on the first run.
  base::StatusOr<std::vector<GoBill>> Load() {
    return debt::LoadSqliteDB(DatabaseFile(), [this] {
      debt::ImportLegacyFile(directory_.File("debt.json"), DatabaseFile());
    });
  }
  // A failed load is recorded as a test failure and gives an empty list, so tests that expect a
  // failure call Load() and look at its status instead.
  std::vector<GoBill> Loaded() {
    base::StatusOr<std::vector<GoBill>> loaded = Load();
    EXPECT_TRUE(loaded.ok()) << loaded.status().message();
    return loaded.ok() ? loaded.value() : std::vector<GoBill>{};
  }
  // First run: creates debt.db with its table, without logging into the test's capture.
  void CreateDatabase() {
    // The capture takes the lines of the first run and ends with this function, so one opened
    // later by the test starts empty. The ASSERT below returns only from this helper; the calling
    // test goes on.
    LogCapture quiet;
    ASSERT_TRUE(Loaded().empty());
  }
  // Works on its own copy and returns it with the ids that the save filled in. The caller's list
  // keeps its zeros unless it takes the result.
  std::vector<GoBill> Saved(std::vector<GoBill> bills) {
    EXPECT_TRUE(debt::SaveSQLiteDebts(DatabaseFile(), bills).ok());
    return bills;
  }

  TempDirectory directory_;
};

TEST_F(SqliteStore, FirstRunCreatesTheSchemaAndLogsInOrder) {
  LogCapture capture(LogLevel::Debug);
  EXPECT_TRUE(Loaded().empty());
  EXPECT_EQ(capture.Entries(),
            (Entries{{"warning", "File does not exist"},
                     {"info", "debt.db created\n"},
                     {"warning", "No " + directory_.File("debt") + " found. Creating empty db.\n"}}));
  EXPECT_MODE_BITS(DatabaseFile(), 0600);

  // Opened read-only, so the inspection itself cannot create or alter anything.
  SQLite::Database database(DatabaseFile(), SQLite::OPEN_READONLY);
  SQLite::Statement columns(database, "PRAGMA table_info(go_bills)");
  std::vector<std::string> shape;
  while (columns.executeStep()) {
    shape.push_back(columns.getColumn(1).getString() + " notnull=" +
                    columns.getColumn(3).getString() + " default=" +
                    columns.getColumn(4).getString() + " pk=" + columns.getColumn(5).getString());
  }
  EXPECT_EQ(shape, (std::vector<std::string>{
                       "id notnull=0 default= pk=1", "due_day notnull=0 default= pk=0",
                       "name notnull=0 default= pk=0", "debt_type notnull=0 default= pk=0",
                       "total notnull=0 default= pk=0", "monthly_min notnull=0 default= pk=0",
                       "monthly_actual notnull=0 default= pk=0", "interest notnull=0 default= pk=0"}));
  // The declared types as written: the lower-case words, in column order.
  const std::string table = database.execAndGet(
      "SELECT sql FROM sqlite_master WHERE type='table' AND name='go_bills'").getString();
  // sqlite_master keeps the statement as it was written, so quoting, letter case and column order
  // all count in this comparison.
  EXPECT_EQ(table,
            "CREATE TABLE `go_bills` (`id` integer UNIQUE,`due_day` integer,`name` text,"
            "`debt_type` text,`total` text,`monthly_min` text,`monthly_actual` text,"
            "`interest` text,PRIMARY KEY (`id`))");
  // Without AUTOINCREMENT a new row takes the largest present id plus one, so a deleted last id
  // can come back. TheLargestIdOnceDeletedIsGivenAgain relies on that.
  EXPECT_EQ(table.find("AUTOINCREMENT"), std::string::npos);
  SQLite::Statement indexes(database, "PRAGMA index_list(go_bills)");
  std::vector<std::string> indexShape;
  while (indexes.executeStep()) {
    // Column 3 is the origin of the index: c for a CREATE INDEX statement, u for a UNIQUE
    // constraint. The integer primary key is the rowid itself and adds no index of its own.
    indexShape.push_back(indexes.getColumn(1).getString() + " unique=" +
                         indexes.getColumn(2).getString() + " " + indexes.getColumn(3).getString());
  }
  // Sorted so that the test does not depend on the order in which SQLite lists the indexes.
  std::sort(indexShape.begin(), indexShape.end());
  EXPECT_EQ(indexShape, (std::vector<std::string>{"idx_go_bills_id unique=0 c",
                                                  "sqlite_autoindex_go_bills_1 unique=1 u"}));
  // AUTOINCREMENT would also show up here, since SQLite keeps its counters in an extra table,
  // sqlite_sequence.
  EXPECT_EQ(database.execAndGet("SELECT count(*) FROM sqlite_master WHERE type='table'").getInt(), 1);
}

// Ids follow the order of the file, 1 to 3. The single "monthly" value fills two fields of the
// bill, a key that is absent leaves its field empty, and the unknown "link" is dropped.
TEST_F(SqliteStore, FirstRunImportsTheLegacyFileInItsOrder) {
  WriteTextFile(directory_.File("debt.json"),
                R"([{"name":"A","due":"5","monthly":"10"},{"name":"B","due":"6"},)"
                R"({"name":"C","due":"7","link":"x"}])");
  LogCapture capture;
  const std::vector<GoBill> loaded = Loaded();
  EXPECT_EQ(capture.Entries(), (Entries{{"warning", "File does not exist"},
                                        {"info", "debt.db created\n"},
                                        {"info", "Converting debt.json to sqlite\n"},
                                        {"info", "Loaded 3 debts from debt.json\n"},
                                        {"info", "Adding A to sqlite db..."},
                                        {"info", "Adding B to sqlite db..."},
                                        {"info", "Adding C to sqlite db..."},
                                        {"info", "Adding total of 3 debts to sqlite db..."},
                                        {"info", "Saving to sqlite db at debt..."}}));
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_EQ(loaded[0], (GoBill{1, 5, "A", "", "", "10", "10", ""}));
  EXPECT_EQ(loaded[1].ID, 2);
  EXPECT_EQ(loaded[2], (GoBill{3, 7, "C", "", "", "", "", ""}));
  EXPECT_EQ(RowsInFile(DatabaseFile()), loaded);
}

TEST_F(SqliteStore, LaterStartLogsFileExistsAtDebugAndCreatesNothing) {
  CreateDatabase();
  Saved({Bill(0, "kept")});
  // The legacy file appears only after the database exists. Its record must not turn up, which
  // shows that the import belongs to the run that creates the database.
  WriteTextFile(directory_.File("debt.json"), R"([{"name":"not imported again"}])");
  LogCapture capture(LogLevel::Debug);
  const std::vector<GoBill> loaded = Loaded();
  EXPECT_EQ(capture.Entries(), (Entries{{"debug", "File exists"}}));
  EXPECT_EQ(loaded, (std::vector<GoBill>{Bill(1, "kept")}));
}

TEST_F(SqliteStore, LoadGivesRowsInAscendingIdOrder) {
  CreateDatabase();
  Saved({Bill(30, "c"), Bill(10, "a"), Bill(20, "b")});
  LogCapture quiet;
  const std::vector<GoBill> loaded = Loaded();
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_EQ(loaded[0].ID, 10);
  EXPECT_EQ(loaded[1].ID, 20);
  EXPECT_EQ(loaded[2].ID, 30);
}

TEST_F(SqliteStore, SavingAnEmptyListWritesNothingAndLogsOnlyTheSavingLine) {
  CreateDatabase();
  std::vector<GoBill> none;
  LogCapture capture(LogLevel::Debug);
  EXPECT_TRUE(debt::SaveSQLiteDebts(DatabaseFile(), none).ok());
  EXPECT_EQ(capture.Entries(), (Entries{{"info", "Saving to sqlite db at debt..."}}));
  EXPECT_TRUE(RowsInFile(DatabaseFile()).empty());
}

// Id 0 asks for a new number. The table holds 1 to 3, so "new a" gets 4, the chosen 10 is stored
// as given, and "new b" follows it with 11. Rows 1 and 3 are not in the saved list and stay, since
// a save does not delete what the list lacks.
TEST_F(SqliteStore, SaveOverwritesExistingRowsAndNumbersNewOnesInListOrder) {
  CreateDatabase();
  Saved({Bill(0, "one"), Bill(0, "two"), Bill(0, "three")});
  GoBill changed = Bill(2, "two changed", 28);
  changed.Total = "0";
  const std::vector<GoBill> result =
      Saved({changed, Bill(0, "new a"), Bill(10, "chosen id"), Bill(0, "new b")});
  std::vector<int64_t> ids;
  for (const GoBill& bill : result) ids.push_back(bill.ID);
  EXPECT_EQ(ids, (std::vector<int64_t>{2, 4, 10, 11}));
  EXPECT_EQ(RowsInFile(DatabaseFile()),
            (std::vector<GoBill>{Bill(1, "one"), changed, Bill(3, "three"), Bill(4, "new a"),
                                 Bill(10, "chosen id"), Bill(11, "new b")}));
}

TEST_F(SqliteStore, SavingTheSameListTwiceLeavesTheTableAsAfterTheFirst) {
  CreateDatabase();
  // The returned list carries ids 1 and 2, so the second save overwrites those rows. Saving the
  // original zeros again would have added two more.
  std::vector<GoBill> bills = Saved({Bill(0, "a"), Bill(0, "b")});
  const std::vector<GoBill> afterFirst = RowsInFile(DatabaseFile());
  EXPECT_TRUE(debt::SaveSQLiteDebts(DatabaseFile(), bills).ok());
  EXPECT_EQ(RowsInFile(DatabaseFile()), afterFirst);
  EXPECT_EQ(afterFirst.size(), 2u);
}

// Deleting an id that has no row counts as success and logs nothing, even at debug level and for
// INT64_MIN.
TEST_F(SqliteStore, DeleteRemovesTheRowAndAnUnknownIdChangesNothingQuietly) {
  CreateDatabase();
  Saved({Bill(0, "a"), Bill(0, "b"), Bill(0, "c")});
  LogCapture capture(LogLevel::Debug);
  EXPECT_TRUE(debt::DeleteSQLiteDebts(DatabaseFile(), 2).ok());
  EXPECT_TRUE(debt::DeleteSQLiteDebts(DatabaseFile(), 99).ok());
  EXPECT_TRUE(debt::DeleteSQLiteDebts(DatabaseFile(), INT64_MIN).ok());
  EXPECT_TRUE(capture.Entries().empty());
  EXPECT_EQ(RowsInFile(DatabaseFile()), (std::vector<GoBill>{Bill(1, "a"), Bill(3, "c")}));
}

// After row 2 is gone the largest id is 1, so the next record gets 2 again. An id kept from a
// deleted bill may therefore name a different one later.
TEST_F(SqliteStore, TheLargestIdOnceDeletedIsGivenAgain) {
  CreateDatabase();
  Saved({Bill(0, "a"), Bill(0, "b")});
  ASSERT_TRUE(debt::DeleteSQLiteDebts(DatabaseFile(), 2).ok());
  EXPECT_EQ(Saved({Bill(0, "c")})[0].ID, 2);
}

TEST_F(SqliteStore, AnyTextAndAnyIdentityIsStoredExactlyAndNeverRunAsSql) {
  CreateDatabase();
  const std::string huge(1 << 20, 'h');
  // The explicit length keeps the text after the embedded NUL; built from a plain literal, the
  // string would end at "a". The quotes and SQL fragments have to come back as ordinary text.
  const GoBill odd{INT64_MAX, INT64_MIN, "'; DROP TABLE go_bills;--", std::string("a\0b", 3),
                   "\xff\xfe invalid", huge, "", "\")); DELETE FROM go_bills; --"};
  const GoBill negative{-5, -1, "", "", "", "", "", ""};
  // The order matters: the largest id is already taken when "plain" asks for one, so adding one is
  // impossible. Only 0 asks for a number, and -5 is stored as it stands and sorts first.
  Saved({odd, negative, Bill(0, "plain")});
  LogCapture quiet;
  const std::vector<GoBill> loaded = Loaded();
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_EQ(loaded[0], negative);
  // Past the largest possible id SQLite picks a free positive one.
  EXPECT_EQ(loaded[1].Name, "plain");
  EXPECT_GT(loaded[1].ID, 0);
  EXPECT_EQ(loaded[2], odd);
}

TEST_F(SqliteStore, ATableNeverCreatedIsNotRepairedAndLoadsAndSavesReportTheFailure) {
  // Another table makes the file exist, so the load treats it as an existing database and does not
  // add go_bills.
  ExecuteInFile(DatabaseFile(), "CREATE TABLE other (x)");
  DiagnosticsCapture diagnostics;
  {
    // This capture ends with its block, so the error of the load and the error of the save are
    // each checked alone. In both cases the returned message is also the single error line in the
    // log.
    LogCapture capture;
    const base::StatusOr<std::vector<GoBill>> loaded = Load();
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.status().message(),
              DatabaseFile() + " cannot be read: no such table: go_bills");
    EXPECT_EQ(capture.Messages(LogLevel::Error), std::vector<std::string>{loaded.status().message()});
  }
  std::vector<GoBill> bills = {Bill(0, "lost?")};
  LogCapture capture;
  const base::Status saved = debt::SaveSQLiteDebts(DatabaseFile(), bills);
  ASSERT_FALSE(saved.ok());
  EXPECT_NE(saved.message().find("no such table: go_bills"), std::string::npos) << saved.message();
  EXPECT_EQ(capture.Messages(LogLevel::Error), std::vector<std::string>{saved.message()});
  // A failed save leaves the id at 0, so the record still counts as new.
  EXPECT_EQ(bills[0].ID, 0);
  SQLite::Database database(DatabaseFile(), SQLite::OPEN_READONLY);
  EXPECT_FALSE(database.tableExists("go_bills"));
  ASSERT_FALSE(diagnostics.lines().empty());
  EXPECT_NE(diagnostics.lines().back().find("no such table: go_bills"), std::string::npos);
}

TEST_F(SqliteStore, AFileThatIsNotADatabaseIsReportedAndNeverWritten) {
  const std::string garbage = "not the bytes of a database\n" + std::string(8192, 'x');
  WriteTextFile(DatabaseFile(), garbage);
  LogCapture capture;
  const base::StatusOr<std::vector<GoBill>> loaded = Load();
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.status().message(), DatabaseFile() + " cannot be read: file is not a database");
  std::vector<GoBill> bills = {Bill(0, "x")};
  EXPECT_FALSE(debt::SaveSQLiteDebts(DatabaseFile(), bills).ok());
  EXPECT_FALSE(debt::DeleteSQLiteDebts(DatabaseFile(), 1).ok());
  EXPECT_FALSE(Load().ok());
  EXPECT_EQ(ReadTextFile(DatabaseFile()), garbage);
  // One entry in the directory means that no journal, copy or replacement was left beside the
  // untouched file.
  EXPECT_EQ(std::distance(fs::directory_iterator(directory_.path()), fs::directory_iterator()), 1);
}

TEST_F(SqliteStore, SavingChosenPositionsWritesOnlyTheirRows) {
  CreateDatabase();
  std::vector<GoBill> bills = Saved({Bill(0, "a"), Bill(0, "b")});
  // The file now differs from bills[0], which still says "a". Writing position 0 as well would
  // undo this change, so the name found at the end shows that the row was skipped.
  ExecuteInFile(DatabaseFile(), "UPDATE go_bills SET name = 'changed behind' WHERE id = 1");
  bills[1].Name = "b changed";
  bills.push_back(Bill(0, "c"));
  LogCapture quiet;
  // The numbers are positions in `bills`, not ids: 1 is the changed row with id 2, and 2 is the
  // new record, which receives id 3.
  ASSERT_TRUE(debt::SaveSQLiteDebts(DatabaseFile(), bills, std::vector<size_t>{1, 2}).ok());
  EXPECT_EQ(bills[2].ID, 3);
  EXPECT_EQ(RowsInFile(DatabaseFile()),
            (std::vector<GoBill>{Bill(1, "changed behind"), Bill(2, "b changed"), Bill(3, "c")}));
}

TEST_F(SqliteStore, AFailedSaveWritesNoRecordAndGivesNoIdentity) {
  CreateDatabase();
  Saved({Bill(0, "before")});
  // RAISE(ABORT) undoes only the statement that fired the trigger. Rows written earlier in the
  // same save go away only if the whole save is one transaction that is rolled back.
  ExecuteInFile(DatabaseFile(),
                "CREATE TRIGGER refuse BEFORE INSERT ON go_bills WHEN NEW.name = 'refused' "
                "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END");
  // The refused record stands last, behind a change and an insert that the database accepts.
  // Neither may remain, and "accepted" must not keep an id for a row that does not exist.
  std::vector<GoBill> bills = {Bill(1, "changed"), Bill(0, "accepted"), Bill(0, "refused")};
  DiagnosticsCapture diagnostics;
  LogCapture capture;
  const base::Status saved = debt::SaveSQLiteDebts(DatabaseFile(), bills);
  ASSERT_FALSE(saved.ok());
  EXPECT_NE(saved.message().find("refused by trigger"), std::string::npos);
  EXPECT_EQ(bills[1].ID, 0);
  EXPECT_EQ(bills[2].ID, 0);
  EXPECT_EQ(RowsInFile(DatabaseFile()), (std::vector<GoBill>{Bill(1, "before")}));
  EXPECT_EQ(diagnostics.lines().size(), 1u);
}

// The five lines add up as two for the load, "File exists" and its error, two for the save, its
// usual line and its error, and one for the delete. A directory counts as existing, so no creation
// is tried.
TEST_F(SqliteStore, ADirectoryInTheWayFailsEveryOperationWithALogLine) {
  fs::create_directory(DatabaseFile());
  LogCapture capture(LogLevel::Debug);
  const base::StatusOr<std::vector<GoBill>> loaded = Load();
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.status().message(),
            DatabaseFile() + " cannot be read: unable to open database file");
  std::vector<GoBill> bills = {Bill(0, "x")};
  const base::Status saved = debt::SaveSQLiteDebts(DatabaseFile(), bills);
  const base::Status deleted = debt::DeleteSQLiteDebts(DatabaseFile(), 1);
  EXPECT_FALSE(saved.ok());
  EXPECT_FALSE(deleted.ok());
  EXPECT_NE(saved.message().find(DatabaseFile()), std::string::npos) << saved.message();
  const Entries entries = capture.Entries();
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0], (std::pair<std::string, std::string>{"debug", "File exists"}));
  EXPECT_EQ(entries[1], (std::pair<std::string, std::string>{"error", loaded.status().message()}));
  EXPECT_EQ(entries[2], (std::pair<std::string, std::string>{"info", "Saving to sqlite db at debt..."}));
  EXPECT_EQ(entries[3], (std::pair<std::string, std::string>{"error", saved.message()}));
  EXPECT_EQ(entries[4], (std::pair<std::string, std::string>{"error", deleted.message()}));
}

// SQLite does not create missing folders. This failure to create the file is logged as an error,
// yet the load still returns an ok value with an empty list, unlike a file that exists but cannot
// be read.
TEST_F(SqliteStore, AMissingFolderGivesAnEmptyListAndNoCreatedLine) {
  LogCapture capture;
  EXPECT_TRUE(debt::LoadSqliteDB(directory_.File("gone/debt.db")).value().empty());
  const Entries entries = capture.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (std::pair<std::string, std::string>{"warning", "File does not exist"}));
  EXPECT_EQ(entries[1].first, "error");
  EXPECT_NE(entries[1].second.find(directory_.File("gone/debt.db")), std::string::npos);
}

TEST_F(SqliteStore, ATableThatCannotBeCreatedLeavesNoFileSoTheNextStartTriesAgain) {
  // A directory under the journal's name keeps SQLite from opening its journal, so creating the
  // table fails although the database file itself can be made.
  fs::create_directory(directory_.File("debt.db-journal"));
  {
    LogCapture capture;
    EXPECT_TRUE(Loaded().empty());
    EXPECT_EQ(capture.Messages(LogLevel::Info).size(), 0u);  // no "created" line
    EXPECT_EQ(capture.Messages(LogLevel::Error).size(), 1u);
  }
  // A file left without its table would pass as an existing database on the next start, and such a
  // file is not repaired. Removing it is what lets the second load below create everything.
  EXPECT_FALSE(fs::exists(DatabaseFile()));
  fs::remove(directory_.File("debt.db-journal"));
  LogCapture capture;
  Loaded();
  EXPECT_EQ(capture.Messages(LogLevel::Info), std::vector<std::string>{"debt.db created\n"});
  EXPECT_EQ(Saved({Bill(0, "works")})[0].ID, 1);
}

// Only a load creates the database. A save or delete on a missing file fails with one error line
// each, and the same list can be saved once a load has made the file again.
TEST_F(SqliteStore, AFileRemovedWhileRunningIsNotRecreatedEmptyByASaveOrDelete) {
  CreateDatabase();
  fs::remove(DatabaseFile());
  std::vector<GoBill> bills = {Bill(0, "x")};
  {
    LogCapture capture;
    EXPECT_FALSE(debt::SaveSQLiteDebts(DatabaseFile(), bills).ok());
    EXPECT_FALSE(debt::DeleteSQLiteDebts(DatabaseFile(), 1).ok());
    EXPECT_EQ(capture.Messages(LogLevel::Error).size(), 2u);
  }
  EXPECT_FALSE(fs::exists(DatabaseFile()));
  LogCapture capture;
  Loaded();
  EXPECT_EQ(capture.Messages(LogLevel::Info), std::vector<std::string>{"debt.db created\n"});
  EXPECT_TRUE(debt::SaveSQLiteDebts(DatabaseFile(), bills).ok());
}

TEST_F(SqliteStore, FiftyThousandRecordsSaveInOneCall) {
  CreateDatabase();
  constexpr int kCount = 50000;
  std::vector<GoBill> bills;
  bills.reserve(kCount);
  for (int i = 0; i < kCount; ++i) bills.push_back(Bill(0, "debt " + std::to_string(i), i % 28));
  LogCapture quiet;
  ASSERT_TRUE(debt::SaveSQLiteDebts(DatabaseFile(), bills).ok());
  EXPECT_EQ(bills.front().ID, 1);
  EXPECT_EQ(bills.back().ID, kCount);
  // By now all the bills carry ids, so the second save overwrites 50000 rows, this one with a new
  // name, and inserts a single record as 50001.
  bills[kCount - 1].Name = "last, changed";
  bills.push_back(Bill(0, "one more"));
  ASSERT_TRUE(debt::SaveSQLiteDebts(DatabaseFile(), bills).ok());
  EXPECT_EQ(bills.back().ID, kCount + 1);
  const std::vector<GoBill> loaded = Loaded();
  ASSERT_EQ(loaded.size(), static_cast<size_t>(kCount + 1));
  EXPECT_EQ(loaded, bills);
}

TEST_F(SqliteStore, ASaveWaitsForALockHeldByAnotherConnectionAndReportsTheSlowStatement) {
  CreateDatabase();
  // Signals that the lock is held. Without this wait the save could run before the other
  // connection has its lock, and no delay would be seen.
  std::promise<void> locked;
  std::thread holder([&] {
    SQLite::Database other(DatabaseFile(), SQLite::OPEN_READWRITE);
    // An exclusive transaction keeps other connections from writing, so the save has to wait at
    // its own BEGIN IMMEDIATE until the COMMIT some 400 ms later. That statement is the one
    // reported as slow.
    other.exec("BEGIN EXCLUSIVE");
    locked.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    other.exec("COMMIT");
  });
  locked.get_future().wait();
  DiagnosticsCapture diagnostics;
  std::vector<GoBill> bills = {Bill(0, "waited")};
  LogCapture quiet;
  const base::Status saved = debt::SaveSQLiteDebts(DatabaseFile(), bills);
  // Joined before the ASSERT, which may return from the test: destroying a thread that is still
  // joinable ends the whole process.
  holder.join();
  ASSERT_TRUE(saved.ok()) << saved.message();
  EXPECT_EQ(bills[0].ID, 1);
  ASSERT_EQ(diagnostics.lines().size(), 1u);
  EXPECT_NE(diagnostics.lines()[0].find("slow statement"), std::string::npos);
  EXPECT_NE(diagnostics.lines()[0].find("BEGIN IMMEDIATE"), std::string::npos);
}

TEST_F(SqliteStore, TheJournalGetsTheDatabaseFilesPrivateBits) {
  SKIP_ON_WINDOWS("mode bits");
  CreateDatabase();
  store::Opened opened = store::Open(DatabaseFile(), store::Version::None, store::Access::Write);
  ASSERT_TRUE(opened.status.ok());
  // The transaction stays open while the bits are checked, because the rollback journal normally
  // disappears when it ends. It is never committed, so its destructor rolls the insert back.
  SQLite::Transaction transaction(opened.connection->database());
  opened.connection->Run("INSERT INTO go_bills (name) VALUES ('x')");
  EXPECT_MODE_BITS(DatabaseFile() + "-journal", 0600);
}

TEST_F(SqliteStore, UnderUmaskZeroTheDatabaseAndItsJournalAreStillPrivate) {
  SKIP_ON_WINDOWS("mode bits");
  // With a umask of 0 the system strips no bits from new files, so 0600 can only come from the
  // code that creates the database.
  const mode_t previous = umask(0);
  CreateDatabase();
  store::Opened opened = store::Open(DatabaseFile(), store::Version::None, store::Access::Write);
  // The umask belongs to the whole process, so it is restored before an ASSERT can leave the test.
  // The journal is created later, by the insert, and SQLite gives it the mode of the database
  // file.
  umask(previous);
  ASSERT_TRUE(opened.status.ok());
  SQLite::Transaction transaction(opened.connection->database());
  opened.connection->Run("INSERT INTO go_bills (name) VALUES ('x')");
  EXPECT_MODE_BITS(DatabaseFile(), 0600);
  EXPECT_MODE_BITS(DatabaseFile() + "-journal", 0600);
}

TEST_F(SqliteStore, AnExistingDatabaseFileKeepsItsPermissionBits) {
  ExecuteInFile(DatabaseFile(), "CREATE TABLE IF NOT EXISTS t (x)");
  fs::permissions(DatabaseFile(), fs::perms(0640));
  LogCapture quiet;
  // The file has no go_bills table, so this load cannot succeed, and its result is ignored. Only
  // the bits matter: 0640 has to survive both calls instead of becoming the 0600 of a newly
  // created file.
  Load();
  std::vector<GoBill> none;
  debt::SaveSQLiteDebts(DatabaseFile(), none);
  EXPECT_MODE_BITS(DatabaseFile(), 0640);
}

// The store keeps a loaded list only while nothing can have changed it: each case changes
// the file another way right after a load, and the store must see it.
TEST_F(SqliteStore, TheStoreSeesEveryChangeMadeAfterItsLastLoad) {
  // `change` runs between two looks at UnchangedSinceLoad, the first of which must say yes and the
  // second no. An ASSERT inside it leaves only the function, not the loop.
  struct Case {
    std::string name;
    std::function<void(debt::SqliteStore& store, const std::string& path)> change;
  };
  // Several cases leave the rows as they were: id 7 does not exist, the replacing copy has the
  // same bytes, and the journal is empty. The store must still give up its list, since comparing
  // contents is not what it promises.
  const Case cases[] = {
      // Same size, within one tick of the file clock: only the change counter tells.
      {"another connection rewrites a field to one of the same length",
       [](debt::SqliteStore&, const std::string& path) {
         ExecuteInFile(path, "UPDATE go_bills SET name = 'b' WHERE id = 1");
       }},
      {"the store saves", [](debt::SqliteStore& store, const std::string&) {
         std::vector<GoBill> bills{Bill(1, "a")};
         ASSERT_TRUE(store.Save(bills).ok());
       }},
      {"the store deletes", [](debt::SqliteStore& store, const std::string&) { ASSERT_TRUE(store.Delete(7).ok()); }},
      {"the file is replaced", [](debt::SqliteStore&, const std::string& path) {
         const std::string copy = path + ".copy";
         fs::copy_file(path, copy);
         fs::rename(copy, path);
       }},
      {"the file is removed", [](debt::SqliteStore&, const std::string& path) { fs::remove(path); }},
      {"a journal says a write is under way",
       [](debt::SqliteStore&, const std::string& path) { WriteTextFile(path + "-journal", ""); }},
  };
  LogCapture quiet;
  for (const Case& c : cases) {
    // The loop runs by reference, so the address difference is the index of the case and the files
    // are named 0.db, 1.db and so on. A journal or a removed file from one case cannot affect the
    // next.
    const std::string path = directory_.File(std::to_string(&c - cases) + ".db");
    ExecuteInFile(path, "CREATE TABLE go_bills (id integer PRIMARY KEY, due_day integer, name text, debt_type text, "
                        "total text, monthly_min text, monthly_actual text, interest text)");
    ExecuteInFile(path, "INSERT INTO go_bills VALUES (1, 1, 'a', '', '', '', '', '')");
    debt::SqliteStore store(path);
    EXPECT_FALSE(store.UnchangedSinceLoad()) << c.name << ": nothing loaded yet";
    ASSERT_TRUE(store.Load().ok()) << c.name;
    EXPECT_TRUE(store.UnchangedSinceLoad()) << c.name << ": right after the load";
    c.change(store, path);
    EXPECT_FALSE(store.UnchangedSinceLoad()) << c.name;
  }
}

TEST_F(SqliteStore, AFailedLoadKeepsNothing) {
  // The file exists but is no database, so the load fails. Nothing may then count as loaded and
  // unchanged, or a caller would reuse a list that was never read.
  WriteTextFile(DatabaseFile(), std::string(5000, 'g'));
  debt::SqliteStore store(DatabaseFile());
  LogCapture quiet;
  DiagnosticsCapture diagnostics;
  ASSERT_FALSE(store.Load().ok());
  EXPECT_FALSE(store.UnchangedSinceLoad());
}

}  // namespace
