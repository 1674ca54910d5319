// A restore and an import are killed (SIGKILL) at random moments, 100 times each; after each
// kill a start finishes what the journal names, and every file is of one moment: the old
// debt.db, notes and choices, or the new ones, the database whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "backend/backup/backup_folder.hpp"
#include "backend/backup/replace_journal.hpp"
#include "backend/backup/transfer.hpp"
#include "tests/backup/backup_fixture.hpp"
#include "tests/support/log_capture.hpp"

namespace {

constexpr int kKills = 100;

// One moment of the files: its debts are named after it, its notes and choices say it.
struct Moment {
  std::string name;
  std::string notes;
  std::optional<std::string> choices;  // nothing: no plan.json
};

const Moment& Old() {
  static const Moment moment{"old", std::string(256 * 1024, 'o'), R"({"moment":"old"})"};
  return moment;
}

const Moment& New() {
  static const Moment moment{"new", std::string(384 * 1024, 'w'), std::nullopt};
  return moment;
}

void RemoveIfThere(const std::string& path) { std::filesystem::remove(base::NativePath(path)); }

// Puts `moment` in place as plain files, with nothing left of a replacement.
void WriteMoment(const backup::Places& places, const Moment& moment) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm", ".incoming", ".replacing"}) {
    RemoveIfThere(places.database + suffix);
  }
  RemoveIfThere(places.notes + ".incoming");
  RemoveIfThere(places.choices + ".incoming");
  {
    SQLite::Database database(places.database, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // The debts' table as the program first made it; the program brings the file up from there.
    database.exec("CREATE TABLE `go_bills` (`id` integer UNIQUE,`due_day` integer,`name` text,`debt_type` text,"
                  "`total` text,`monthly_min` text,`monthly_actual` text,`interest` text,PRIMARY KEY (`id`))");
    SQLite::Transaction filling(database);
    for (int i = 1; i <= 3000; ++i) {
      database.exec("INSERT INTO go_bills VALUES (" + std::to_string(i) + ", 5, '" + moment.name + " " +
                    std::to_string(i) + "', 'Loan', '1000.00', '10', '20', '4')");
    }
    filling.commit();
  }
  ASSERT_TRUE(base::WriteFileAtomically(places.notes, moment.notes));
  if (moment.choices) {
    ASSERT_TRUE(base::CreatePrivateFolders(base::FolderOf(places.choices)));
    ASSERT_TRUE(base::WriteFileAtomically(places.choices, *moment.choices));
  } else {
    RemoveIfThere(places.choices);
  }
}

// The moment every file belongs to, or what is wrong.
std::string MomentOf(const backup::Places& places) {
  std::string database;
  try {
    SQLite::Database read(places.database, SQLite::OPEN_READONLY);
    SQLite::Statement check(read, "PRAGMA integrity_check");
    if (!check.executeStep() || check.getColumn(0).getString() != "ok") return "a damaged debt.db";
    SQLite::Statement names(read, "SELECT count(*), min(name), max(substr(name, 1, 3)) FROM go_bills");
    names.executeStep();
    database = names.getColumn(2).getString();
    if (names.getColumn(0).getInt() != 3000 || names.getColumn(1).getString().substr(0, 3) != database) {
      return "a debt.db of two moments";
    }
  } catch (const SQLite::Exception& error) {
    return std::string("a debt.db that cannot be read: ") + error.what();
  }
  std::string notes;
  std::string choices;
  const bool hasNotes = base::ReadWholeFile(places.notes, notes).ok();
  const bool hasChoices = base::ReadWholeFile(places.choices, choices).ok();
  for (const Moment* moment : {&Old(), &New()}) {
    if (database != moment->name) continue;
    const bool notesMatch = hasNotes && notes == moment->notes;
    const bool choicesMatch = moment->choices ? hasChoices && choices == *moment->choices : !hasChoices;
    if (notesMatch && choicesMatch) return moment->name;
    return "the " + moment->name + " debt.db with " + (notesMatch ? "its" : "other") + " notes and " +
           (choicesMatch ? "its" : "other") + " choices";
  }
  return "a debt.db of no moment";
}

// Kills a child running `replace` at random moments; after each, a start and the files' moment.
void KillAndCheck(const backup::Places& places, const std::function<bool(backup::Backups&)>& replace) {
  const auto runChild = [&] {
    const auto deletions = std::make_shared<debt::Deletions>();
    debt::Debt debts(std::make_unique<debt::SqliteStore>(places.database, debt::FirstRun{}, [] { return kCreatedOn; },
                                                         deletions));
    backup::Backups backups(debts, deletions, places, [] { return LocalAt(kToday); });
    _exit(replace(backups) ? 0 : 3);
  };
  const auto once = [&]() {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) runChild();
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  };
  WriteMoment(places, Old());
  const std::chrono::microseconds whole = once();
  ASSERT_EQ(MomentOf(places), "new");
  std::mt19937 random(20270315);
  std::map<std::string, int> outcomes;
  int journalsFound = 0;
  for (int round = 1; round <= kKills; ++round) {
    WriteMoment(places, Old());
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) runChild();
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int64_t>(0, whole.count())(random)));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    journalsFound += base::PathExists(backup::JournalPath(places));
    backup::FinishReplacing(places);  // the next start
    const std::string moment = MomentOf(places);
    ++outcomes[moment];
    EXPECT_TRUE(moment == "old" || moment == "new") << "round " << round << ": " << moment;
    EXPECT_FALSE(base::PathExists(backup::JournalPath(places))) << "round " << round;
    EXPECT_FALSE(base::PathExists(places.database + ".incoming")) << "round " << round;
    // The backups made before each replacement are not what this test is about.
    for (const backup::Listed& listed : backup::ListBackups(places.folder)) {
      if (listed.manifest.reason != "asked") {
        ASSERT_TRUE(backup::RemoveBackup(places.folder, listed.name));
      }
    }
    backup::RemoveLeftovers(places.folder);
  }
  EXPECT_GT(outcomes["old"], 0);
  EXPECT_GT(outcomes["new"], 0);
  std::printf("old %d, new %d; a journal found after %d kills\n", outcomes["old"], outcomes["new"], journalsFound);
}

TEST(ReplaceCrash, AKilledRestoreLeavesEveryFileOfOneMoment) {
  test_support::LogCapture quiet;
  TempHome home;
  const backup::Places places = PlacesIn(home);
  WriteMoment(places, New());
  const base::StatusOr<backup::Listed> made = backup::MakeBackup(places, "asked", LocalAt(kToday, 8));
  ASSERT_TRUE(made.ok()) << made.status().message();
  const std::string name = made.value().name;
  KillAndCheck(places, [&](backup::Backups& backups) { return backups.Restore(name).second.ok(); });
}

TEST(ReplaceCrash, AKilledImportLeavesEveryFileOfOneMoment) {
  test_support::LogCapture quiet;
  TempHome home;
  const backup::Places places = PlacesIn(home);
  WriteMoment(places, New());
  const base::StatusOr<std::string> document = backup::ExportDocument(places);
  ASSERT_TRUE(document.ok()) << document.status().message();
  KillAndCheck(places, [&](backup::Backups& backups) { return backups.Import(document.value()).second.ok(); });
}

}  // namespace
