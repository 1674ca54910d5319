// Backups made, listed, kept and restored, and the undo of a deletion, on a temporary home.
#include "backend/backup/backups.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "backend/backup/keeping.hpp"
#include "backend/backup/replace_journal.hpp"
#include "backend/debt/terms_store.hpp"
#include "tests/backup/backup_fixture.hpp"
#include "tests/support/log_capture.hpp"

namespace {

using nlohmann::json;

// Gives the bare names directly in a folder, dot names included, so a ".tmp-" folder left behind
// would show up in a comparison. A folder that cannot be opened gives an empty set, since the
// error goes to `error` instead of being thrown.
std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(base::NativePath(folder), error)) {
    names.insert(base::Utf8Path(entry.path().filename()));
  }
  return names;
}

// Each test gets a new home, so ids start at 1 and there are no backups yet. log_ is declared
// before h_, so it exists before the services are built and is destroyed after them.
class BackupsTest : public testing::Test {
 protected:
  test_support::LogCapture log_;
  BackupHome h_;
};

TEST_F(BackupsTest, MakeWritesAWholeCheckedPrivateBackupAndListsIt) {
  const int64_t card = h_.AddDebt("Card", "1000.00");
  ASSERT_TRUE(h_.Post(R"({"kind":"payment","debtId":)" + std::to_string(card) + R"(,"on":"2027-01-10","amount":"100"})"));
  h_.WriteNotes("pay the card first");
  h_.WriteChoices(R"({"strategy":"snowball"})");

  const auto [answer, status] = h_.backups.Make();
  ASSERT_TRUE(status.ok()) << status.message();
  // Compared as parsed JSON, so key order and spacing do not count. The 18 is the length of "pay
  // the card first" in bytes, and the name is the time made with hyphens for its colons, which
  // makes it usable as a folder name.
  EXPECT_EQ(json::parse(answer), json::parse(R"({"name":"2027-03-15T09-30-12","made":"2027-03-15T09:30:12",
      "reason":"asked","debts":1,"entries":1,"notesBytes":18,"integrity":"ok"})"));
  EXPECT_EQ(h_.List(), json::array({json::parse(answer)}));

  const std::string folder = base::JoinPath(h_.places.folder, "2027-03-15T09-30-12");
  EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"debt.db", "debt-notes.txt", "plan.json", "manifest.json"}));
  // The finished folder stands alone here: no temporary folder may remain beside it once Make has
  // answered.
  EXPECT_EQ(FilesIn(h_.places.folder), std::set<std::string>{"2027-03-15T09-30-12"});
  // The copy is compared by its rows and not by its bytes, because two SQLite files with the same
  // content need not be the same byte for byte.
  EXPECT_EQ(RowsOf(base::JoinPath(folder, "debt.db"), "payments"), RowsOf(h_.places.database, "payments"));
  EXPECT_EQ(RowsOf(base::JoinPath(folder, "debt.db"), "go_bills"), RowsOf(h_.places.database, "go_bills"));
  // Only the owner may open the folder, and below only the owner may read or write the files,
  // which hold the user's debts and notes.
  EXPECT_MODE_BITS(folder, 0700);
  for (const char* file : {"debt.db", "debt-notes.txt", "plan.json", "manifest.json"}) {
    EXPECT_MODE_BITS(base::JoinPath(folder, file), 0600);
  }
}

TEST_F(BackupsTest, BackupsInTheSameSecondGetNamesOfTheirOwnAndListNewestFirst) {
  h_.AddDebt("Card", "10");
  // The clock stands still between these two calls, so both backups would be named
  // 2027-03-15T09-30-12; the second gets "-2" instead of replacing the first.
  ASSERT_TRUE(h_.backups.Make().second.ok());
  ASSERT_TRUE(h_.backups.Make().second.ok());
  h_.now = LocalAt(kToday, 10, 0, 0);
  ASSERT_TRUE(h_.backups.Make().second.ok());
  std::vector<std::string> names;
  for (const json& entry : h_.List()) names.push_back(entry["name"]);
  // The "-2" backup was made later within the same second, so it comes before the plain name. All
  // three are of one day and all stay: asking for a backup does not thin the list to one a day as
  // a start does.
  EXPECT_EQ(names, (std::vector<std::string>{"2027-03-15T10-00-00", "2027-03-15T09-30-12-2", "2027-03-15T09-30-12"}));
}

TEST_F(BackupsTest, WithoutNotesOrChoicesTheBackupHoldsTheDatabaseAlone) {
  h_.AddDebt("Card", "10");
  ASSERT_TRUE(h_.backups.Make().second.ok());
  // Absent notes or choices leave no empty file in the backup. The difference matters on restore,
  // where a backup without plan.json removes the choices of the present.
  EXPECT_EQ(FilesIn(base::JoinPath(h_.places.folder, "2027-03-15T09-30-12")),
            (std::set<std::string>{"debt.db", "manifest.json"}));
}

// Another connection posts entries all the while: every backup is one state of the file, in
// which each debt's total is what its entries make of it.
TEST_F(BackupsTest, ABackupIsConsistentWhileAnotherConnectionPostsEntries) {
  // The totals are large against the amounts posted below (1.37 to 9.37), so the payments do not
  // soon bring a debt down to nothing.
  std::vector<int64_t> ids;
  for (int i = 0; i < 4; ++i) ids.push_back(h_.AddDebt("Debt " + std::to_string(i), "100000.00", std::to_string(5 + i)));
  // Both threads use these two, so they have to be atomic: the test sets `stop` while the writer
  // reads it.
  std::atomic<bool> stop{false};
  std::atomic<int> posted{0};
  std::thread writer([&] {
    // The writer has its own store and ledger on the same file and shares none of the services in
    // h_. What keeps the two apart is therefore the database itself and not a lock inside one
    // object.
    std::unique_ptr<debt::Debt> other = std::make_unique<debt::Debt>(
        std::make_unique<debt::SqliteStore>(h_.places.database, debt::FirstRun{}, [] { return kCreatedOn; }));
    ledger::Payments payments(*other, h_.places.database, [] { return kToday; });
    for (int i = 0; !stop; ++i) {
      const int64_t id = ids[static_cast<size_t>(i) % ids.size()];
      // The date moves on one day every 40 entries and stays within 2 to 28 December 2026, after
      // the debts were created: i = 39 gives 2 December, i = 40 gives 3 December and i = 1080 is
      // back at 2 December.
      const std::string day = base::DateText({2026, 12, 2 + (i / 40) % 27});
      // Every third entry is a charge while the debts go round in fours, so each debt gets both
      // kinds: debt 0 has a charge at i = 0 and a payment at i = 4.
      const std::string kind = i % 3 == 0 ? "charge" : "payment";
      const std::string entry = R"({"kind":")" + kind + R"(","debtId":)" + std::to_string(id) + R"(,"on":")" + day +
                                R"(","amount":")" + std::to_string(1 + i % 9) + R"(.37","interest":"0.12"})";
      // A refused post is not a failure of the test; it is just not counted. The check after the
      // join makes sure that some did get in.
      if (payments.Post(entry).second.ok()) ++posted;
    }
  });
  for (int round = 0; round < 12; ++round) {
    // The round is the minute, so the backups run from 09:00:00 to 09:11:00, each with a name of
    // its own.
    h_.now = LocalAt(kToday, 9, round, 0);
    const auto [answer, status] = h_.backups.Make();
    ASSERT_TRUE(status.ok()) << status.message();
    const std::string copy = base::JoinPath(base::JoinPath(h_.places.folder, json::parse(answer)["name"].get<std::string>()), "debt.db");
    // A copy that caught an entry without its new total would be named here. With the first entry
    // alone, 100000.00 + 0.12 interest + 1.37 charged makes 100001.49, which a total still at
    // 100000.00 does not match.
    EXPECT_EQ(DebtsBreakingTheInvariant(copy), std::vector<std::string>{}) << "round " << round;
    // The manifest is held against its own copy, not the live database, which the writer has
    // changed since.
    EXPECT_EQ(json::parse(answer)["entries"], static_cast<int64_t>(RowsOf(copy, "payments").size()));
  }
  // The flag has to be set before the join, as the writer's loop has no other end.
  stop = true;
  writer.join();
  // Without this the test could pass with no writing going on at all, and would then show nothing
  // about consistency.
  EXPECT_GT(posted.load(), 0);
  EXPECT_EQ(DebtsBreakingTheInvariant(h_.places.database), std::vector<std::string>{});
}

TEST_F(BackupsTest, RestorePutsDebtsEntriesNotesAndChoicesBackExactlyAfterABackupOfThePresent) {
  const int64_t card = h_.AddDebt("Card", "1000.00");
  ASSERT_TRUE(h_.Post(R"({"kind":"payment","debtId":)" + std::to_string(card) + R"(,"on":"2027-01-10","amount":"100"})"));
  h_.WriteNotes("before");
  h_.WriteChoices(R"({"strategy":"snowball"})");
  ASSERT_TRUE(debt::SaveTermsFile(h_.places.database, card, R"({"intro":{"rate":"0","until":"2027-06"}})"));
  ASSERT_TRUE(h_.backups.Make().second.ok());
  // The rows to come back are read after the backup and before the changes below, so they are the
  // state the backup holds.
  const auto debtsThen = RowsOf(h_.places.database, "go_bills");
  const auto entriesThen = RowsOf(h_.places.database, "payments");
  const auto datesThen = RowsOf(h_.places.database, "balance_dates");
  const auto termsThen = RowsOf(h_.places.database, "debt_terms");
  // From here to the removal of the choices, each thing the backup holds is changed in turn:
  // terms, debts, entries, notes and choices. A restore that left one of them out would fail its
  // own comparison below.
  ASSERT_TRUE(debt::SaveTermsFile(h_.places.database, card, std::nullopt));

  h_.AddDebt("Car", "5000.00");
  ASSERT_TRUE(h_.Post(R"({"kind":"charge","debtId":)" + std::to_string(card) + R"(,"on":"2027-02-10","amount":"40"})"));
  h_.WriteNotes("after");
  ASSERT_TRUE(base::RemoveFile(h_.places.choices));
  ASSERT_EQ(h_.Debts().size(), 2u);

  // Only the hour is given, so the minute and second stay at 30 and 12. The backup made ahead of
  // the restore takes its name from this time: 2027-03-15T11-30-12.
  h_.now = LocalAt(kToday, 11);
  const auto [answer, status] = h_.backups.Restore("2027-03-15T09-30-12");
  ASSERT_TRUE(status.ok()) << status.message();
  const json restored = json::parse(answer);
  EXPECT_EQ(restored["restored"]["name"], "2027-03-15T09-30-12");
  EXPECT_EQ(restored["before"]["name"], "2027-03-15T11-30-12");
  EXPECT_EQ(restored["before"]["reason"], "before restore");
  // The backup of the present counts Card and Car, and the January payment with the February
  // charge, so it was taken before anything was replaced.
  EXPECT_EQ(restored["before"]["debts"], 2);
  EXPECT_EQ(restored["before"]["entries"], 2);

  // Whole rows are compared, ids included, so a debt put back under a new id would not pass.
  EXPECT_EQ(RowsOf(h_.places.database, "go_bills"), debtsThen);
  EXPECT_EQ(RowsOf(h_.places.database, "payments"), entriesThen);
  EXPECT_EQ(RowsOf(h_.places.database, "balance_dates"), datesThen);
  EXPECT_EQ(RowsOf(h_.places.database, "debt_terms"), termsThen);
  EXPECT_EQ(h_.Notes(), "before");
  EXPECT_EQ(h_.Choices(), R"({"strategy":"snowball"})");
  ASSERT_EQ(h_.Debts().size(), 1u);  // the service answers the restored list
  EXPECT_EQ(h_.Debts()[0].Name, "Card");

  // The state before it is itself in the list, and restores back.
  EXPECT_EQ(h_.List()[0], restored["before"]);
  ASSERT_TRUE(h_.backups.Restore("2027-03-15T11-30-12").second.ok());
  EXPECT_EQ(h_.Debts().size(), 2u);
  EXPECT_EQ(h_.Notes(), "after");
  // The choices had been removed when the 11:30 backup was made, so restoring it takes the present
  // plan.json away instead of leaving the one from the first restore.
  EXPECT_EQ(h_.Choices(), "(none)");
}

// A damaged or missing backup, and names that are no backup's: refused, nothing changed and no
// backup made.
TEST_F(BackupsTest, RestoreRefusesWhatItCannotRestoreAndChangesNothing) {
  h_.AddDebt("Card", "1000.00");
  h_.WriteNotes("now");
  ASSERT_TRUE(h_.backups.Make().second.ok());
  h_.now = LocalAt(kToday, 10);
  ASSERT_TRUE(h_.backups.Make().second.ok());
  h_.now = LocalAt(kToday, 11);
  ASSERT_TRUE(h_.backups.Make().second.ok());
  // Of the three backups, the one of 09:30 loses its database header, the one of 10:30 its
  // manifest, and the one of 11:30 stays whole.
  const std::string damagedDb = base::JoinPath(h_.places.folder, "2027-03-15T09-30-12");
  {
    // Opened for reading and writing, the file is not cut to nothing: only its start is
    // overwritten and the rest keeps its bytes and size. The text is longer than the 16 bytes with
    // which an SQLite file begins.
    std::fstream file(base::NativePath(base::JoinPath(damagedDb, "debt.db")),
                      std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(0);
    file << "this is no longer an SQLite file header";
  }
  ASSERT_TRUE(base::RemoveFile(base::JoinPath(base::JoinPath(h_.places.folder, "2027-03-15T10-30-12"), "manifest.json")));
  h_.AddDebt("Car", "10");
  h_.WriteNotes("later");
  const auto debtsBefore = RowsOf(h_.places.database, "go_bills");
  // The backup with the broken debt.db is still listed, since its manifest is intact; damage to
  // the database comes out when it is restored.
  const json listBefore = h_.List();
  ASSERT_EQ(listBefore.size(), 2u);  // without its manifest a folder is no backup

  // Each refusal is a part of the message that must occur in it. Long names are cut to 80
  // characters with their full length beside them: in the last case the 19 characters of the time
  // and 61 nines make the 80, and 19 + 100,000 makes 100,019.
  const struct {
    std::string name;
    std::string refusal;
  } cases[] = {
      {"2027-03-15T09-30-12", "The backup 2027-03-15T09-30-12 is damaged: its debt.db cannot be read (file is not a "
                              "database). Nothing was restored."},
      {"2027-03-15T10-30-12", "The backup 2027-03-15T10-30-12 is damaged: its manifest cannot be read"},
      {"2027-01-01T00-00-00", "There is no backup named \"2027-01-01T00-00-00\". Nothing was restored."},
      {"yesterday", "There is no backup named \"yesterday\". Nothing was restored."},
      {"../../debt.db", "\"../../debt.db\" is not the name of a backup: it leads out of the backups folder."},
      {"..", "\"..\" is not the name of a backup: it leads out of the backups folder."},
      {"/etc", "\"/etc\" is not the name of a backup: it leads out of the backups folder."},
      {"2027-03-15T11-30-12/../2027-03-15T09-30-12", "is not the name of a backup: it leads out of the backups folder."},
      {"C:\\Users", "is not the name of a backup: it leads out of the backups folder."},
      {"", "\"\" is not the name of a backup: it leads out of the backups folder."},
      {std::string(100'000, '.'), "\"" + std::string(80, '.') + "...\" (100,000 characters) is not the name of a backup"},
      {"2027-03-15T09-30-12" + std::string(100'000, '9'),
       "There is no backup named \"2027-03-15T09-30-12" + std::string(61, '9') + "...\" (100,019 characters)."},
  };
  for (const auto& c : cases) {
    const auto [answer, status] = h_.backups.Restore(c.name);
    EXPECT_FALSE(status.ok()) << c.name;
    EXPECT_NE(status.message().find(c.refusal), std::string::npos) << c.name << ": " << status.message();
    EXPECT_EQ(answer, "");
  }
  EXPECT_EQ(RowsOf(h_.places.database, "go_bills"), debtsBefore);
  EXPECT_EQ(h_.Notes(), "later");
  // An unchanged list also shows that no "before restore" backup was made, so a refusal has to be
  // decided ahead of that step.
  EXPECT_EQ(h_.List(), listBefore);
}

TEST_F(BackupsTest, UndoOfADeletePutsBackTheSameIdEveryEntryTheBalanceDateAndItsKeptPlans) {
  const int64_t card = h_.AddDebt("Card", "2000.00");
  const int64_t car = h_.AddDebt("Car", "9000.00");
  // Each piece is the inside of a JSON object without its braces, so that the debt's id can be
  // joined in front. Interest aside, 9000.00 - 100 + 45.10 makes 8945.10; the statement then sets
  // the balance to 8900.00, the total that the undo must answer.
  for (const char* entry : {R"("kind":"payment","on":"2027-01-10","amount":"100")",
                            R"("kind":"charge","on":"2027-01-20","amount":"45.10","note":"groceries")",
                            R"("kind":"statement","on":"2027-02-28","balance":"8900.00")"}) {
    ASSERT_TRUE(h_.Post(R"({"debtId":)" + std::to_string(car) + "," + entry + "}"));
  }
  // An entry of the other debt tells two counts apart later: the deletion holds Car's 3 entries,
  // the backup of the whole database 4.
  ASSERT_TRUE(h_.Post(R"({"kind":"payment","debtId":)" + std::to_string(card) + R"(,"on":"2027-01-10","amount":"10"})"));
  {
    // The braces close this second connection before the service goes on working with the file.
    SQLite::Database database(h_.places.database, SQLite::OPEN_READWRITE);
    database.exec("CREATE TABLE IF NOT EXISTS kept_plan_debts (plan_id INTEGER NOT NULL, debt_id INTEGER NOT NULL, name TEXT NOT NULL, "
                  "planned INTEGER NOT NULL, start_balance TEXT NOT NULL, balances BLOB NOT NULL, deleted INTEGER NOT "
                  "NULL DEFAULT 0, PRIMARY KEY (plan_id, debt_id))");
    // The debt_id 2 is Car's, the second debt added to a new home. The last value is the `deleted`
    // mark, 0 for a debt that still exists.
    database.exec("INSERT INTO kept_plan_debts VALUES (1, 2, 'Car', 1, '9000.00', x'01', 0)");
  }
  // Both debts get terms, so the delete can be seen to take Car's and leave Card's.
  ASSERT_TRUE(debt::SaveTermsFile(h_.places.database, car, R"({"intro":{"rate":"0","until":"2027-06"}})"));
  ASSERT_TRUE(debt::SaveTermsFile(h_.places.database, card, R"({"minimum":{"percent":"3"}})"));
  const auto termsThen = RowsOf(h_.places.database, "debt_terms");
  const auto debtsThen = RowsOf(h_.places.database, "go_bills");
  const auto entriesThen = RowsOf(h_.places.database, "payments");
  const auto datesThen = RowsOf(h_.places.database, "balance_dates");
  const auto plansThen = RowsOf(h_.places.database, "kept_plan_debts");
  // The answer is the JSON text null, which is why it is compared as a string.
  EXPECT_EQ(h_.backups.Deleted().first, "null");

  ASSERT_TRUE(h_.debts->DeleteDebtItem(car).ok());
  EXPECT_EQ(h_.Debts().size(), 1u);
  // Column 6, counted from 0, is `deleted`, and RowsOf gives values as text. The delete marks the
  // plan's row and keeps it, and the undo has to set the mark back for the rows to equal
  // plansThen.
  EXPECT_EQ(RowsOf(h_.places.database, "kept_plan_debts")[0][6], "1");
  EXPECT_EQ(RowsOf(h_.places.database, "debt_terms").size(), 1u);  // Card's alone
  EXPECT_EQ(json::parse(h_.backups.Deleted().first), json::parse(R"({"id":2,"name":"Car","entries":3})"));
  // The backup made before the delete holds the debt and its entries.
  ASSERT_EQ(h_.List().size(), 1u);
  EXPECT_EQ(h_.List()[0]["reason"], "before delete");
  EXPECT_EQ(h_.List()[0]["entries"], 4);

  const auto [answer, status] = h_.backups.UndoDelete(car);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(json::parse(answer), json::parse(R"({"id":2,"dueDay":5,"name":"Car","type":"Credit Card","total":"8900.00",
      "monthlyMin":"25","monthlyActual":"50","interest":"12"})"));
  EXPECT_EQ(RowsOf(h_.places.database, "go_bills"), debtsThen);
  EXPECT_EQ(RowsOf(h_.places.database, "payments"), entriesThen);
  EXPECT_EQ(RowsOf(h_.places.database, "balance_dates"), datesThen);
  EXPECT_EQ(RowsOf(h_.places.database, "kept_plan_debts"), plansThen);
  EXPECT_EQ(RowsOf(h_.places.database, "debt_terms"), termsThen);
  EXPECT_EQ(h_.Debts().size(), 2u);
  EXPECT_EQ(h_.backups.Deleted().first, "null");
  // Kept once: a second undo has nothing to put back.
  EXPECT_EQ(h_.backups.UndoDelete(car).second.message(), "No debt 2 deleted in this session can be put back.");
  // The ledger goes on from the entries put back.
  EXPECT_TRUE(h_.payments.Undo(car).second.ok());
}

TEST_F(BackupsTest, AnUndoIsRefusedWhileAnotherDebtHasTheId) {
  h_.AddDebt("Card", "2000.00");
  const int64_t car = h_.AddDebt("Car", "9000.00");
  ASSERT_TRUE(h_.Post(R"({"kind":"payment","debtId":)" + std::to_string(car) + R"(,"on":"2027-01-10","amount":"100"})"));
  ASSERT_TRUE(h_.debts->DeleteDebtItem(car).ok());
  ASSERT_EQ(h_.AddDebt("Van", "300.00"), car);  // the highest id is given again
  // Car's deletion is not offered while Van holds its id, yet it is not forgotten: the refusal
  // below can still name Car, where an id with no kept deletion gets "No debt 2 deleted in this
  // session can be put back."
  EXPECT_EQ(h_.backups.Deleted().first, "null");
  EXPECT_EQ(h_.backups.UndoDelete(car).second.message(),
            "The id 2 is in use by \"Van\" now, so \"Car\" cannot be put back.");
  // Van's deletion, the latest of id 2, is the one put back.
  ASSERT_TRUE(h_.debts->DeleteDebtItem(car).ok());
  // Two deletions of id 2 have now been made, and the later one is offered. Van has no entries, so
  // the 0 also shows that Car's payment was not mixed in.
  EXPECT_EQ(json::parse(h_.backups.Deleted().first), json::parse(R"({"id":2,"name":"Van","entries":0})"));
  ASSERT_TRUE(h_.backups.UndoDelete(car).second.ok());
  EXPECT_EQ(h_.Debts().back().Name, "Van");
  // Deleted again, Van is the one offered, not Car, whose deletion is older.
  ASSERT_TRUE(h_.debts->DeleteDebtItem(car).ok());
  EXPECT_EQ(json::parse(h_.backups.Deleted().first)["name"], "Van");
}

// A debt without entries: no backup before its delete, and its Undo puts back the same id
// and the same row, its balance date with it.
TEST_F(BackupsTest, ADebtWithoutEntriesIsDeletedWithoutABackupAndCanBeUndone) {
  // Visa takes id 1, so that Card is debt 2 and its row comes back behind another one.
  h_.AddDebt("Visa", "500.00");
  const int64_t card = h_.AddDebt("Card", "2000.00");
  const auto debtsThen = RowsOf(h_.places.database, "go_bills");
  const auto datesThen = RowsOf(h_.places.database, "balance_dates");
  ASSERT_TRUE(h_.debts->DeleteDebtItem(card).ok());
  EXPECT_EQ(h_.List(), json::array());
  EXPECT_EQ(json::parse(h_.backups.Deleted().first), json::parse(R"({"id":2,"name":"Card","entries":0})"));
  const auto [answer, status] = h_.backups.UndoDelete(card);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(json::parse(answer)["id"], card);
  EXPECT_EQ(RowsOf(h_.places.database, "go_bills"), debtsThen);
  EXPECT_EQ(RowsOf(h_.places.database, "balance_dates"), datesThen);
  EXPECT_EQ(h_.backups.Deleted().first, "null");
  EXPECT_EQ(h_.List(), json::array());
}

// The backups folder cannot be made (a file is in its way): the delete goes ahead and the
// failure is said once.
TEST_F(BackupsTest, AFailedAutomaticBackupStopsNothingAndIsSaidOnce) {
  // The debt needs an entry here: one without entries is deleted with no backup, and there would
  // be no failure to tell of.
  const int64_t car = h_.AddDebt("Car", "9000.00");
  ASSERT_TRUE(h_.Post(R"({"kind":"payment","debtId":)" + std::to_string(car) + R"(,"on":"2027-01-10","amount":"100"})"));
  ASSERT_TRUE(base::CreatePrivateFolders(base::FolderOf(h_.places.folder)));
  // A plain file now has the very path of the backups folder, so the folder cannot be created
  // there; its parent exists and is not what fails.
  ASSERT_TRUE(base::WriteFileAtomically(h_.places.folder, "in the way"));
  EXPECT_EQ(h_.backups.Problem().first, "null");

  ASSERT_TRUE(h_.debts->DeleteDebtItem(car).ok());
  EXPECT_TRUE(h_.Debts().empty());
  // Reading the problem also clears it: this call gets the text and the next one gets null.
  const json problem = json::parse(h_.backups.Problem().first);
  ASSERT_TRUE(problem.is_string());
  // rfind with position 0 tests the start alone, since the rest of the message depends on the
  // system.
  EXPECT_EQ(problem.get<std::string>().rfind("The backup (before delete) could not be made: ", 0), 0u) << problem;
  EXPECT_EQ(h_.backups.Problem().first, "null");
  // The undo works without any backup on disk: it uses what the shared Deletions kept when the
  // debt was deleted.
  EXPECT_TRUE(h_.backups.UndoDelete(car).second.ok());

  const auto [answer, status] = h_.backups.Make();
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.message().rfind("The backup could not be made: ", 0), 0u) << status.message();
  EXPECT_EQ(h_.backups.Problem().first, "null");  // an asked backup's failure is its answer
}

TEST_F(BackupsTest, AtStartRemovesLeftoversAndMakesTheDaysBackupOnlyWhenTheNewestIsFromAnEarlierDay) {
  h_.AddDebt("Card", "10");
  // The name is that of a backup still being made, with ".tmp-" before it, and its debt.db is no
  // database. A start has to clear it away and must not take it for the backup of the day before.
  const std::string leftover = base::JoinPath(h_.places.folder, ".tmp-2027-03-14T08-00-00");
  ASSERT_TRUE(base::CreatePrivateFolders(leftover));
  ASSERT_TRUE(base::WriteFileAtomically(base::JoinPath(leftover, "debt.db"), "half"));

  h_.backups.AtStart();
  EXPECT_EQ(FilesIn(h_.places.folder), std::set<std::string>{"2027-03-15T09-30-12"});
  EXPECT_EQ(h_.List()[0]["reason"], "daily");

  // Still the same calendar day, at its last second, so the backup of 09:30:12 is enough.
  h_.now = LocalAt(kToday, 23, 59, 59);
  h_.backups.AtStart();
  EXPECT_EQ(h_.List().size(), 1u);

  // Two seconds later, but on another date: what counts is the calendar day and not 24 hours gone
  // by.
  h_.now = LocalAt({2027, 3, 16}, 0, 0, 1);
  h_.backups.AtStart();
  EXPECT_EQ(h_.List().size(), 2u);
  EXPECT_EQ(h_.List()[0]["name"], "2027-03-16T00-00-01");
}

// A start each day of 2027 at 09:30: the newest of each of the last 7 days, of each of the
// last 4 weeks (Monday to Sunday) and of each of the last 12 months stay, worked out by hand.
// 27 December 2027 is a Monday.
TEST_F(BackupsTest, TheKeepingRuleOverAYearOfDailyStarts) {
  h_.AddDebt("Card", "10");
  for (int day = 0; day < 365; ++day) {
    // The day of the month runs on to 365 here and mktime turns it into a real date: 32 January
    // becomes 1 February and 365 January becomes 31 December. Without that step, names would carry
    // days no month has.
    std::tm time = LocalAt({2027, 1, 1 + day});
    std::mktime(&time);  // 1 January + day, normalised
    h_.now = time;
    // Each start thins the list that the earlier ones left, and what is removed cannot come back.
    // So 30 November, a Tuesday, has to be kept as the newest of its month on every start after
    // it, even once its week has a newer one.
    h_.backups.AtStart();
  }
  std::vector<std::string> names;
  for (const json& entry : h_.List()) names.push_back(entry["name"]);
  // A backup kept for two reasons counts once. The four weeks give 31, 26, 19 and 12 December, of
  // which the first two are already among the days; the twelve months give 31 December again and
  // eleven more. That makes 7 + 2 + 11 = 20.
  const std::vector<std::string> kept = {
      // daily: the last 7 days
      "2027-12-31T09-30-12", "2027-12-30T09-30-12", "2027-12-29T09-30-12", "2027-12-28T09-30-12",
      "2027-12-27T09-30-12", "2027-12-26T09-30-12", "2027-12-25T09-30-12",
      // weekly: the Sundays ending the weeks before (the current week's newest is 31 December)
      "2027-12-19T09-30-12", "2027-12-12T09-30-12",
      // monthly: the last day of each month before December
      "2027-11-30T09-30-12", "2027-10-31T09-30-12", "2027-09-30T09-30-12", "2027-08-31T09-30-12",
      "2027-07-31T09-30-12", "2027-06-30T09-30-12", "2027-05-31T09-30-12", "2027-04-30T09-30-12",
      "2027-03-31T09-30-12", "2027-02-28T09-30-12", "2027-01-31T09-30-12"};
  EXPECT_EQ(names, kept);
}

TEST(KeepingRule, TheNewestIsKeptWhateverItsDayAndABackupOfAnUnreadableDayStays) {
  // Fills in just the name and the time made; the rest of the manifest keeps its defaults.
  const auto made = [](const std::string& name, const std::string& when) {
    backup::Listed listed;
    listed.name = name;
    listed.manifest.made = when;
    return listed;
  };
  // The order is newest first, the same as that of the list.
  const std::vector<backup::Listed> listed = {
      made("2027-01-03T10-00-00", "2027-01-03T10:00:00"), made("2027-01-03T09-00-00", "2027-01-03T09:00:00"),
      made("2027-01-02T09-00-00", "2027-01-02T09:00:00"), made("2027-01-01T09-00-00", "2027-01-01T09:00:00"),
      made("2026-12-30T09-00-00", "made in a strange way")};
  // Two of the same day: the older one goes, unless weekly or monthly keeps it.
  EXPECT_EQ(backup::BackupsToRemove(listed), std::vector<std::string>{"2027-01-03T09-00-00"});
  EXPECT_EQ(backup::BackupsToRemove({listed[0]}), std::vector<std::string>{});
}

TEST(BackupNames, OnlyTheNamesBackupsAreGivenCount) {
  // A time alone, or with the number that tells apart backups of the same second, of one digit or
  // two.
  for (const char* name : {"2027-03-01T09-30-12", "2027-03-01T09-30-12-2", "2027-03-01T09-30-12-15"}) {
    EXPECT_TRUE(backup::IsBackupName(name)) << name;
  }
  // Among those refused are the colons of the manifest's time, a number of 0 or none after the
  // hyphen, a second of one digit, a number of seven digits, and a good name with a path before or
  // after it.
  for (const char* name : {"", ".tmp-2027-03-01T09-30-12", "2027-03-01T09:30:12", "2027-03-01T09-30-12-0",
                           "2027-03-01T09-30-12-", "2027-03-01T09-30-12/..", "2027-03-01T09-30-1", "../2027-03-01T09-30-12",
                           "2027-03-01T09-30-12-1234567"}) {
    EXPECT_FALSE(backup::IsBackupName(name)) << name;
  }
}

}  // namespace

namespace {

// The restore a user needs most: debt.db damaged beyond reading, put back from a backup.
TEST_F(BackupsTest, RestoreReplacesADatabaseThatCannotBeReadAnyMore) {
  h_.AddDebt("Card", "1000.00");
  ASSERT_TRUE(h_.backups.Make().second.ok());
  const auto debtsThen = RowsOf(h_.places.database, "go_bills");
  // The file is replaced whole by 8192 letters, so there is no SQLite header left, and the size
  // serves below to recognise it.
  ASSERT_TRUE(base::WriteFileAtomically(h_.places.database, std::string(8192, 'x')));
  EXPECT_FALSE(h_.debts->RetrieveDebts().ok());

  h_.now = LocalAt(kToday, 11);
  const auto [answer, status] = h_.backups.Restore("2027-03-15T09-30-12");
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(RowsOf(h_.places.database, "go_bills"), debtsThen);
  ASSERT_TRUE(h_.debts->RetrieveDebts().ok());
  EXPECT_EQ(h_.Debts().size(), 1u);
  // The damaged file is kept beside it; its backup could not be made, and that is said.
  EXPECT_EQ(base::RegularFileSize(h_.places.database + ".damaged"), uint64_t{8192});
  // An unreadable database cannot be backed up first. That does not stop the restore: the answer
  // has null for the backup of the present, and the reason is told through Problem.
  EXPECT_EQ(json::parse(answer)["before"], nullptr);
  EXPECT_NE(h_.backups.Problem().first, "null");
}

// A backup whose notes cannot be read is refused before anything is replaced or backed up.
TEST_F(BackupsTest, ABackupWhoseFilesCannotAllBeReadIsRefusedBeforeAnythingIsReplaced) {
  h_.AddDebt("Card", "1000.00");
  h_.WriteNotes("then");
  ASSERT_TRUE(h_.backups.Make().second.ok());
  const std::string backup = base::JoinPath(h_.places.folder, "2027-03-15T09-30-12");
  ASSERT_TRUE(base::RemoveFile(base::JoinPath(backup, "debt-notes.txt")));
  // A folder in place of the notes has the right name but cannot be read as a file, and that holds
  // for root too, whom mode bits would not stop.
  std::filesystem::create_directory(base::NativePath(base::JoinPath(backup, "debt-notes.txt")));
  h_.AddDebt("Car", "10");
  h_.WriteNotes("now");
  const auto debtsBefore = RowsOf(h_.places.database, "go_bills");
  const json listBefore = h_.List();
  h_.now = LocalAt(kToday, 11);
  const auto [answer, status] = h_.backups.Restore("2027-03-15T09-30-12");
  EXPECT_EQ(status.message(),
            "The backup 2027-03-15T09-30-12 is damaged: its debt-notes.txt cannot be read. Nothing was restored.");
  EXPECT_EQ(RowsOf(h_.places.database, "go_bills"), debtsBefore);
  EXPECT_EQ(h_.Notes(), "now");
  // Had the notes been read only when their turn came, debt.db would have been replaced by then
  // and a "before restore" backup would be in the list.
  EXPECT_EQ(h_.List(), listBefore);
}

// A start finishes a replacement whose journal was written, and forgets one cut short before.
TEST_F(BackupsTest, AStartFinishesAReplacementItsJournalNamesAndDropsOneWithoutJournal) {
  h_.AddDebt("Card", "1000.00");
  h_.WriteNotes("old notes");
  h_.WriteChoices(R"({"budget":"1"})");
  ASSERT_TRUE(h_.backups.Make().second.ok());
  h_.AddDebt("Car", "10");
  const auto debtsThen = RowsOf(h_.places.database, "go_bills");
  const std::string backup = base::JoinPath(h_.places.folder, "2027-03-15T09-30-12");
  // Lays the new files beside the ones they are to replace, under ".incoming": a database with
  // Card alone and other notes. copy_file throws when its target exists, so the second call relies
  // on the first FinishReplacing having removed the leftovers.
  const auto stage = [&] {
    std::filesystem::copy_file(base::NativePath(base::JoinPath(backup, "debt.db")),
                               base::NativePath(h_.places.database + ".incoming"));
    ASSERT_TRUE(base::WriteFileAtomically(h_.places.notes + ".incoming", "new notes"));
  };
  stage();  // cut short before its journal: the old files stay
  backup::FinishReplacing(h_.places);
  EXPECT_EQ(RowsOf(h_.places.database, "go_bills"), debtsThen);
  EXPECT_EQ(h_.Notes(), "old notes");
  EXPECT_FALSE(base::PathExists(h_.places.database + ".incoming"));
  EXPECT_FALSE(base::PathExists(h_.places.notes + ".incoming"));

  stage();  // cut short after it: the new files are put in place, the choices removed
  // The journal is written after the staged files, so its presence means that they are complete
  // and can be put in place. After its heading it has one line for each path, with what to do:
  // database and file take the ".incoming" one, remove deletes.
  ASSERT_TRUE(base::WriteFileAtomically(backup::JournalPath(h_.places),
                                        "tallowin replacement 1\ndatabase " + h_.places.database + "\nfile " +
                                            h_.places.notes + "\nremove " + h_.places.choices + "\n"));
  backup::FinishReplacing(h_.places);
  // One debt is left where there were two, so the staged database is the one in place.
  EXPECT_EQ(RowsOf(h_.places.database, "go_bills").size(), 1u);
  EXPECT_EQ(h_.Notes(), "new notes");
  EXPECT_EQ(h_.Choices(), "(none)");
  // With the journal gone, the next start has nothing to finish and does not repeat the
  // replacement.
  EXPECT_FALSE(base::PathExists(backup::JournalPath(h_.places)));
  EXPECT_FALSE(base::PathExists(h_.places.database + ".incoming"));
}

// A journal that names a file the replacement does not replace is damaged: nothing it names is
// touched, neither the stranger nor the program's own files.
TEST_F(BackupsTest, AJournalNamingAnotherFileIsNotFollowed) {
  h_.WriteNotes("old notes");
  // The stranger lies in the same folder as debt.db, so being inside the home is not enough for a
  // path to be accepted.
  const std::string stranger = base::JoinPath(base::FolderOf(h_.places.database), "stranger.txt");
  ASSERT_TRUE(base::WriteFileAtomically(stranger, "keep me"));
  ASSERT_TRUE(base::WriteFileAtomically(h_.places.notes + ".incoming", "new notes"));
  // The first line names a file that may be replaced and has its ".incoming" ready; the second is
  // the wrong one. Following the lines one by one would have changed the notes before reaching it,
  // so the whole journal has to be checked first.
  ASSERT_TRUE(base::WriteFileAtomically(backup::JournalPath(h_.places),
                                        "tallowin replacement 1\nfile " + h_.places.notes + "\nremove " + stranger +
                                            "\n"));
  backup::FinishReplacing(h_.places);
  std::string kept;
  ASSERT_TRUE(base::ReadWholeFile(stranger, kept));
  EXPECT_EQ(kept, "keep me");
  EXPECT_EQ(h_.Notes(), "old notes");
  // A journal that is not followed stays where it is, unlike one that has been carried out.
  EXPECT_TRUE(base::PathExists(backup::JournalPath(h_.places)));
}

}  // namespace
