/*
 * Drives the debt service through create, update, delete and retrieve over SQLite, JSON and memory
 * stores, then compares its list with what is really stored. The service keeps a list of its own
 * and the store keeps another, so many tests change the file behind the service or make a write
 * fail to show which of the two is used. Database files are looked up in a temporary home
 * directory. The memory list outlives single store objects and is emptied before each fixture
 * test.
 */
#include "backend/debt/debt.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "backend/debt/json_store.hpp"
#include "backend/debt/memory_store.hpp"
#include "base/log.hpp"
#include "tests/debt/db_helpers.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_home.hpp"

namespace {

namespace fs = std::filesystem;
using debt::GoBill;
using test_support::LogCapture;
using base::LogLevel;

// The first value is the store's name, the second its type, which selects the kind of store.
const debt::store kMemory{"debt", "memory"};

// The service takes the amounts before the name and the type, unlike the field order of GoBill.
// Six of the arguments are text, so a swapped pair would still compile; keep this order in step
// with the service.
base::Status Create(debt::Debt& service, const GoBill& b) {
  return service.CreateDebtItem(b.ID, b.DueDay, b.Total, b.MonthlyMin, b.MonthlyActual, b.Interest,
                                b.Name, b.DebtType);
}

base::Status Update(debt::Debt& service, const GoBill& b) {
  return service.UpdateDebtItem(b.ID, b.DueDay, b.Total, b.MonthlyMin, b.MonthlyActual, b.Interest,
                                b.Name, b.DebtType);
}

// The list as a retrieve gives it; a failed retrieve fails the test.
std::vector<GoBill> Retrieved(debt::Debt& service) {
  base::StatusOr<std::vector<GoBill>> retrieved = service.RetrieveDebts();
  EXPECT_TRUE(retrieved.ok()) << retrieved.status().message();
  return retrieved.ok() ? retrieved.value() : std::vector<GoBill>{};
}

// Opens a store of its own for the read, so the result is what is stored and not the list some
// service holds.
std::vector<GoBill> Load(const debt::store& s) {
  base::StatusOr<std::vector<GoBill>> loaded = debt::OpenStore(s)->Load();
  EXPECT_TRUE(loaded.ok()) << loaded.status().message();
  return loaded.ok() ? loaded.value() : std::vector<GoBill>{};
}

// A store that keeps the whole list it is given and fails the write it is told to fail.
struct Kept {
  std::vector<GoBill> list;
  // Works once: the write that fails also clears it, so the next write succeeds.
  bool failNextWrite = false;
};

// Refers to a Kept owned by the test, because the store itself is handed over to the service. The
// Kept must outlive that service.
class KeepingStore : public debt::DebtStore {
 public:
  explicit KeepingStore(Kept& kept) : kept_(kept) {}
  base::StatusOr<std::vector<GoBill>> Load() override { return kept_.list; }
  base::Status Save(std::vector<GoBill>& bills) override { return Keep(bills); }
  // Always refuses, with its own text, so a service delete that relied on this call could not end
  // in the "disk full" the test expects.
  base::Status Delete(int64_t) override { return base::Status::Failure("no delete here"); }
  // Ignores the change description and keeps the whole list. Save ends in the same Keep, so the
  // failure flag acts on whichever of the two is called next.
  base::Status Write(std::vector<GoBill>& bills, const debt::Change&) override { return Keep(bills); }

 private:
  base::Status Keep(const std::vector<GoBill>& bills) {
    // Reads and clears the flag in one step and returns before the assignment, so a failed write
    // leaves the kept list as it was.
    if (std::exchange(kept_.failNextWrite, false)) return base::Status::Failure("disk full");
    kept_.list = bills;
    return base::Status::Ok();
  }
  Kept& kept_;
};

class DebtService : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<GoBill> none;
    // A temporary object is enough to empty the list, since memory stores share it. Without this
    // step, records from an earlier test would appear in the next one.
    debt::MemoryStore().Save(none);
  }
  TempHome home_;
  LogCapture capture_;
};

TEST_F(DebtService, CreateOnAnEmptyDatabaseGivesIdentityOneInTheListAndTheStore) {
  auto service = debt::NewDebt("debt");
  EXPECT_TRUE(Retrieved(*service).empty());
  // Identity 0 asks the SQLite store for a new one. The first row gets 1, which is why the
  // expected record is changed after the create.
  GoBill bill{0, 12, "Visa", "Credit Card", "1200.5", "25", "100", "19.99"};
  ASSERT_TRUE(Create(*service, bill).ok());
  bill.ID = 1;
  EXPECT_EQ(Retrieved(*service), std::vector<GoBill>{bill});
  EXPECT_EQ(RowsInFile(home_.File("debt.db")), std::vector<GoBill>{bill});
}

TEST_F(DebtService, ArgumentsLandInTheFieldsOfTheSameName) {
  debt::Debt service(kMemory);
  // Each argument has a different value, so two swapped fields would show up in the comparison.
  ASSERT_TRUE(service.CreateDebtItem(5, 6, "total", "min", "actual", "rate", "name", "type").ok());
  EXPECT_EQ(Retrieved(service),
            (std::vector<GoBill>{GoBill{5, 6, "name", "type", "total", "min", "actual", "rate"}}));
}

// Each text field may hold up to the limit; one byte more refuses the whole change, naming
// the field, and leaves the list and the database as they were.
TEST_F(DebtService, AFieldLongerThanTheLimitRefusesTheChangeAndNamesTheField) {
  auto service = debt::NewDebt("debt");
  // Exactly at the limit, which must still be accepted. The record created from it is also the
  // content that the refused changes must leave alone.
  const std::string atLimit(debt::kMaxFieldBytes, 'n');
  ASSERT_TRUE(Create(*service, GoBill{0, 1, atLimit, "Loan", "1", "1", "1", "1"}).ok());
  const std::vector<GoBill> stored = service->RetrieveDebts().value();
  ASSERT_EQ(stored.size(), 1u);
  const std::string tooLong(debt::kMaxFieldBytes + 1, 'x');
  // Each record breaks the limit in one field only, so the message can be tied to that field. They
  // carry identity 1, that of the stored row, so an update let through would overwrite it.
  const struct {
    const char* field;
    GoBill bill;
  } cases[] = {
      {"Name", {1, 1, tooLong, "Loan", "1", "1", "1", "1"}},
      {"DebtType", {1, 1, "Visa", tooLong, "1", "1", "1", "1"}},
      {"Total", {1, 1, "Visa", "Loan", tooLong, "1", "1", "1"}},
      {"MonthlyMin", {1, 1, "Visa", "Loan", "1", tooLong, "1", "1"}},
      {"MonthlyActual", {1, 1, "Visa", "Loan", "1", "1", tooLong, "1"}},
      {"Interest", {1, 1, "Visa", "Loan", "1", "1", "1", tooLong}},
  };
  for (const auto& [field, bill] : cases) {
    // The limit is 1048576 bytes and the text has one more, hence 1048577 in the message.
    const std::string expected =
        std::string(field) + " may hold at most 1 MiB (1048576 bytes); this one has 1048577 bytes";
    const base::Status created = Create(*service, bill);
    const base::Status updated = Update(*service, bill);
    EXPECT_EQ(created.message(), expected) << field;
    EXPECT_EQ(updated.message(), expected) << field;
    EXPECT_FALSE(created.ok() || updated.ok()) << field;
  }
  EXPECT_EQ(RowsInFile(home_.File("debt.db")), stored);
  EXPECT_EQ(service->RetrieveDebts().value(), stored);
}

TEST_F(DebtService, NewDebtLoadsTheStoredListAtOnce) {
  {
    auto first = debt::NewDebt("debt");
    Create(*first, Bill(0, "a"));
    Create(*first, Bill(0, "b"));
  }
  auto second = debt::NewDebt("debt");
  // Empties the table behind the service. Rows found there afterwards can only come from the list
  // that the second service loaded when it was built.
  ExecuteInFile(home_.File("debt.db"), "DELETE FROM go_bills");
  // An update writes the service's own list: the one loaded when it was built.
  ASSERT_TRUE(Update(*second, Bill(99, "nobody")).ok());
  EXPECT_EQ(RowsInFile(home_.File("debt.db")), (std::vector<GoBill>{Bill(1, "a"), Bill(2, "b")}));
}

TEST_F(DebtService, RetrieveReplacesTheListWithTheStoresOrder) {
  auto service = debt::NewDebt("debt");
  // Created with 20 first and 10 second. The retrieve lists them by identity, so the record
  // created last comes first.
  Create(*service, Bill(20, "second"));
  Create(*service, Bill(10, "first"));
  const std::vector<GoBill> listed = Retrieved(*service);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].Name, "first");
  EXPECT_EQ(listed[1].Name, "second");
}

// Retrieves in a row keep the loaded list while the file is unchanged, and every change
// another program commits in between, however small and quick, is in the next retrieve.
TEST_F(DebtService, EachRetrieveGivesWhatIsStoredNow) {
  auto service = debt::NewDebt("debt");
  ASSERT_TRUE(Create(*service, Bill(0, "a")).ok());
  for (const char* name : {"b", "c", "d", "e"}) {
    // Two retrieves with no change between them must agree. They also give the service a loaded
    // list that the update on the next line makes stale.
    EXPECT_EQ(Retrieved(*service), Retrieved(*service));
    ExecuteInFile(home_.File("debt.db"), std::string("UPDATE go_bills SET name = '") + name + "' WHERE id = 1");
    // Each new name has the same length as the one before, so the file's size alone would not
    // reveal the change.
    EXPECT_EQ(Retrieved(*service), std::vector<GoBill>{Bill(1, name)});
  }
}

TEST_F(DebtService, UpdateOfAnUnknownIdChangesNothingButStillWrites) {
  auto service = debt::NewDebt("debt");
  Create(*service, Bill(0, "a"));
  Create(*service, Bill(0, "b"));
  const std::vector<GoBill> before = Retrieved(*service);
  ExecuteInFile(home_.File("debt.db"), "UPDATE go_bills SET name = 'changed behind' WHERE id = 1");
  // No record has identity 99, so the service's list stays the same, but writing it puts the old
  // name back over the one changed in the file.
  ASSERT_TRUE(Update(*service, Bill(99, "nobody")).ok());
  EXPECT_EQ(Retrieved(*service), before);  // the whole unchanged list was written again
}

TEST_F(DebtService, UpdateReplacesEveryRecordWithTheIdInPlace) {
  debt::Debt service(kMemory);
  Create(service, Bill(0, "a"));
  Create(service, Bill(7, "b"));
  Create(service, Bill(0, "c"));
  // The list holds identities 0, 7 and 0. The update replaces the first and the third where they
  // stand and leaves the middle one alone; 9 is the new due day.
  ASSERT_TRUE(Update(service, Bill(0, "z", 9)).ok());
  EXPECT_EQ(Retrieved(service),
            (std::vector<GoBill>{Bill(0, "z", 9), Bill(7, "b"), Bill(0, "z", 9)}));
}

TEST_F(DebtService, DeleteRemovesOneRecordAndStillAsksTheStoreForUnknownIds) {
  auto service = debt::NewDebt("debt");
  Create(*service, Bill(0, "a"));
  Create(*service, Bill(0, "b"));
  ASSERT_TRUE(service->DeleteDebtItem(1).ok());
  EXPECT_EQ(RowsInFile(home_.File("debt.db")), std::vector<GoBill>{Bill(2, "b")});
  // Row 2 is gone from the file but still in the list: the delete goes to the store anyway.
  ExecuteInFile(home_.File("debt.db"), "INSERT INTO go_bills (id, name) VALUES (5, 'x')");
  // Identity 5 exists in the file but not in the service's list. That the row disappears shows the
  // delete reached the store.
  ASSERT_TRUE(service->DeleteDebtItem(5).ok());
  EXPECT_EQ(RowsInFile(home_.File("debt.db")), std::vector<GoBill>{Bill(2, "b")});
}

TEST_F(DebtService, DeleteOfASharedIdRemovesOnlyOneRecord) {
  debt::Debt service(kMemory);
  Create(service, Bill(0, "a"));
  Create(service, Bill(0, "b"));
  // Both records have identity 0 and only the first goes. An update treats a shared identity
  // differently and replaces every match.
  ASSERT_TRUE(service.DeleteDebtItem(0).ok());
  EXPECT_EQ(Retrieved(service), std::vector<GoBill>{Bill(0, "b")});
}

TEST_F(DebtService, AFailedWriteIsReturnedAndTheListStaysAsItWas) {
  auto service = debt::NewDebt("debt");
  fs::remove(home_.File("debt.db"));
  // A directory under the database's name makes each attempt to open it fail, whatever rights the
  // user running the test has.
  fs::create_directory(home_.File("debt.db"));
  const base::Status created = Create(*service, Bill(0, "unsaved"));
  ASSERT_FALSE(created.ok());
  // The message names the path, so the user can tell which file is in the way.
  EXPECT_NE(created.message().find(home_.File("debt.db")), std::string::npos);
  EXPECT_FALSE(Update(*service, Bill(0, "unsaved")).ok());
  EXPECT_FALSE(service->DeleteDebtItem(0).ok());
  EXPECT_FALSE(capture_.Messages(LogLevel::Error).empty());
  // The directory in the way now makes the store unreadable: said, not shown as empty.
  const base::StatusOr<std::vector<GoBill>> retrieved = service->RetrieveDebts();
  ASSERT_FALSE(retrieved.ok());
  EXPECT_EQ(retrieved.status().message(),
            home_.File("debt.db") + " cannot be read: unable to open database file");
}

// Needs no fixture, since the store used here touches neither files nor the shared memory list.
TEST(DebtServiceChanges, ARefusedChangeLeavesTheListAsItWasAndNeverComesBack) {
  const std::vector<std::pair<std::string, std::function<base::Status(debt::Debt&)>>> changes = {
      {"create", [](debt::Debt& service) { return Create(service, Bill(0, "Rejected")); }},
      {"update", [](debt::Debt& service) { return Update(service, Bill(2, "Rejected")); }},
      {"delete", [](debt::Debt& service) { return service.DeleteDebtItem(1); }},
  };
  for (const auto& [name, change] : changes) {
    // Starts afresh for each kind of change, so one refused change cannot influence the next.
    Kept kept{{Bill(1, "Old"), Bill(2, "Older")}};
    debt::Debt service(std::make_unique<KeepingStore>(kept));
    kept.failNextWrite = true;
    EXPECT_EQ(change(service).message(), "disk full") << name;
    // This create hands the whole list to the store. Had the refused create stayed in the
    // service's list, the result would be Old, Older, Rejected, Later.
    ASSERT_TRUE(Create(service, Bill(3, "Later")).ok()) << name;
    EXPECT_EQ(kept.list, (std::vector<GoBill>{Bill(1, "Old"), Bill(2, "Older"), Bill(3, "Later")}))
        << name;
  }
}

TEST_F(DebtService, ARefusedSqliteChangeIsNotWrittenByALaterOne) {
  const std::string database = home_.File("debt.db");
  auto service = debt::NewDebt("debt");
  ASSERT_TRUE(Create(*service, Bill(0, "Old")).ok());
  // The trigger fires on inserts only, yet the update below is expected to fail too, so the store
  // has to write a changed record with an insert statement.
  ExecuteInFile(database,
                "CREATE TRIGGER refuse BEFORE INSERT ON go_bills WHEN NEW.name = 'Rejected' "
                "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
  EXPECT_FALSE(Create(*service, Bill(0, "Rejected")).ok());
  EXPECT_FALSE(Update(*service, Bill(1, "Rejected")).ok());
  ExecuteInFile(database, "DROP TRIGGER refuse");
  ASSERT_TRUE(Create(*service, Bill(0, "Later")).ok());
  ASSERT_TRUE(Update(*service, Bill(99, "nobody")).ok());  // writes the whole list
  // The later record has identity 2, so the refused create did not use up a number.
  EXPECT_EQ(RowsInFile(database), (std::vector<GoBill>{Bill(1, "Old"), Bill(2, "Later")}));
}

TEST_F(DebtService, ARefusedJsonChangeIsNotWrittenByALaterOne) {
  const std::string file = home_.File("debts.json");
  debt::Debt service(debt::store{"debts", "json"});
  ASSERT_TRUE(Create(service, Bill(1, "Old")).ok());
  // The file has to be removed first, because a directory cannot be created where a file exists.
  fs::remove(file);
  fs::create_directory(file);  // every write now fails
  EXPECT_FALSE(Create(service, Bill(2, "Rejected")).ok());
  EXPECT_FALSE(Update(service, Bill(1, "Rejected")).ok());
  EXPECT_FALSE(service.DeleteDebtItem(1).ok());
  fs::remove(file);
  // The file is gone at this point, so it is written anew from the service's list. Old survives
  // from there, while a refused record left in the list would now reach the disk.
  ASSERT_TRUE(Create(service, Bill(3, "Later")).ok());
  EXPECT_EQ(debt::LoadJsonFile(file), (std::vector<GoBill>{Bill(1, "Old"), Bill(3, "Later")}));
}

// The file is kept exactly as found; retrieves say why it cannot be read and every change
// is refused with the same reason.
TEST_F(DebtService, AnUnreadableDatabaseIsSaidAndNeverWritten) {
  struct Case {
    std::string name;
    std::function<void(const std::string& path)> make;
    std::string reason;
  };
  // Three kinds of damage: bytes that are no database, a path that cannot be opened as a file, and
  // a valid database without the expected table. Each gives a different reason from SQLite.
  const Case cases[] = {
      {"garbage", [](const std::string& path) { WriteTextFile(path, std::string(5000, 'g')); },
       "file is not a database"},
      {"folder", [](const std::string& path) { fs::create_directory(path); },
       "unable to open database file"},
      {"foreign", [](const std::string& path) { ExecuteInFile(path, "CREATE TABLE t (x)"); },
       "no such table: go_bills"},
  };
  for (const Case& c : cases) {
    const std::string path = home_.File(c.name + ".db");
    // Must come before the service is built, since building it already loads the store.
    c.make(path);
    // A directory has no text to compare, so an empty string stands for it here and in the check
    // after the changes.
    const std::string before = fs::is_directory(path) ? "" : ReadTextFile(path);
    auto service = debt::NewDebt(c.name);
    const base::StatusOr<std::vector<GoBill>> retrieved = service->RetrieveDebts();
    ASSERT_FALSE(retrieved.ok()) << c.name;
    const std::string reason = path + " cannot be read: " + c.reason;
    EXPECT_EQ(retrieved.status().message(), reason);
    // A change gives the same message as the retrieve, so the user learns that the file cannot be
    // read rather than that a write failed.
    EXPECT_EQ(Create(*service, Bill(0, "new")).message(), reason);
    EXPECT_EQ(Update(*service, Bill(1, "changed")).message(), reason);
    EXPECT_EQ(service->DeleteDebtItem(1).message(), reason);
    EXPECT_EQ(fs::is_directory(path) ? "" : ReadTextFile(path), before) << c.name;
    // A rollback journal left beside the file would show that a write had been started.
    EXPECT_FALSE(fs::exists(path + "-journal")) << c.name;
  }
}

TEST_F(DebtService, ADatabaseThatBecomesReadableIsUsedFromTheNextRetrieve) {
  const std::string database = home_.File("debt.db");
  WriteTextFile(database, "not yet");
  auto service = debt::NewDebt("debt");
  // The text is not a database, so the service starts out refusing changes. The same service
  // object is used for the rest of the test.
  EXPECT_FALSE(Create(*service, Bill(0, "refused")).ok());
  fs::remove(database);  // the next retrieve is a first run
  EXPECT_TRUE(Retrieved(*service).empty());
  ASSERT_TRUE(Create(*service, Bill(0, "stored")).ok());
  // Identity 1 shows that the refused create left nothing behind in the new database.
  EXPECT_EQ(RowsInFile(database), std::vector<GoBill>{Bill(1, "stored")});
}

TEST_F(DebtService, TheLegacyFileNameDoesNotFollowTheStoreName) {
  // Both files could be taken for old data. One holds a single record and the other two, so the
  // count alone tells which one was read.
  WriteTextFile(home_.File("debt.json"), R"([{"name":"A"}])");
  WriteTextFile(home_.File("other.json"), R"([{"name":"X"},{"name":"Y"}])");
  LogCapture quiet;
  const std::vector<GoBill> loaded = Load(debt::store{"other", "sqlite"});
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].Name, "A");
  // Loading is enough to create the database, and that file does follow the store's name.
  EXPECT_TRUE(fs::exists(home_.File("other.db")));
}

TEST_F(DebtService, WithoutAHomeDirectoryTheSqliteStoreUsesTheBareFileNameInTheWorkingDirectory) {
  // Makes the temporary home the working directory, so a file written under its bare name still
  // lands there and not where the tests were started.
  WorkingDirectory inHome(home_.path());
  EnvironmentVariable noHome(std::string(base::HomeVariable()), std::nullopt);
  const std::unique_ptr<debt::DebtStore> store = debt::OpenStore(debt::store{"debt", "sqlite"});
  {
    LogCapture capture;
    // The result is not needed here: loading without a file creates the database and logs both
    // warnings. The inner capture keeps them apart from later messages.
    store->Load();
    EXPECT_EQ(capture.Messages(LogLevel::Warning),
              (std::vector<std::string>{"File does not exist",
                                        "No debt found. Creating empty db.\n"}));
  }
  std::vector<GoBill> bills = {Bill(0, "here")};
  LogCapture quiet;
  EXPECT_TRUE(store->Save(bills).ok());
  EXPECT_EQ(RowsInFile((home_.path() / "debt.db").string()).size(), 1u);
}

TEST_F(DebtService, WithoutAHomeDirectoryTheJsonStoreSaysSoAndWritesTheBareName) {
  WorkingDirectory inHome(home_.path());
  EnvironmentVariable noHome(std::string(base::HomeVariable()), std::nullopt);
  LogCapture capture;
  std::vector<GoBill> none;
  // The missing home directory is logged once as an error, but the save itself succeeds. An empty
  // list is written as "[]", not as an empty file.
  const base::Status saved = debt::OpenStore(debt::store{"debts", "json"})->Save(none);
  EXPECT_TRUE(saved.ok());
  EXPECT_EQ(capture.Messages(LogLevel::Error).size(), 1u);
  EXPECT_EQ(ReadTextFile((home_.path() / "debts.json").string()), "[]");
}

TEST_F(DebtService, MemoryKindLoadWarnsEveryTimeAndGivesTheSavedCopy) {
  LogCapture capture;
  EXPECT_TRUE(Load(kMemory).empty());
  std::vector<GoBill> bills = {Bill(1, "a"), Bill(2, "b")};
  ASSERT_TRUE(debt::MemoryStore().Save(bills).ok());
  // Alters the caller's copy only. The load below must still give "a", which shows that the store
  // does not share the vector it was given.
  bills[0].Name = "changed after the save";
  // Uses another name and another spelling of the type, yet finds the same records: the memory
  // list is not kept per name.
  EXPECT_EQ(Load(debt::store{"another", "Memory"}), (std::vector<GoBill>{Bill(1, "a"), Bill(2, "b")}));
  // One warning for each of the two loads. The save in between adds none, which the line count
  // below confirms.
  EXPECT_EQ(capture.Messages(LogLevel::Warning),
            (std::vector<std::string>{"Type not implemented. Using memory instead.",
                                      "Type not implemented. Using memory instead."}));
  EXPECT_EQ(capture.Lines().size(), 2u);
}

TEST_F(DebtService, MemoryKindDeleteRemovesTheRecordAndKeepsTheOrder) {
  std::vector<GoBill> bills = {Bill(1, "a"), Bill(2, "b"), Bill(3, "c")};
  debt::MemoryStore().Save(bills);
  LogCapture capture;
  ASSERT_TRUE(debt::OpenStore(kMemory)->Delete(2).ok());
  // Deleting an unknown identity succeeds and changes nothing.
  ASSERT_TRUE(debt::OpenStore(kMemory)->Delete(42).ok());
  // Neither opening the store nor deleting logs anything; for this kind the warning belongs to the
  // load. The check has to come before Load is called.
  EXPECT_TRUE(capture.Lines().empty());
  EXPECT_EQ(Load(kMemory), (std::vector<GoBill>{Bill(1, "a"), Bill(3, "c")}));
}

TEST_F(DebtService, TypeIsComparedWholeAndCaseSensitive) {
  LogCapture capture;
  // Near misses in case, a trailing blank, and an empty type. None equals a known type, so each
  // load falls back to memory with one warning and creates no file.
  for (const char* type : {"SQLite", "sqlite ", "JSON", ""}) {
    Load(debt::store{"debt", type});
  }
  EXPECT_EQ(capture.Messages(LogLevel::Warning).size(), 4u);
  EXPECT_FALSE(fs::exists(home_.File("debt.db")));
  EXPECT_FALSE(fs::exists(home_.File("debt.json")));
}

TEST_F(DebtService, JsonKindDeleteDispatchRefusesAndTheServiceWritesTheRemainingList) {
  const debt::store json{"debts", "json"};
  debt::Debt service(json);
  Create(service, Bill(1, "a"));
  Create(service, Bill(2, "b"));
  LogCapture capture;
  // A JSON store cannot delete a single record. It refuses, logs how to do it instead, and leaves
  // both records in the file.
  EXPECT_FALSE(debt::OpenStore(json)->Delete(1).ok());
  EXPECT_EQ(capture.Messages(LogLevel::Error),
            std::vector<std::string>{"Use Save with []GoBill without GoBill element to be deleted "
                                     "instead of Delete for json files."});
  EXPECT_EQ(debt::LoadJsonFile(home_.File("debts.json")).size(), 2u);
  // The same delete works through the service, which writes the remaining list rather than passing
  // on the store's refusal.
  ASSERT_TRUE(service.DeleteDebtItem(1).ok());
  EXPECT_EQ(Retrieved(service), std::vector<GoBill>{Bill(2, "b")});
}

// Without the service's lock these overlapping calls corrupt the list or lose records.
TEST_F(DebtService, OverlappingCallsOnOneServiceAreHeldApart) {
  auto service = debt::NewDebt("debt");
  constexpr int kThreads = 4;
  constexpr int kEach = 15;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // Each thread asks for new identities with 0, so the numbers have to come from the service
        // and store while calls overlap.
        EXPECT_TRUE(Create(*service, Bill(0, std::to_string(t) + "-" + std::to_string(i))).ok());
        // Replaces the service's list between the creates of other threads, which is where a
        // record could be lost.
        Retrieved(*service);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::vector<GoBill> stored = Retrieved(*service);
  ASSERT_EQ(stored.size(), static_cast<size_t>(kThreads * kEach));
  // Four threads with 15 creates each give 60 records. Identities running from 1 to 60 without a
  // gap show that none was lost or numbered twice.
  for (size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(stored[i].ID, static_cast<int64_t>(i + 1));
}

TEST_F(DebtService, ServicesSharingTheMemoryListStayConsistent) {
  // Two services over one shared list, so a lock held inside one service would not keep the other
  // out.
  debt::Debt first(kMemory);
  debt::Debt second(kMemory);
  std::thread a([&] { for (int i = 0; i < 200; ++i) Retrieved(first), Create(first, Bill(0, "a")); });
  std::thread b([&] { for (int i = 0; i < 200; ++i) second.DeleteDebtItem(0), Retrieved(second); });
  a.join();
  b.join();
  // How many records remain depends on how the threads interleave, so no count is checked, only
  // that each survivor is whole.
  for (const GoBill& bill : Load(kMemory)) EXPECT_EQ(bill, Bill(0, "a"));
}

}  // namespace
