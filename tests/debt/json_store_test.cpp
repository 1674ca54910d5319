#include "backend/debt/json_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "backend/debt/go_bill_json.hpp"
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

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

class JsonStore : public ::testing::Test {
 protected:
  std::string StoreFile() const { return home_.File("debts.json"); }
  TempHome home_;
};

TEST_F(JsonStore, FirstLoadCreatesAnEmptyPrivateFileAndTheNextLoadReportsItCannotBeDecoded) {
  {
    LogCapture capture(LogLevel::Debug);
    EXPECT_TRUE(debt::LoadJsonFile("debts").empty());
    EXPECT_EQ(capture.Entries(),
              (Entries{{"warning", "File does not exist"}, {"info", "debts.json created\n"}}));
  }
  EXPECT_EQ(fs::file_size(StoreFile()), 0u);
  EXPECT_EQ(PermissionBits(StoreFile()), 0600);
  LogCapture capture(LogLevel::Debug);
  EXPECT_TRUE(debt::LoadJsonFile("debts").empty());
  const Entries entries = capture.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (std::pair<std::string, std::string>{"debug", "File exists"}));
  EXPECT_EQ(entries[1].first, "error");
  EXPECT_EQ(fs::file_size(StoreFile()), 0u);
}

TEST_F(JsonStore, SaveWritesTheFileLayoutAndLoadReadsItBack) {
  const std::vector<GoBill> bills = {Bill(3, "<Visa> & Co"), Bill(0, "second")};
  LogCapture capture;
  ASSERT_TRUE(debt::SaveJsonFileDebts("debts", bills).ok());
  const std::string text = Contents(StoreFile());
  EXPECT_EQ(text.substr(0, 6), "[\n    ");
  EXPECT_EQ(text.substr(text.size() - 8), "\n    }\n]");
  EXPECT_NE(text.find(R"("name": "\u003cVisa\u003e \u0026 Co")"), std::string::npos);
  EXPECT_EQ(PermissionBits(StoreFile()), 0600);
  EXPECT_EQ(debt::LoadJsonFile("debts"), bills);
  EXPECT_TRUE(capture.Messages(LogLevel::Error).empty());
}

TEST_F(JsonStore, SavingAnEmptyListWritesBrackets) {
  LogCapture quiet;
  ASSERT_TRUE(debt::SaveJsonFileDebts("debts", {}).ok());
  EXPECT_EQ(Contents(StoreFile()), "[]");
}

TEST_F(JsonStore, ASaveReplacesTheWholeFileAndKeepsItsMode) {
  WriteTextFile(StoreFile(), std::string(5000, ' ') + "[]");
  chmod(StoreFile().c_str(), 0640);
  LogCapture quiet;
  ASSERT_TRUE(debt::SaveJsonFileDebts("debts", {Bill(1, "a")}).ok());
  EXPECT_EQ(Contents(StoreFile()), debt::EncodeGoBillsIndented({Bill(1, "a")}));
  EXPECT_EQ(PermissionBits(StoreFile()), 0640);
}

TEST_F(JsonStore, AFailedWriteIsLoggedAndReturnedAndLeavesNoFileBehind) {
  fs::create_directory(StoreFile());
  LogCapture capture;
  const base::Status saved = debt::SaveJsonFileDebts("debts", {Bill(1, "a")});
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(capture.Messages(LogLevel::Error), std::vector<std::string>{saved.message()});
  EXPECT_NE(saved.message().find(StoreFile()), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(home_.path()), fs::directory_iterator()), 1);
}

TEST_F(JsonStore, WithoutAHomeDirectoryTheSaveLogsAndWritesTheBareName) {
  WorkingDirectory inHome(home_.path());
  unsetenv("HOME");
  LogCapture capture;
  const base::Status saved = debt::SaveJsonFileDebts("debts", {});
  EXPECT_TRUE(saved.ok());
  EXPECT_EQ(capture.Messages(LogLevel::Error).size(), 1u);
  EXPECT_EQ(Contents((home_.path() / "debts.json").string()), "[]");
}

TEST_F(JsonStore, AnUnreadableFileGivesAnEmptyListAndIsNeverReplaced) {
  fs::create_directory(StoreFile());
  LogCapture capture(LogLevel::Debug);
  EXPECT_TRUE(debt::LoadJsonFile("debts").empty());
  EXPECT_EQ(capture.Entries(), (Entries{{"debug", "File exists"}}));
  EXPECT_TRUE(fs::is_directory(StoreFile()));
}

TEST_F(JsonStore, AMismatchedValueKeepsTheOtherRecordsAndLogsTheError) {
  WriteTextFile(StoreFile(), R"([{"id":1,"total":100,"name":"a"},{"id":2,"name":"b"}])");
  LogCapture capture;
  const std::vector<GoBill> loaded = debt::GetJsonFileDebts(home_.path().string(), "debts.json");
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0], (GoBill{1, 0, "a", "", "", "", "", ""}));
  EXPECT_EQ(loaded[1].Name, "b");
  EXPECT_EQ(capture.Messages(LogLevel::Error).size(), 1u);
}

TEST_F(JsonStore, CreateReplacesAnyFileWithZeroBytes) {
  WriteTextFile(StoreFile(), "[]");
  LogCapture quiet;
  EXPECT_TRUE(debt::CreateJsonFileStore(home_.path().string(), "debts.json").ok());
  EXPECT_EQ(fs::file_size(StoreFile()), 0u);
}

class LegacyImport : public ::testing::Test {
 protected:
  std::vector<GoBill> Import(const std::string& legacyText) {
    WriteTextFile(home_.File("debt.json"), legacyText);
    debt::ConvertOldJsonToSqlite("debt", "debt");
    return RowsInFile(home_.File("debt.db"));
  }
  void SetUp() override {
    LogCapture quiet;
    debt::CreateSQLiteStore(home_.File("debt.db"));
  }
  TempHome home_;
};

TEST_F(LegacyImport, RecordsAreAddedInFileOrderWithTheirLogLines) {
  LogCapture capture;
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
  EXPECT_EQ(capture.Messages(LogLevel::Info).front(), "Loaded 0 debts from debt.json\n");
}

TEST_F(LegacyImport, AnUnreadableFileLogsNoCountOfItsOwn) {
  fs::create_directory(home_.File("debt.json"));
  LogCapture capture;
  debt::ConvertOldJsonToSqlite("debt", "debt");
  EXPECT_EQ(capture.Messages(LogLevel::Info),
            (std::vector<std::string>{"Adding total of 0 debts to sqlite db...",
                                      "Saving to sqlite db at debt..."}));
  EXPECT_TRUE(capture.Messages(LogLevel::Error).empty());
}

}  // namespace
