/*
 * Checks the one-way import of an old JSON debt file into an SQLite database, by its log lines and
 * by the rows that end up in the table. The fixture creates the database first, then a test writes
 * the JSON, runs the conversion and reads the rows back. Bad values, bad syntax or an unreadable
 * file do not stop the run: it carries on with whatever could be decoded, down to none.
 */
#include "backend/debt/legacy_import.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "backend/debt/sqlite_store.hpp"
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

class LegacyImport : public ::testing::Test {
 protected:
  // Reads the rows straight from the database file, so the result shows what was stored and not
  // what the importer believed it stored. Relies on SetUp having created the table.
  std::vector<GoBill> Import(const std::string& legacyText) {
    WriteTextFile(directory_.File("debt.json"), legacyText);
    debt::ConvertOldJsonToSqlite(directory_.File("debt.json"), directory_.File("debt.db"));
    return RowsInFile(directory_.File("debt.db"));
  }
  // Creation logs lines of its own; the local capture takes them, so a test's capture starts with
  // the import.
  void SetUp() override {
    LogCapture quiet;
    debt::CreateSQLiteStore(directory_.File("debt.db"));
  }
  TempDirectory directory_;
};

TEST_F(LegacyImport, RecordsAreAddedInFileOrderWithTheirLogLines) {
  LogCapture capture;
  // The due text "5" becomes 5, while "x" logs an error and becomes 0 without losing the record.
  // The single monthly value "250" fills both monthly fields, and the link has no place in the
  // row.
  const std::vector<GoBill> rows = Import(
      R"([{"name":"A","due":"5","monthly":"250","link":"http://a"},{"name":"B","due":"x"}])");
  const Entries entries = capture.Entries();
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0], (std::pair<std::string, std::string>{"info", "Loaded 2 debts from debt.json\n"}));
  EXPECT_EQ(entries[1], (std::pair<std::string, std::string>{"info", "Adding A to sqlite db..."}));
  EXPECT_EQ(entries[2], (std::pair<std::string, std::string>{"info", "Adding B to sqlite db..."}));
  EXPECT_EQ(entries[3].first, "error");
  EXPECT_NE(entries[3].second.find("\"x\""), std::string::npos);
  EXPECT_EQ(entries[4],
            (std::pair<std::string, std::string>{"info", "Adding total of 2 debts to sqlite db..."}));
  EXPECT_EQ(entries[5], (std::pair<std::string, std::string>{"info", "Saving to sqlite db at debt..."}));
  EXPECT_EQ(rows, (std::vector<GoBill>{GoBill{1, 5, "A", "", "", "250", "250", ""},
                                       GoBill{2, 0, "B", "", "", "", "", ""}}));
}

TEST_F(LegacyImport, AnEmptyArrayLogsZeroTwiceAndWritesNothing) {
  LogCapture capture;
  EXPECT_TRUE(Import("[]").empty());
  EXPECT_EQ(capture.Messages(LogLevel::Info),
            (std::vector<std::string>{"Loaded 0 debts from debt.json\n",
                                      "Adding total of 0 debts to sqlite db...",
                                      "Saving to sqlite db at debt..."}));
}

TEST_F(LegacyImport, ATotalThatIsANumberIsLoggedAndLeftEmptyTheRestIsImported) {
  LogCapture capture;
  // Only the numeric total is dropped: its record keeps the name and due day 1, and the text total
  // "7" of the next record arrives unchanged.
  const std::vector<GoBill> rows =
      Import(R"([{"name":"A","total":100,"due":"1"},{"name":"B","total":"7","due":"2"}])");
  EXPECT_EQ(capture.Messages(LogLevel::Error).size(), 1u);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (GoBill{1, 1, "A", "", "", "", "", ""}));
  EXPECT_EQ(rows[1].Total, "7");
}

TEST_F(LegacyImport, TextThatIsNotJsonImportsNothingAndLogsTheSyntaxError) {
  LogCapture capture;
  EXPECT_TRUE(Import("{not json").empty());
  EXPECT_EQ(capture.Messages(LogLevel::Error).size(), 1u);
  // A syntax error still counts as a load of zero records, unlike the unreadable file in the next
  // test, which gets no "Loaded" line.
  EXPECT_EQ(capture.Messages(LogLevel::Info).front(), "Loaded 0 debts from debt.json\n");
}

TEST_F(LegacyImport, AnUnreadableFileLogsNoCountOfItsOwn) {
  // A directory in place of the JSON file exists but cannot be read as text.
  fs::create_directory(directory_.File("debt.json"));
  LogCapture capture;
  debt::ConvertOldJsonToSqlite(directory_.File("debt.json"), directory_.File("debt.db"));
  EXPECT_EQ(capture.Messages(LogLevel::Info),
            (std::vector<std::string>{"Adding total of 0 debts to sqlite db...",
                                      "Saving to sqlite db at debt..."}));
  EXPECT_TRUE(capture.Messages(LogLevel::Error).empty());
}

}  // namespace
