#include "backend/debt/debt.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "backend/debt/json_store.hpp"
#include "backend/support/log.hpp"
#include "tests/debt/db_helpers.hpp"
#include "tests/support/temp_home.hpp"

namespace {

namespace fs = std::filesystem;
using debt::GoBill;
using support::LogCapture;
using support::LogLevel;

const debt::store kMemory{"debt", "memory"};

support::Status Create(debt::Debt& service, const GoBill& b) {
  return service.CreateDebtItem(b.ID, b.DueDay, b.Total, b.MonthlyMin, b.MonthlyActual, b.Interest,
                                b.Name, b.DebtType);
}

support::Status Update(debt::Debt& service, const GoBill& b) {
  return service.UpdateDebtItem(b.ID, b.DueDay, b.Total, b.MonthlyMin, b.MonthlyActual, b.Interest,
                                b.Name, b.DebtType);
}

class DebtService : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<GoBill> none;
    debt::Save(kMemory, none);
  }
  TempHome home_;
  LogCapture capture_;
};

TEST_F(DebtService, CreateOnAnEmptyDatabaseGivesIdentityOneInTheListAndTheStore) {
  auto service = debt::NewDebt("debt");
  EXPECT_TRUE(service->RetrieveDebts().empty());
  GoBill bill{0, 12, "Visa", "Credit Card", "1200.5", "25", "100", "19.99"};
  ASSERT_TRUE(Create(*service, bill).ok());
  bill.ID = 1;
  EXPECT_EQ(service->RetrieveDebts(), std::vector<GoBill>{bill});
  EXPECT_EQ(RowsInFile(home_.File("debt.db")), std::vector<GoBill>{bill});
}

TEST_F(DebtService, ArgumentsLandInTheFieldsOfTheSameName) {
  debt::Debt service(kMemory);
  ASSERT_TRUE(service.CreateDebtItem(5, 6, "total", "min", "actual", "rate", "name", "type").ok());
  EXPECT_EQ(service.RetrieveDebts(),
            (std::vector<GoBill>{GoBill{5, 6, "name", "type", "total", "min", "actual", "rate"}}));
}

// Each text field may hold up to the limit; one byte more refuses the whole change, naming
// the field, and leaves the list and the database as they were.
TEST_F(DebtService, AFieldLongerThanTheLimitRefusesTheChangeAndNamesTheField) {
  auto service = debt::NewDebt("debt");
  const std::string atLimit(debt::kMaxFieldBytes, 'n');
  ASSERT_TRUE(Create(*service, GoBill{0, 1, atLimit, "Loan", "1", "1", "1", "1"}).ok());
  const std::vector<GoBill> stored = service->RetrieveDebts();
  ASSERT_EQ(stored.size(), 1u);
  const std::string tooLong(debt::kMaxFieldBytes + 1, 'x');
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
    const std::string expected =
        std::string(field) + " may hold at most 1 MiB (1048576 bytes); this one has 1048577 bytes";
    const support::Status created = Create(*service, bill);
    const support::Status updated = Update(*service, bill);
    EXPECT_EQ(created.message(), expected) << field;
    EXPECT_EQ(updated.message(), expected) << field;
    EXPECT_FALSE(created.ok() || updated.ok()) << field;
  }
  EXPECT_EQ(RowsInFile(home_.File("debt.db")), stored);
  EXPECT_EQ(service->RetrieveDebts(), stored);
}

TEST_F(DebtService, NewDebtLoadsTheStoredListAtOnce) {
  {
    auto first = debt::NewDebt("debt");
    Create(*first, Bill(0, "a"));
    Create(*first, Bill(0, "b"));
  }
  auto second = debt::NewDebt("debt");
  ExecuteInFile(home_.File("debt.db"), "DELETE FROM go_bills");
  // An update writes the service's own list: the one loaded when it was built.
  ASSERT_TRUE(Update(*second, Bill(99, "nobody")).ok());
  EXPECT_EQ(RowsInFile(home_.File("debt.db")), (std::vector<GoBill>{Bill(1, "a"), Bill(2, "b")}));
}

TEST_F(DebtService, RetrieveReplacesTheListWithTheStoresOrder) {
  auto service = debt::NewDebt("debt");
  Create(*service, Bill(20, "second"));
  Create(*service, Bill(10, "first"));
  const std::vector<GoBill> listed = service->RetrieveDebts();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].Name, "first");
  EXPECT_EQ(listed[1].Name, "second");
}

TEST_F(DebtService, UpdateOfAnUnknownIdChangesNothingButStillWrites) {
  auto service = debt::NewDebt("debt");
  Create(*service, Bill(0, "a"));
  Create(*service, Bill(0, "b"));
  const std::vector<GoBill> before = service->RetrieveDebts();
  ExecuteInFile(home_.File("debt.db"), "UPDATE go_bills SET name = 'changed behind' WHERE id = 1");
  ASSERT_TRUE(Update(*service, Bill(99, "nobody")).ok());
  EXPECT_EQ(service->RetrieveDebts(), before);  // the whole unchanged list was written again
}

TEST_F(DebtService, UpdateReplacesEveryRecordWithTheIdInPlace) {
  debt::Debt service(kMemory);
  Create(service, Bill(0, "a"));
  Create(service, Bill(7, "b"));
  Create(service, Bill(0, "c"));
  ASSERT_TRUE(Update(service, Bill(0, "z", 9)).ok());
  EXPECT_EQ(service.RetrieveDebts(),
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
  ASSERT_TRUE(service->DeleteDebtItem(5).ok());
  EXPECT_EQ(RowsInFile(home_.File("debt.db")), std::vector<GoBill>{Bill(2, "b")});
}

TEST_F(DebtService, DeleteOfASharedIdRemovesOnlyOneRecord) {
  debt::Debt service(kMemory);
  Create(service, Bill(0, "a"));
  Create(service, Bill(0, "b"));
  ASSERT_TRUE(service.DeleteDebtItem(0).ok());
  EXPECT_EQ(service.RetrieveDebts(), std::vector<GoBill>{Bill(0, "b")});
}

TEST_F(DebtService, AFailedWriteIsReturnedAndTheRecordStaysInTheList) {
  auto service = debt::NewDebt("debt");
  fs::remove(home_.File("debt.db"));
  fs::create_directory(home_.File("debt.db"));
  const support::Status created = Create(*service, Bill(0, "unsaved"));
  ASSERT_FALSE(created.ok());
  EXPECT_NE(created.message().find(home_.File("debt.db")), std::string::npos);
  EXPECT_FALSE(Update(*service, Bill(0, "unsaved")).ok());
  EXPECT_FALSE(service->DeleteDebtItem(0).ok());
  EXPECT_FALSE(capture_.Messages(LogLevel::Error).empty());
  EXPECT_TRUE(service->RetrieveDebts().empty());  // retrieve keeps swallowing failures
}

TEST_F(DebtService, MemoryKindLoadWarnsEveryTimeAndGivesTheSavedCopy) {
  LogCapture capture;
  EXPECT_TRUE(debt::Load(kMemory).empty());
  std::vector<GoBill> bills = {Bill(1, "a"), Bill(2, "b")};
  ASSERT_TRUE(debt::Save(kMemory, bills).ok());
  bills[0].Name = "changed after the save";
  EXPECT_EQ(debt::Load(debt::store{"another", "Memory"}), (std::vector<GoBill>{Bill(1, "a"), Bill(2, "b")}));
  EXPECT_EQ(capture.Messages(LogLevel::Warning),
            (std::vector<std::string>{"Type not implemented. Using memory instead.",
                                      "Type not implemented. Using memory instead."}));
  EXPECT_EQ(capture.Lines().size(), 2u);
}

TEST_F(DebtService, MemoryKindDeleteRemovesTheRecordAndKeepsTheOrder) {
  std::vector<GoBill> bills = {Bill(1, "a"), Bill(2, "b"), Bill(3, "c")};
  debt::Save(kMemory, bills);
  LogCapture capture;
  ASSERT_TRUE(debt::Delete(kMemory, 2).ok());
  ASSERT_TRUE(debt::Delete(kMemory, 42).ok());
  EXPECT_TRUE(capture.Lines().empty());
  EXPECT_EQ(debt::Load(kMemory), (std::vector<GoBill>{Bill(1, "a"), Bill(3, "c")}));
}

TEST_F(DebtService, TypeIsComparedWholeAndCaseSensitive) {
  LogCapture capture;
  for (const char* type : {"SQLite", "sqlite ", "JSON", ""}) {
    debt::Load(debt::store{"debt", type});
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
  EXPECT_FALSE(debt::Delete(json, 1).ok());
  EXPECT_EQ(capture.Messages(LogLevel::Error),
            std::vector<std::string>{"Use Save with []GoBill without GoBill element to be deleted "
                                     "instead of Delete for json files."});
  EXPECT_EQ(debt::LoadJsonFile("debts").size(), 2u);
  ASSERT_TRUE(service.DeleteDebtItem(1).ok());
  EXPECT_EQ(service.RetrieveDebts(), std::vector<GoBill>{Bill(2, "b")});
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
        EXPECT_TRUE(Create(*service, Bill(0, std::to_string(t) + "-" + std::to_string(i))).ok());
        service->RetrieveDebts();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::vector<GoBill> stored = service->RetrieveDebts();
  ASSERT_EQ(stored.size(), static_cast<size_t>(kThreads * kEach));
  for (size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(stored[i].ID, static_cast<int64_t>(i + 1));
}

TEST_F(DebtService, ServicesSharingTheMemoryListStayConsistent) {
  debt::Debt first(kMemory);
  debt::Debt second(kMemory);
  std::thread a([&] { for (int i = 0; i < 200; ++i) first.RetrieveDebts(), Create(first, Bill(0, "a")); });
  std::thread b([&] { for (int i = 0; i < 200; ++i) second.DeleteDebtItem(0), second.RetrieveDebts(); });
  a.join();
  b.join();
  for (const GoBill& bill : debt::Load(kMemory)) EXPECT_EQ(bill, Bill(0, "a"));
}

}  // namespace
