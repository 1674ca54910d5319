// The connection's statements name themselves when they fail, in what they throw and in the
// database diagnostics; a transaction not committed leaves nothing.
#include <gtest/gtest.h>

#include "backend/store/connection.hpp"
#include "tests/store/fixtures.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_home.hpp"

namespace store {
namespace {

class ConnectionTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteFixture(path_, fixtures::FirstRelease());
    opened_ = Open(path_, kNewest, Access::Write);
    ASSERT_TRUE(opened_.status.ok()) << opened_.status.message();
  }
  // Valid once SetUp has passed its assertion; googletest does not run the test body when that
  // fails.
  Connection& connection() { return *opened_.connection; }

  // The order matters: path_ is built from directory_, and opened_ comes last so that its
  // connection closes before the directory goes.
  test_support::LogCapture quiet_;
  TempDirectory directory_;
  const std::string path_ = directory_.File("debt.db");
  Opened opened_;
};

// Each case fails at another point: in the Statement constructor, in exec, in executeStep and in
// Run. The abs case fails because -9223372036854775808 has no positive counterpart in 64 bits.
TEST_F(ConnectionTest, AFailedStatementNamesItselfWhereverItFails) {
  const struct {
    const char* name;
    std::string statement;
    std::string reason;
    std::function<void(Connection&)> run;
  } cases[] = {
      {"prepared", "SELECT x FROM nowhere", "no such table: nowhere",
       [](Connection& c) { Statement query(c, "SELECT x FROM nowhere"); }},
      {"stepped", "INSERT INTO go_bills (id) VALUES (1)", "UNIQUE constraint failed: go_bills.id",
       [](Connection& c) { Statement(c, "INSERT INTO go_bills (id) VALUES (1)").exec(); }},
      {"queried", "SELECT abs(-9223372036854775807 - 1)", "integer overflow",
       [](Connection& c) { Statement(c, "SELECT abs(-9223372036854775807 - 1)").executeStep(); }},
      {"run", "DROP TABLE nowhere", "no such table: nowhere", [](Connection& c) { c.Run("DROP TABLE nowhere"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.run(connection());
      ADD_FAILURE() << "no failure";
    } catch (const StatementFailure& failure) {
      EXPECT_EQ(failure.statement(), c.statement);
      EXPECT_EQ(std::string(failure.what()), c.reason);
    }
    // Created after the direct run, so the one line expected is from the Guarded run alone.
    test_support::LineCapture diagnostics(base::LogChannel::Database);
    const base::Status guarded = Guarded([&] { c.run(connection()); });
    EXPECT_EQ(guarded.message(), c.reason);
    ASSERT_EQ(diagnostics.Lines().size(), 1u);
    EXPECT_NE(diagnostics.Lines()[0].find(" sqlite: " + c.reason + " [" + c.statement + "]"), std::string::npos)
        << diagnostics.Lines()[0];
  }
}

TEST_F(ConnectionTest, ATransactionCommitsOrLeavesNothing) {
  {
    Transaction transaction(connection(), Transaction::Kind::Write);
    connection().Run("DELETE FROM go_bills");
  }
  EXPECT_EQ(connection().Integer("SELECT count(*) FROM go_bills"), 5);
  {
    Transaction transaction(connection(), Transaction::Kind::Write);
    connection().Run("DELETE FROM go_bills WHERE id = 7");
    transaction.Commit();
  }
  EXPECT_EQ(connection().Integer("SELECT count(*) FROM go_bills"), 4);
  // A failure inside one rolls back what went before it.
  EXPECT_FALSE(Guarded([&] {
    // The first delete works, but the second throws before Commit is reached. The count after it
    // is therefore still 4; 3 would mean that the first delete had stayed.
    Transaction transaction(connection(), Transaction::Kind::Write);
    connection().Run("DELETE FROM go_bills WHERE id = 1");
    connection().Run("DELETE FROM nowhere");
    transaction.Commit();
  }).ok());
  EXPECT_EQ(connection().Integer("SELECT count(*) FROM go_bills"), 4);
}

TEST_F(ConnectionTest, AMissingFileIsCreatedOnlyWhenAsked) {
  const std::string missing = directory_.File("missing.db");
  const Opened refused = Open(missing, kNewest, Access::Write);
  EXPECT_FALSE(refused.status.ok());
  EXPECT_FALSE(std::filesystem::exists(base::NativePath(missing)));
  // Version::Debts is enough here, as go_bills comes with it.
  const Opened created = Open(missing, Version::Debts, Access::Write, WhenMissing::Create);
  ASSERT_TRUE(created.status.ok()) << created.status.message();
  EXPECT_TRUE(created.connection->HasTable("go_bills"));
  EXPECT_MODE_BITS(missing, 0600);
}

}  // namespace
}  // namespace store
