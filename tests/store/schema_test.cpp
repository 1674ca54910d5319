// debt.db files of every earlier schema grow to the newest one step at a time and keep their
// rows; a file of a newer schema is never written.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backend/debt/debt.hpp"
#include "backend/debt/sqlite_store.hpp"
#include "backend/ledger/payments.hpp"
#include "backend/store/connection.hpp"
#include "base/home.hpp"
#include "tests/store/fixtures.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_home.hpp"

namespace store {
namespace {

constexpr int kNewestVersion = static_cast<int>(kNewest);

struct Earlier {
  const char* name;
  std::string_view sql;
};

const Earlier kEarlier[] = {
    {"the first release", fixtures::FirstRelease()},
    {"payments before kinds", fixtures::PaymentsBeforeKinds()},
    {"the ledger before kept plans", fixtures::LedgerBeforeKeptPlans()},
    {"kept plans, unversioned", fixtures::KeptPlansUnversioned()},
};

// The schema a file made today holds: that of the newest fixture, which every table is in but
// the debts' terms, the statement imports, the dismissed missed payments and the exported
// calendar events, which came after it.
std::vector<std::string> NewestSchema(const TempDirectory& directory) {
  const std::string path = directory.File("reference.db");
  WriteFixture(path, fixtures::KeptPlansUnversioned());
  SQLite::Database database(path, SQLite::OPEN_READWRITE);
  database.exec("CREATE TABLE `debt_terms` (`debt_id` INTEGER PRIMARY KEY, `terms` TEXT NOT NULL)");
  database.exec(
      "CREATE TABLE `imported_entries` (`entry_id` INTEGER PRIMARY KEY, `debt_id` INTEGER NOT NULL, "
      "`import_id` INTEGER NOT NULL, `origin` TEXT DEFAULT NULL);"
      "CREATE INDEX `idx_imported_entries_debt` ON `imported_entries`(`debt_id`, `origin`);"
      "CREATE TABLE `statement_imports` (`id` INTEGER PRIMARY KEY, `debt_id` INTEGER NOT NULL, "
      "`statement_on` TEXT NOT NULL, `file_name` TEXT NOT NULL, `entries` INTEGER NOT NULL, "
      "`total_before` TEXT NOT NULL, `known_before` TEXT DEFAULT NULL, `started` INTEGER NOT NULL DEFAULT 0, "
      "`created_at` TEXT NOT NULL);"
      "CREATE TABLE `import_choices` (`debt_id` INTEGER PRIMARY KEY, `choices` TEXT NOT NULL)");
  database.exec(
      "CREATE TABLE `missed_dismissals` (`debt_id` INTEGER NOT NULL, `month` TEXT NOT NULL, "
      "`dismissed_at` TEXT NOT NULL, PRIMARY KEY (`debt_id`, `month`))");
  database.exec(
      "CREATE TABLE `calendar_events` (`debt_id` INTEGER NOT NULL, `month` TEXT NOT NULL, `due` TEXT NOT NULL, "
      "`amount` TEXT NOT NULL, `sequence` INTEGER NOT NULL, PRIMARY KEY (`debt_id`, `month`))");
  return SchemaOf(database);
}

TEST(Schema, ANewFileIsMadeByTheSameStepsAndHoldsTodaysTables) {
  test_support::LogCapture quiet;
  TempDirectory directory;
  const std::string path = directory.File("debt.db");
  const Opened opened = Open(path, kNewest, Access::Write, WhenMissing::Create);
  ASSERT_TRUE(opened.status.ok()) << opened.status.message();
  EXPECT_EQ(opened.connection->Version(), kNewestVersion);
  SQLite::Database database(path, SQLite::OPEN_READONLY);
  EXPECT_EQ(SchemaOf(database), NewestSchema(directory));
}

TEST(Schema, EveryEarlierFileGrowsToTheNewestAndHoldsTheSameRows) {
  test_support::LogCapture quiet;
  TempDirectory directory;
  const std::vector<std::string> newest = NewestSchema(directory);
  for (const Earlier& earlier : kEarlier) {
    SCOPED_TRACE(earlier.name);
    const std::string path = directory.File(std::string(earlier.name) + ".db");
    const std::string before = directory.File(std::string(earlier.name) + " as it was.db");
    WriteFixture(path, earlier.sql);
    WriteFixture(before, earlier.sql);
    ASSERT_EQ(VersionOf(path), 0);
    {
      const Opened opened = Open(path, kNewest, Access::Write);
      ASSERT_TRUE(opened.status.ok()) << opened.status.message();
      EXPECT_EQ(opened.connection->Version(), kNewestVersion);
    }
    SQLite::Database was(before, SQLite::OPEN_READONLY);
    SQLite::Database is(path, SQLite::OPEN_READONLY);
    EXPECT_EQ(SchemaOf(is), newest);
    // Every row keeps every byte of the columns it had; go_bills and its indexes are the same
    // statements too.
    EXPECT_EQ(RowsOf(is, was), RowsOf(was, was));
    std::vector<std::string> debtsWas;
    std::vector<std::string> debtsIs;
    for (const std::string& line : SchemaOf(was)) {
      if (line.find(" go_bills ") != std::string::npos) debtsWas.push_back(line);
    }
    for (const std::string& line : SchemaOf(is)) {
      if (line.find(" go_bills ") != std::string::npos) debtsIs.push_back(line);
    }
    EXPECT_EQ(debtsIs, debtsWas);
    EXPECT_EQ(debtsIs.size(), 3u);  // the table, its unique key's index and its own index
    // A second open finds nothing to do and writes nothing.
    const std::string migrated = FileBytes(path);
    ASSERT_TRUE(Open(path, kNewest, Access::Write).status.ok());
    EXPECT_EQ(FileBytes(path), migrated);
  }
}

// The entries from before kinds and notes read as payments without interest or note.
TEST(Schema, PaymentsFromBeforeKindsGainTheirDefaults) {
  test_support::LogCapture quiet;
  TempDirectory directory;
  const std::string path = directory.File("debt.db");
  WriteFixture(path, fixtures::PaymentsBeforeKinds());
  ASSERT_TRUE(Open(path, Version::Ledger, Access::Write).status.ok());
  SQLite::Database database(path, SQLite::OPEN_READONLY);
  SQLite::Statement query(database, "SELECT kind||'|'||interest||'|'||note||'|'||ifnull(known_before,'NULL') FROM payments");
  std::vector<std::string> rows;
  while (query.executeStep()) rows.push_back(query.getColumn(0).getString());
  EXPECT_EQ(rows, (std::vector<std::string>{"payment|0.00||NULL", "payment|0.00||NULL"}));
}

// A module asks for the version its tables came with: each earlier step is made, no later one.
TEST(Schema, AFileGrowsOnlyAsFarAsAsked) {
  test_support::LogCapture quiet;
  TempDirectory directory;
  const struct {
    Version need;
    std::vector<std::string> tables;
  } cases[] = {
      {Version::None, {"go_bills"}},
      {Version::Debts, {"go_bills"}},
      {Version::BalanceDates, {"balance_dates", "go_bills"}},
      {Version::Ledger, {"balance_dates", "go_bills", "payments"}},
      {Version::KeptPlans, {"balance_dates", "go_bills", "kept_plan_debts", "kept_plans", "payments"}},
      {Version::Imports,
       {"balance_dates", "debt_terms", "go_bills", "import_choices", "imported_entries", "kept_plan_debts", "kept_plans",
        "payments", "statement_imports"}},
      {Version::Dismissals,
       {"balance_dates", "calendar_events", "debt_terms", "go_bills", "import_choices", "imported_entries",
        "kept_plan_debts", "kept_plans", "missed_dismissals", "payments", "statement_imports"}},
  };
  for (const auto& c : cases) {
    const int need = static_cast<int>(c.need);
    SCOPED_TRACE(need);
    const std::string path = directory.File(std::to_string(need) + ".db");
    WriteFixture(path, fixtures::FirstRelease());
    ASSERT_TRUE(Open(path, c.need, Access::Write).status.ok());
    EXPECT_EQ(VersionOf(path), need);
    SQLite::Database database(path, SQLite::OPEN_READONLY);
    std::vector<std::string> tables;
    SQLite::Statement query(database, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (query.executeStep()) tables.push_back(query.getColumn(0).getString());
    EXPECT_EQ(tables, c.tables);
  }
}

// A file that holds other tables and no debts is not the program's; an empty one grows only
// when the caller creates the database.
TEST(Schema, AFileThatIsNotTheProgramsIsLeftAsItIs) {
  test_support::LogCapture quiet;
  TempDirectory directory;
  const std::string other = directory.File("other.db");
  WriteFixture(other, "CREATE TABLE other (x); INSERT INTO other VALUES (1);");
  const std::string bytes = FileBytes(other);
  ASSERT_TRUE(Open(other, kNewest, Access::Write).status.ok());
  EXPECT_EQ(FileBytes(other), bytes);

  const std::string empty = directory.File("empty.db");
  std::ofstream(base::NativePath(empty), std::ios::binary).flush();
  ASSERT_TRUE(Open(empty, kNewest, Access::Write).status.ok());
  EXPECT_EQ(VersionOf(empty), 0);
  ASSERT_TRUE(Open(empty, Version::Debts, Access::Write, WhenMissing::Create).status.ok());
  EXPECT_EQ(VersionOf(empty), 1);
}

// A newer program's file: opened for writing it is refused with a text and stays byte for
// byte; it can still be read, but not through that connection be written.
TEST(Schema, AFileOfANewerVersionIsReadButNeverWritten) {
  test_support::LogCapture quiet;
  TempHome home;
  const std::string path = base::HomePath("debt.db");
  WriteFixture(path, fixtures::LedgerBeforeKeptPlans());
  {
    SQLite::Database database(path, SQLite::OPEN_READWRITE);
    database.exec("PRAGMA user_version = 9");
  }
  const std::string bytes = FileBytes(path);
  const std::string refusal =
      "it was written by a newer Tallowin (its schema is version 9; this one knows up to " +
      std::to_string(kNewestVersion) + "), so this one does not change it";
  for (const Version need : {Version::None, Version::Debts, kNewest}) {
    const Opened written = Open(path, need, Access::Write);
    EXPECT_FALSE(written.status.ok());
    EXPECT_EQ(written.status.message(), refusal);
    EXPECT_EQ(written.connection, nullptr);
  }
  const Opened read = Open(path, kNewest, Access::Read);
  ASSERT_TRUE(read.status.ok()) << read.status.message();
  EXPECT_EQ(read.connection->Integer("SELECT count(*) FROM go_bills"), 2);
  EXPECT_FALSE(Guarded([&] { read.connection->Run("DELETE FROM go_bills"); }).ok());

  // Through the program: the debts load, and every change is refused with the text.
  std::unique_ptr<debt::Debt> debts = debt::NewDebt("debt");
  ASSERT_TRUE(debts->RetrieveDebts().ok());
  EXPECT_EQ(debts->RetrieveDebts().value().size(), 2u);
  const base::Status created = debts->CreateDebtItem(0, 1, "10", "1", "1", "0", "New", "Loan");
  EXPECT_EQ(created.message(), "open " + path + ": " + refusal);
  ledger::Payments payments(*debts, path, [] { return base::Date{2027, 3, 1}; });
  const auto [posted, status] = payments.Record(1, "5", "2027-03-01");
  EXPECT_EQ(status.message(), "post an entry in " + path + ": " + refusal);
  EXPECT_EQ(nlohmann::json::parse(payments.History(0).first).size(), 2u);
  EXPECT_EQ(FileBytes(path), bytes);
}

}  // namespace
}  // namespace store
