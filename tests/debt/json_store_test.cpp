/*
 * Exercises the JSON bill store on real files in a temporary directory, checking what each call
 * returns together with the bytes, mode bits and log lines it leaves behind. A test first sets up
 * the state of the path, then loads, saves or creates, then inspects the result. Loads return a
 * plain list, so trouble shows at most in the log, whereas a save also returns a status.
 */
#include "backend/debt/json_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "backend/debt/go_bill_json.hpp"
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

class JsonStore : public ::testing::Test {
 protected:
  // Builds the path without creating anything, so each test decides what stands there: nothing,
  // some text or a directory.
  std::string StoreFile() const { return directory_.File("debts.json"); }
  TempDirectory directory_;
};

TEST_F(JsonStore, FirstLoadCreatesAnEmptyPrivateFileAndTheNextLoadReportsItCannotBeDecoded) {
  {
    LogCapture capture(LogLevel::Debug);
    EXPECT_TRUE(debt::LoadJsonFile(StoreFile()).empty());
    EXPECT_EQ(capture.Entries(),
              (Entries{{"warning", "File does not exist"}, {"info", "debts.json created\n"}}));
  }
  EXPECT_EQ(fs::file_size(StoreFile()), 0u);
  EXPECT_MODE_BITS(StoreFile(), 0600);
  LogCapture capture(LogLevel::Debug);
  EXPECT_TRUE(debt::LoadJsonFile(StoreFile()).empty());
  const Entries entries = capture.Entries();
  // Zero bytes are not valid JSON, so this load finds the file, logs a decoding error and still
  // returns an empty list.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (std::pair<std::string, std::string>{"debug", "File exists"}));
  EXPECT_EQ(entries[1].first, "error");
  EXPECT_EQ(fs::file_size(StoreFile()), 0u);
}

TEST_F(JsonStore, UnderUmaskZeroNewFilesAreStillPrivate) {
  SKIP_ON_WINDOWS("mode bits");
  // The umask belongs to the whole process, so it is put back before the checks. Zero masks
  // nothing, so 0600 has to come from the store itself.
  const mode_t previous = umask(0);
  {
    LogCapture quiet;
    debt::LoadJsonFile(StoreFile());
    debt::SaveJsonFileDebts(directory_.File("saved.json"), {Bill(1, "a")});
  }
  umask(previous);
  EXPECT_MODE_BITS(StoreFile(), 0600);
  EXPECT_MODE_BITS(directory_.File("saved.json"), 0600);
}

TEST_F(JsonStore, SaveWritesTheFileLayoutAndLoadReadsItBack) {
  const std::vector<GoBill> bills = {Bill(3, "<Visa> & Co"), Bill(0, "second")};
  LogCapture capture;
  ASSERT_TRUE(debt::SaveJsonFileDebts(StoreFile(), bills).ok());
  const std::string text = ReadTextFile(StoreFile());
  // Six characters cover the bracket, a newline and four spaces of indent; the last eight end on
  // the closing bracket, so no newline follows it.
  EXPECT_EQ(text.substr(0, 6), "[\n    ");
  EXPECT_EQ(text.substr(text.size() - 8), "\n    }\n]");
  EXPECT_NE(text.find(R"("name": "\u003cVisa\u003e \u0026 Co")"), std::string::npos);
  EXPECT_MODE_BITS(StoreFile(), 0600);
  EXPECT_EQ(debt::LoadJsonFile(StoreFile()), bills);
  EXPECT_TRUE(capture.Messages(LogLevel::Error).empty());
}

TEST_F(JsonStore, SavingAnEmptyListWritesBrackets) {
  LogCapture quiet;
  ASSERT_TRUE(debt::SaveJsonFileDebts(StoreFile(), {}).ok());
  EXPECT_EQ(ReadTextFile(StoreFile()), "[]");
}

TEST_F(JsonStore, ASaveReplacesTheWholeFileAndKeepsItsMode) {
  // The old text is 5002 bytes, longer than the new one, so a save that did not truncate would
  // leave a tail and fail the comparison.
  WriteTextFile(StoreFile(), std::string(5000, ' ') + "[]");
  fs::permissions(StoreFile(), fs::perms(0640));
  LogCapture quiet;
  ASSERT_TRUE(debt::SaveJsonFileDebts(StoreFile(), {Bill(1, "a")}).ok());
  EXPECT_EQ(ReadTextFile(StoreFile()), debt::EncodeGoBillsIndented({Bill(1, "a")}));
  EXPECT_MODE_BITS(StoreFile(), 0640);
}

TEST_F(JsonStore, AFailedWriteIsLoggedAndReturnedAndLeavesNoFileBehind) {
  // A directory at the target path makes the write fail. It is also the one entry counted at the
  // end, so a leftover temporary file would make the count 2.
  fs::create_directory(StoreFile());
  LogCapture capture;
  const base::Status saved = debt::SaveJsonFileDebts(StoreFile(), {Bill(1, "a")});
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(capture.Messages(LogLevel::Error), std::vector<std::string>{saved.message()});
  EXPECT_NE(saved.message().find(StoreFile()), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(directory_.path()), fs::directory_iterator()), 1);
}

TEST_F(JsonStore, AnUnreadableFileGivesAnEmptyListAndIsNeverReplaced) {
  fs::create_directory(StoreFile());
  LogCapture capture(LogLevel::Debug);
  EXPECT_TRUE(debt::LoadJsonFile(StoreFile()).empty());
  EXPECT_EQ(capture.Entries(), (Entries{{"debug", "File exists"}}));
  EXPECT_TRUE(fs::is_directory(StoreFile()));
}

TEST_F(JsonStore, AMismatchedValueKeepsTheOtherRecordsAndLogsTheError) {
  // The first total is a number where text is expected: that field stays empty, while the name
  // after it and the whole second record are still decoded.
  WriteTextFile(StoreFile(), R"([{"id":1,"total":100,"name":"a"},{"id":2,"name":"b"}])");
  LogCapture capture;
  const std::vector<GoBill> loaded = debt::GetJsonFileDebts(directory_.path().string(), "debts.json");
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0], (GoBill{1, 0, "a", "", "", "", "", ""}));
  EXPECT_EQ(loaded[1].Name, "b");
  EXPECT_EQ(capture.Messages(LogLevel::Error).size(), 1u);
}

TEST_F(JsonStore, CreateReplacesAnyFileWithZeroBytes) {
  WriteTextFile(StoreFile(), "[]");
  LogCapture quiet;
  EXPECT_TRUE(debt::CreateJsonFileStore(directory_.path().string(), "debts.json").ok());
  EXPECT_EQ(fs::file_size(StoreFile()), 0u);
}

}  // namespace
