#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/backup/backups.hpp"
#include "backend/debt/debt.hpp"
#include "backend/debt/sqlite_store.hpp"
#include "backend/ledger/payments.hpp"
#include "base/atomic_file.hpp"
#include "base/file_system.hpp"
#include "base/home.hpp"
#include "base/money.hpp"
#include "tests/support/temp_home.hpp"

// The day the tests take for today, and the day their debts are created on.
inline constexpr base::Date kToday{2027, 3, 15};
inline constexpr base::Date kCreatedOn{2026, 12, 1};

// A local time: the day and the time of day.
inline std::tm LocalAt(const base::Date& day, int hour = 9, int minute = 30, int second = 12) {
  std::tm time{};
  time.tm_year = day.year - 1900;
  time.tm_mon = day.month - 1;
  time.tm_mday = day.day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  time.tm_isdst = -1;
  return time;
}

// The places of a temporary home: debt.db and the notes in it, the choices and the backups
// where the program puts them under it.
inline backup::Places PlacesIn(const TempDirectory& home) {
  return backup::Places{home.File("debt.db"), home.File("debt-notes.txt"), home.File("config/tallowin/plan.json"),
                        home.File("data/tallowin/backups")};
}

// A temporary home with the debt service (keeping its deletions), the ledger and the backups
// on it, their clock set by the test.
struct BackupHome {
  TempHome home;
  backup::Places places = PlacesIn(home);
  std::tm now = LocalAt(kToday);
  std::shared_ptr<debt::Deletions> deletions = std::make_shared<debt::Deletions>();
  std::unique_ptr<debt::Debt> debts = std::make_unique<debt::Debt>(std::make_unique<debt::SqliteStore>(
      places.database, debt::FirstRun{}, [] { return kCreatedOn; }, deletions));
  ledger::Payments payments{*debts, places.database, [] { return kToday; }};
  backup::Backups backups{*debts, deletions, places, [this] { return now; }};

  // Adds a debt and gives its identity.
  int64_t AddDebt(const std::string& name, const std::string& total, const std::string& rate = "12") {
    if (!debts->CreateDebtItem(0, 5, total, "25", "50", rate, name, "Credit Card").ok()) return 0;
    int64_t id = 0;
    for (const debt::GoBill& bill : Debts()) id = bill.Name == name ? bill.ID : id;
    return id;
  }

  // Posts one entry given as JSON; true when it was recorded.
  bool Post(const std::string& entry) {
    const base::Status posted = payments.Post(entry).second;
    EXPECT_TRUE(posted.ok()) << posted.message();
    return posted.ok();
  }

  std::vector<debt::GoBill> Debts() { return debts->RetrieveDebts().value(); }
  nlohmann::json List() { return nlohmann::json::parse(backups.List().first); }

  std::string Notes() const {
    std::string text;
    return base::ReadWholeFile(places.notes, text) ? text : "(none)";
  }
  std::string Choices() const {
    std::string text;
    return base::ReadWholeFile(places.choices, text) ? text : "(none)";
  }
  void WriteNotes(const std::string& text) const { ASSERT_TRUE(base::WriteFileAtomically(places.notes, text)); }
  void WriteChoices(const std::string& text) const {
    ASSERT_TRUE(base::CreatePrivateFolders(base::FolderOf(places.choices)));
    ASSERT_TRUE(base::WriteFileAtomically(places.choices, text));
  }
};

// Every row of a table of the database at `path`, each value as text, in the table's order.
inline std::vector<std::vector<std::string>> RowsOf(const std::string& path, const std::string& table) {
  SQLite::Database database(path, SQLite::OPEN_READONLY);
  SQLite::Statement query(database, "SELECT * FROM `" + table + "` ORDER BY rowid");
  std::vector<std::vector<std::string>> rows;
  while (query.executeStep()) {
    std::vector<std::string>& row = rows.emplace_back();
    for (int i = 0; i < query.getColumnCount(); ++i) {
      row.push_back(query.getColumn(i).isNull() ? "NULL" : query.getColumn(i).getString());
    }
  }
  return rows;
}

// The balance = start + interest + charges + statement changes - payments of every debt in
// the database at `path`, each debt's start being the balance before its first entry; the
// names of the debts whose total breaks it.
inline std::vector<std::string> DebtsBreakingTheInvariant(const std::string& path) {
  SQLite::Database database(path, SQLite::OPEN_READONLY);
  std::vector<std::string> broken;
  SQLite::Statement debts(database, "SELECT id, name, total FROM go_bills");
  while (debts.executeStep()) {
    SQLite::Statement entries(database,
                              "SELECT kind, amount, interest, balance_before FROM payments WHERE debt_id = ? ORDER BY id");
    entries.bind(1, debts.getColumn(0).getInt64());
    std::optional<base::Cents> balance;
    while (entries.executeStep()) {
      if (!balance) balance = base::ReadCents(entries.getColumn(3).getString()).value();
      const base::Cents amount = base::ReadCents(entries.getColumn(1).getString()).value();
      *balance += base::ReadCents(entries.getColumn(2).getString()).value();
      *balance += entries.getColumn(0).getString() == "payment" ? -amount : amount;
    }
    if (balance && base::CentsText(*balance) != base::CentsText(base::ReadCents(debts.getColumn(2).getString()).value())) {
      broken.push_back(debts.getColumn(1).getString());
    }
  }
  return broken;
}
