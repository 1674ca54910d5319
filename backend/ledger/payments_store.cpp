#include "backend/ledger/payments_store.hpp"

#include <SQLiteCpp/Statement.h>
#include <nlohmann/json.hpp>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>
#include <variant>

#include "backend/debt/sqlite_connection.hpp"
#include "backend/debt/sqlite_statements.hpp"
#include "backend/debt/sqlite_store.hpp"
#include "backend/debt/terms_store.hpp"
#include "base/clock.hpp"
#include "base/log.hpp"

namespace ledger {
namespace {

// The table as this version creates it; an older one gains the last four columns in place.
constexpr const char* kCreateEntriesTable =
    "CREATE TABLE IF NOT EXISTS `payments` (`id` INTEGER PRIMARY KEY, `debt_id` INTEGER NOT NULL, "
    "`paid_on` TEXT NOT NULL, `amount` TEXT NOT NULL, `balance_before` TEXT NOT NULL, "
    "`balance_after` TEXT NOT NULL, `created_at` TEXT NOT NULL, `kind` TEXT NOT NULL DEFAULT 'payment', "
    "`interest` TEXT NOT NULL DEFAULT '0.00', `note` TEXT NOT NULL DEFAULT '', `known_before` TEXT DEFAULT NULL)";
constexpr const char* kCreateEntriesIndex =
    "CREATE INDEX IF NOT EXISTS `idx_payments_debt_id` ON `payments`(`debt_id`, `id`)";
// `known_before` is the debt's balance date before the entry (NULL: it had none), which Undo
// puts back.
constexpr struct {
  const char* name;
  const char* add;
} kNewerColumns[] = {
    {"kind", "ALTER TABLE `payments` ADD COLUMN `kind` TEXT NOT NULL DEFAULT 'payment'"},
    {"interest", "ALTER TABLE `payments` ADD COLUMN `interest` TEXT NOT NULL DEFAULT '0.00'"},
    {"note", "ALTER TABLE `payments` ADD COLUMN `note` TEXT NOT NULL DEFAULT ''"},
    {"known_before", "ALTER TABLE `payments` ADD COLUMN `known_before` TEXT DEFAULT NULL"},
};
constexpr const char* kEntriesColumns = "SELECT `name` FROM pragma_table_info('payments')";

constexpr const char* kInsertEntry =
    "INSERT INTO `payments` (`debt_id`,`paid_on`,`amount`,`balance_before`,`balance_after`,`created_at`,`kind`,"
    "`interest`,`note`,`known_before`) VALUES (?,?,?,?,?,?,?,?,?,?)";
constexpr const char* kLatestEntry =
    
    "SELECT `id`,`debt_id`,`kind`,`paid_on`,`amount`,`interest`,`balance_before`,`balance_after`,`note`,`created_at`,`known_before` "
    "FROM `payments` WHERE `debt_id` = ? ORDER BY `id` DESC LIMIT 1";
constexpr const char* kDeleteEntry = "DELETE FROM `payments` WHERE `id` = ?";
constexpr const char* kHasEntries = "SELECT count(*) FROM `payments` WHERE `debt_id` = ?";
constexpr const char* kEntriesOfDebt =
    "SELECT `id`,`debt_id`,`kind`,`paid_on`,`amount`,`interest`,`balance_before`,`balance_after`,`note`,`created_at` "
    "FROM `payments` WHERE `debt_id` = ? ORDER BY `paid_on` DESC, `id` DESC";
constexpr const char* kEveryEntry =
    "SELECT `id`,`debt_id`,`kind`,`paid_on`,`amount`,`interest`,`balance_before`,`balance_after`,`note`,`created_at` "
    "FROM `payments` ORDER BY `paid_on` DESC, `id` DESC";
constexpr const char* kEntryBalances =
    "SELECT `id`,`debt_id`,`paid_on`,`amount`,`balance_before`,`balance_after`,`kind` FROM `payments`";
// As many rows as that, or fewer: what the lists are made room for at once.
constexpr const char* kLargestPaymentId = "SELECT max(`id`) FROM `payments`";
constexpr const char* kDebtTotals = "SELECT `id`,`total` FROM `go_bills`";
constexpr const char* kGoBillsExists =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'go_bills'";

// A refusal: the user's request cannot be done, and nothing was written.
struct Refusal {
  std::string text;
};

// What one unit of work gives: a value, or a refusal to pass on as it is.
template <typename Value>
using Outcome = std::variant<Value, Refusal>;

bool Exists(SQLite::Database& database, const char* countSql) {
  SQLite::Statement query(database, countSql);
  return query.executeStep() && query.getColumn(0).getInt() > 0;
}

// Runs `work` on a fresh connection to `path`. A database error is logged (the statement in
// the database diagnostics, the reason in the levelled log) and becomes a failure naming
// `operation`; a refusal becomes a failure with its own text, unlogged.
template <typename Value, typename Work>
base::StatusOr<Value> OnDatabase(const std::string& path, std::string_view operation, Work&& work) {
  debt::OpenedDatabase opened = debt::OpenDatabase(path, debt::WhenMissing::Fail);
  std::string failure;
  if (opened.status.ok()) {
    const char* sql = "BEGIN";
    try {
      Outcome<Value> outcome = work(*opened.database, sql);
      if (auto* refusal = std::get_if<Refusal>(&outcome)) return base::Status::Failure(std::move(refusal->text));
      return std::get<Value>(std::move(outcome));
    } catch (const SQLite::Exception& error) {
      debt::ReportFailedStatement(sql, error.what());
      failure = error.what();
    }
  } else {
    failure = opened.status.message();
  }
  std::string text(operation);
  text += " " + path + ": " + failure;
  base::LogError(text);
  return base::Status::Failure(std::move(text));
}

Entry ReadEntry(SQLite::Statement& row) {
  Entry entry;
  entry.id = row.getColumn(0).getInt64();
  entry.debtId = row.getColumn(1).getInt64();
  entry.kind = row.getColumn(2).getString();
  entry.paidOn = row.getColumn(3).getString();
  entry.amount = row.getColumn(4).getString();
  entry.interest = row.getColumn(5).getString();
  entry.balanceBefore = row.getColumn(6).getString();
  entry.balanceAfter = row.getColumn(7).getString();
  entry.note = row.getColumn(8).getString();
  entry.createdAt = row.getColumn(9).getString();
  return entry;
}

std::string Money(Cents cents) {
  std::string text = base::GroupedCentsText(cents);
  return cents < 0 ? "-$" + text.substr(1) : "$" + text;
}

Refusal UnknownDebt(int64_t debtId) { return {"There is no debt with id " + std::to_string(debtId) + "."}; }

void WriteTotal(SQLite::Database& database, int64_t debtId, const std::string& total) {
  SQLite::Statement update(database, debt::statements::kUpdateTotal);
  update.bind(1, total);
  update.bind(2, debtId);
  update.exec();
}

// Amounts this store wrote look like -?digits.dd: read those straight away, anything else
// (a file changed by hand) by the page's rule.
std::optional<Cents> StoredCents(const char* text) {
  const char* p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  Cents whole = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9' && digits < 15; ++p, ++digits) whole = whole * 10 + (*p - '0');
  if (digits > 0 && p[0] == '.' && p[1] >= '0' && p[1] <= '9' && p[2] >= '0' && p[2] <= '9' && p[3] == '\0') {
    const Cents cents = whole * 100 + (p[1] - '0') * 10 + (p[2] - '0');
    return negative ? -cents : cents;
  }
  return base::ReadCents(text);
}

// The ledger's tables and index, and the newer columns of a `payments` table from before.
void CreateLedgerTables(SQLite::Database& database, const char*& sql) {
  sql = kCreateEntriesTable;
  database.exec(kCreateEntriesTable);
  sql = kCreateEntriesIndex;
  database.exec(kCreateEntriesIndex);
  sql = kEntriesColumns;
  std::vector<std::string> columns;
  {
    SQLite::Statement query(database, kEntriesColumns);
    while (query.executeStep()) columns.push_back(query.getColumn(0).getString());
  }
  for (const auto& column : kNewerColumns) {
    if (std::find(columns.begin(), columns.end(), column.name) != columns.end()) continue;
    sql = column.add;
    database.exec(column.add);
  }
  sql = debt::statements::kCreateBalanceDatesTable;
  database.exec(debt::statements::kCreateBalanceDatesTable);
}

void SetBalanceDate(SQLite::Database& database, const char*& sql, int64_t debtId, const std::string& day) {
  sql = debt::statements::kSetBalanceDate;
  SQLite::Statement set(database, debt::statements::kSetBalanceDate);
  set.bind(1, debtId);
  set.bind(2, day);
  set.exec();
}

// The intro of the debt's stored terms, through the last day of its last month; with whether
// it defers its interest.
std::optional<IntroTerm> IntroOf(SQLite::Database& database, const char*& sql, int64_t debtId, bool& deferred) {
  sql = "SELECT `terms` FROM `debt_terms`";
  const std::optional<std::string> terms = debt::ReadTermsOf(database, debtId);
  if (!terms) return std::nullopt;
  const nlohmann::json parsed = nlohmann::json::parse(*terms, nullptr, false);
  const auto intro = parsed.is_object() ? parsed.find("intro") : parsed.end();
  if (intro == parsed.end() || !intro->is_object() || !intro->contains("until") || !(*intro)["until"].is_string()) {
    return std::nullopt;
  }
  const std::string until = (*intro)["until"].get<std::string>();
  const std::optional<base::Date> first = ReadDate(until + "-01");
  if (!first) return std::nullopt;
  const auto rate = intro->find("rate");
  const std::string rateText = rate == intro->end() || !rate->is_string() ? "0" : rate->get<std::string>();
  deferred = intro->value("deferred", false);
  const std::chrono::year_month_day_last last{std::chrono::year(first->year) / std::chrono::month(first->month) /
                                              std::chrono::last};
  return IntroTerm{ReadRate(rateText), {first->year, first->month, static_cast<int>(unsigned(last.day()))}};
}

// The debt as stored, with the interest its balance earns up to the day asked about.
struct Standing {
  debt::GoBill bill;
  Estimate estimate;
};

// "so it cannot take a charge": what a total that is not a number stops.
std::string Stopped(Kind kind) { return std::string("so it cannot take a ") + KindName(kind); }

// The debt `debtId` and its interest up to `on`. `stopped` says what a total that is not a
// number stops; `tablesReady` tells that the balance dates' table is there.
Outcome<Standing> StandingOf(SQLite::Database& database, const char*& sql, int64_t debtId, const base::Date& on,
                             const std::string& stopped, bool tablesReady) {
  std::optional<debt::GoBill> bill;
  std::optional<base::Date> from;
  if (tablesReady) {
    sql = debt::statements::kSelectOneWithBalanceDate;
    SQLite::Statement query(database, debt::statements::kSelectOneWithBalanceDate);
    query.bind(1, debtId);
    if (query.executeStep()) {
      bill = debt::ReadRow(query);
      if (!query.getColumn(8).isNull()) from = ReadDate(query.getColumn(8).getString());
    }
  } else {
    sql = debt::statements::kSelectOne;
    bill = debt::ReadSQLiteDebt(database, debtId);
    sql = debt::statements::kBalanceDatesTableExists;
    if (bill && Exists(database, debt::statements::kBalanceDatesTableExists)) {
      sql = debt::statements::kSelectBalanceDate;
      SQLite::Statement known(database, debt::statements::kSelectBalanceDate);
      known.bind(1, debtId);
      if (known.executeStep()) from = ReadDate(known.getColumn(0).getString());
    }
  }
  if (!bill) return UnknownDebt(debtId);
  const std::optional<Cents> balance = base::ReadCents(bill->Total);
  if (!balance) {
    return Refusal{"The Total Amount of " + bill->Name + " (\"" + bill->Total + "\") is not a number, " + stopped +
                   ". Edit the debt to give it one."};
  }
  Estimate estimate;
  estimate.balance = *balance;
  estimate.rate = ReadRate(bill->Interest);
  estimate.from = from;
  if (estimate.from) {
    if (on < *estimate.from) {
      return Refusal{"The balance of " + bill->Name + " is known as of " + base::DateText(*estimate.from) +
                     "; an entry cannot be dated before it."};
    }
    estimate.days = base::DaysFrom(*estimate.from, on);
    bool deferred = false;
    const std::optional<IntroTerm> intro = IntroOf(database, sql, debtId, deferred);
    estimate.interest = InterestOverDays(estimate.balance, *estimate.from, on, estimate.rate, intro, &estimate.rates);
    // A deferred intro's charge-back is the statement's to bring, in the month after it ends.
    const int afterIntro = intro ? intro->last.year * 12 + intro->last.month : -1;
    estimate.deferredEnded = deferred && estimate.balance > 0 && on.year * 12 + on.month - 1 == afterIntro;
  }
  return Standing{*std::move(bill), estimate};
}

// The Total Amount after `posting`, once `interest` is added; or why it cannot be.
Outcome<Cents> Apply(const Posting& posting, const Standing& standing, Cents interest) {
  const Cents owed = standing.estimate.balance + interest;
  Cents after = posting.amount;
  if (posting.kind == Kind::Payment) {
    if (posting.amount > owed) {
      return Refusal{"The payment of " + Money(posting.amount) + " pays more than the " + Money(owed) + " owed on " +
                     base::LongDateText(posting.on) + ". To pay off more than is owed, edit the balance."};
    }
    after = owed - posting.amount;
  } else if (posting.kind == Kind::Charge) {
    after = owed + posting.amount;
  }
  if (after > base::kMaxAmount) {
    return Refusal{"The balance of " + standing.bill.Name + " would be more than " + Money(base::kMaxAmount) + "."};
  }
  return after;
}

// An edit of the total is recorded as a "correction", which no posting can make.
std::string NounOf(const std::string& kindName) {
  return KindNamed(kindName) || kindName == "correction" ? kindName : "entry";
}

// "the charge of $45.10", "the statement balance of $13,182.40": an entry as a refusal names it.
std::string EntryPhrase(const Entry& entry) {
  const std::optional<Kind> kind = KindNamed(entry.kind);
  if (kind == Kind::Statement) {
    return "the statement balance of " + Money(base::ReadCents(entry.balanceAfter).value_or(0));
  }
  return "the " + NounOf(entry.kind) + " of " + Money(base::ReadCents(entry.amount).value_or(0));
}

}  // namespace

std::optional<base::Date> ReadDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int value[3] = {0, 0, 0};
  const size_t starts[3] = {0, 5, 8};
  const size_t ends[3] = {4, 7, 10};
  for (int part = 0; part < 3; ++part) {
    for (size_t at = starts[part]; at < ends[part]; ++at) {
      if (text[at] < '0' || text[at] > '9') return std::nullopt;
      value[part] = value[part] * 10 + (text[at] - '0');
    }
  }
  const std::chrono::year_month_day date{std::chrono::year(value[0]), std::chrono::month(value[1]),
                                         std::chrono::day(value[2])};
  if (!date.ok()) return std::nullopt;
  return base::Date{value[0], value[1], value[2]};
}

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Payment: return "payment";
    case Kind::Charge: return "charge";
    case Kind::Statement: return "statement";
  }
  return "payment";
}

std::optional<Kind> KindNamed(std::string_view name) {
  for (const Kind kind : {Kind::Payment, Kind::Charge, Kind::Statement}) {
    if (name == KindName(kind)) return kind;
  }
  return std::nullopt;
}

MicroPercent ReadRate(std::string_view text) {
  constexpr MicroPercent kMaxRate = 10'000'000'000;  // 10,000% a year
  const std::optional<int64_t> rate = base::ScaledValue(base::ReadLeadingNumber(text), 6, kMaxRate);
  return rate && *rate > 0 ? *rate : 0;
}

Cents SimpleInterest(Cents balance, MicroPercent rate, int64_t days) {
  if (balance <= 0 || rate <= 0 || days <= 0) return 0;
  // balance x (rate / 1e6) / 100 x days / 365, in 128 bits: the product reaches 1e30.
  constexpr __int128 kDivisor = static_cast<__int128>(100) * 365 * 1'000'000;
  const __int128 product = static_cast<__int128>(balance) * rate * days;
  return static_cast<Cents>((product + kDivisor / 2) / kDivisor);
}

Cents InterestOverDays(Cents balance, const base::Date& from, const base::Date& on, MicroPercent own,
                       const std::optional<IntroTerm>& intro, std::vector<RateDays>* rates) {
  const int64_t days = std::max<int64_t>(base::DaysFrom(from, on), 0);
  // The days up to and including the intro's last day come first.
  const int64_t introDays = intro ? std::clamp<int64_t>(base::DaysFrom(from, intro->last) + 1, 0, days) : 0;
  const RateDays parts[] = {{intro ? intro->rate : 0, introDays}, {own, days - introDays}};
  __int128 rateDays = 0;
  for (const RateDays& part : parts) {
    if (part.days == 0) continue;
    rateDays += static_cast<__int128>(std::max<MicroPercent>(part.rate, 0)) * part.days;
    if (rates) rates->push_back(part);
  }
  if (balance <= 0) return 0;
  constexpr __int128 kDivisor = static_cast<__int128>(100) * 365 * 1'000'000;
  const __int128 product = static_cast<__int128>(balance) * rateDays;
  return static_cast<Cents>((product + kDivisor / 2) / kDivisor);
}

void CreateLedgerTables(SQLite::Database& database) {
  const char* sql = nullptr;
  CreateLedgerTables(database, sql);
}

base::StatusOr<bool> EnsureLedgerTables(const std::string& path) {
  return OnDatabase<bool>(path, "prepare the ledger in", [](SQLite::Database& database, const char*& sql) -> Outcome<bool> {
    sql = "BEGIN IMMEDIATE";
    SQLite::Transaction transaction(database, SQLite::TransactionBehavior::IMMEDIATE);
    sql = kGoBillsExists;
    if (!Exists(database, kGoBillsExists)) return false;
    CreateLedgerTables(database, sql);
    sql = "COMMIT";
    transaction.commit();
    return true;
  });
}

base::StatusOr<Estimate> EstimateOn(const std::string& path, int64_t debtId, const base::Date& on, bool tablesReady) {
  return OnDatabase<Estimate>(path, "estimate the interest in", [&](SQLite::Database& database, const char*& sql) -> Outcome<Estimate> {
    sql = "BEGIN";
    SQLite::Transaction transaction(database, SQLite::TransactionBehavior::DEFERRED);
    Outcome<Standing> standing = StandingOf(database, sql, debtId, on, "so no interest can be estimated on it", tablesReady);
    if (auto* refusal = std::get_if<Refusal>(&standing)) return std::move(*refusal);
    return std::get<Standing>(standing).estimate;
  });
}

base::StatusOr<debt::GoBill> Post(const std::string& path, const Posting& posting, const std::string& createdAt,
                                  bool tablesReady) {
  return OnDatabase<debt::GoBill>(path, "post an entry in", [&](SQLite::Database& database, const char*& sql) -> Outcome<debt::GoBill> {
    sql = "BEGIN IMMEDIATE";
    SQLite::Transaction transaction(database, SQLite::TransactionBehavior::IMMEDIATE);
    Outcome<Standing> read = StandingOf(database, sql, posting.debtId, posting.on, Stopped(posting.kind), tablesReady);
    if (auto* refusal = std::get_if<Refusal>(&read)) return std::move(*refusal);
    Standing& standing = std::get<Standing>(read);
    const Cents before = standing.estimate.balance;
    const Cents interest = posting.interest.value_or(standing.estimate.interest);
    Outcome<Cents> applied = Apply(posting, standing, interest);
    if (auto* refusal = std::get_if<Refusal>(&applied)) return std::move(*refusal);
    const Cents after = std::get<Cents>(applied);
    // What the row keeps as its amount: a statement's other changes, else what was paid or charged.
    const Cents amount = posting.kind == Kind::Statement ? after - (before + interest) : posting.amount;
    if (!tablesReady) CreateLedgerTables(database, sql);
    const std::string afterText = base::CentsText(after);
    sql = debt::statements::kUpdateTotal;
    WriteTotal(database, posting.debtId, afterText);
    sql = kInsertEntry;
    SQLite::Statement insert(database, kInsertEntry);
    const std::string onText = base::DateText(posting.on);
    insert.bind(1, posting.debtId);
    insert.bind(2, onText);
    insert.bind(3, base::CentsText(amount));
    insert.bind(4, base::CentsText(before));
    insert.bind(5, afterText);
    insert.bind(6, createdAt);
    insert.bind(7, KindName(posting.kind));
    insert.bind(8, base::CentsText(interest));
    insert.bind(9, posting.note);
    if (standing.estimate.from) insert.bind(10, base::DateText(*standing.estimate.from));
    else insert.bind(10);
    insert.exec();
    SetBalanceDate(database, sql, posting.debtId, onText);
    sql = "COMMIT";
    transaction.commit();
    standing.bill.Total = afterText;
    return std::move(standing.bill);
  });
}

base::StatusOr<debt::GoBill> SetBalanceDateOf(const std::string& path, int64_t debtId, const base::Date& on) {
  return OnDatabase<debt::GoBill>(path, "set a balance date in", [&](SQLite::Database& database, const char*& sql) -> Outcome<debt::GoBill> {
    sql = "BEGIN IMMEDIATE";
    SQLite::Transaction transaction(database, SQLite::TransactionBehavior::IMMEDIATE);
    sql = debt::statements::kSelectOne;
    std::optional<debt::GoBill> bill = debt::ReadSQLiteDebt(database, debtId);
    if (!bill) return UnknownDebt(debtId);
    CreateLedgerTables(database, sql);
    sql = kHasEntries;
    SQLite::Statement entries(database, kHasEntries);
    entries.bind(1, debtId);
    if (entries.executeStep() && entries.getColumn(0).getInt64() > 0) {
      return Refusal{bill->Name + " has entries; its balance date follows them."};
    }
    SetBalanceDate(database, sql, debtId, base::DateText(on));
    sql = "COMMIT";
    transaction.commit();
    return *std::move(bill);
  });
}

base::StatusOr<debt::GoBill> UndoLatestEntry(const std::string& path, int64_t debtId) {
  return OnDatabase<debt::GoBill>(path, "undo an entry in", [&](SQLite::Database& database, const char*& sql) -> Outcome<debt::GoBill> {
    sql = "BEGIN IMMEDIATE";
    SQLite::Transaction transaction(database, SQLite::TransactionBehavior::IMMEDIATE);
    sql = debt::statements::kSelectOne;
    std::optional<debt::GoBill> bill = debt::ReadSQLiteDebt(database, debtId);
    if (!bill) return UnknownDebt(debtId);
    const Refusal nothingToUndo{"There is no entry of " + bill->Name + " to undo."};
    sql = debt::statements::kPaymentsTableExists;
    if (!Exists(database, debt::statements::kPaymentsTableExists)) return nothingToUndo;
    sql = kLatestEntry;
    SQLite::Statement latest(database, kLatestEntry);
    latest.bind(1, debtId);
    if (!latest.executeStep()) return nothingToUndo;
    const Entry entry = ReadEntry(latest);
    const std::optional<std::string> knownBefore =
        latest.getColumn(10).isNull() ? std::nullopt : std::optional(latest.getColumn(10).getString());
    latest.reset();
    const std::optional<Cents> total = base::ReadCents(bill->Total);
    const std::optional<Cents> after = base::ReadCents(entry.balanceAfter);
    if (!total || total != after) {
      return Refusal{"The Total Amount of " + bill->Name + " was edited after " + EntryPhrase(entry) + " on " +
                     entry.paidOn + " (it is \"" + bill->Total + "\", not " + entry.balanceAfter + "), so that " +
                     NounOf(entry.kind) + " can no longer be undone."};
    }
    sql = debt::statements::kUpdateTotal;
    WriteTotal(database, debtId, entry.balanceBefore);
    sql = kDeleteEntry;
    SQLite::Statement remove(database, kDeleteEntry);
    remove.bind(1, entry.id);
    remove.exec();
    if (knownBefore) {
      SetBalanceDate(database, sql, debtId, *knownBefore);
    } else if (Exists(database, debt::statements::kBalanceDatesTableExists)) {
      sql = debt::statements::kDeleteBalanceDate;
      SQLite::Statement forget(database, debt::statements::kDeleteBalanceDate);
      forget.bind(1, debtId);
      forget.exec();
    }
    sql = "COMMIT";
    transaction.commit();
    bill->Total = entry.balanceBefore;
    return *std::move(bill);
  });
}

base::StatusOr<std::vector<Entry>> EntriesOf(const std::string& path, std::optional<int64_t> debtId) {
  using Entries = std::vector<Entry>;
  return OnDatabase<Entries>(path, "read the entries in", [&](SQLite::Database& database, const char*& sql) -> Outcome<Entries> {
    sql = "BEGIN";
    SQLite::Transaction transaction(database, SQLite::TransactionBehavior::DEFERRED);
    if (debtId) {
      sql = debt::statements::kSelectOne;
      if (!debt::ReadSQLiteDebt(database, *debtId)) return UnknownDebt(*debtId);
    }
    Entries entries;
    sql = debt::statements::kPaymentsTableExists;
    if (!Exists(database, debt::statements::kPaymentsTableExists)) return entries;
    sql = debtId ? kEntriesOfDebt : kEveryEntry;
    SQLite::Statement query(database, sql);
    if (debtId) query.bind(1, *debtId);
    while (query.executeStep()) entries.push_back(ReadEntry(query));
    return entries;
  });
}

base::StatusOr<std::vector<MonthOwed>> OwedByMonth(const std::string& path) {
  using Months = std::vector<MonthOwed>;
  return OnDatabase<Months>(path, "read the entries in", [&](SQLite::Database& database, const char*& sql) -> Outcome<Months> {
    struct Step {
      int64_t debtId;
      uint32_t date;  // YYYYMMDD
      Cents amount;
      Cents before;
      Cents after;
      bool payment;
    };
    sql = "BEGIN";
    SQLite::Transaction transaction(database, SQLite::TransactionBehavior::DEFERRED);
    Months months;
    sql = debt::statements::kPaymentsTableExists;
    if (!Exists(database, debt::statements::kPaymentsTableExists)) return months;
    // Each debt's balance as last counted; a debt without payments keeps its total.
    std::unordered_map<int64_t, std::optional<Cents>> balances;
    balances.reserve(1024);
    sql = kDebtTotals;
    SQLite::Statement totals(database, kDebtTotals);
    while (totals.executeStep()) {
      balances[totals.getColumn(0).getInt64()] = StoredCents(totals.getColumn(1).getText());
    }
    // In the order of recording (the table's own order), then sorted by date keeping that order
    // within a day: the key is the date above the step's place.
    std::vector<Step> steps;
    std::vector<uint64_t> order;
    sql = kLargestPaymentId;
    {
      SQLite::Statement largest(database, kLargestPaymentId);
      if (largest.executeStep() && largest.getColumn(0).getInt64() > 0) {
        const auto expected = static_cast<size_t>(std::min<int64_t>(largest.getColumn(0).getInt64(), 10'000'000));
        steps.reserve(expected);
        order.reserve(expected);
      }
    }
    // Through the C API: a hundred thousand rows of seven columns are read here, and a column
    // read through the wrapper shares ownership of its statement each time.
    sql = kEntryBalances;
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(database.getHandle(), kEntryBalances, -1, &prepared, nullptr) != SQLITE_OK) {
      throw SQLite::Exception(database.getHandle(), sqlite3_errcode(database.getHandle()));
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> query(prepared, sqlite3_finalize);
    const auto text = [&](int column) { return reinterpret_cast<const char*>(sqlite3_column_text(prepared, column)); };
    int stepped = SQLITE_ROW;
    while ((stepped = sqlite3_step(prepared)) == SQLITE_ROW) {
      const int64_t debtId = sqlite3_column_int64(prepared, 1);
      const char* paidOn = text(2);
      const std::optional<base::Date> date = paidOn ? ReadDate(paidOn) : std::nullopt;
      const char* amountText = text(3);
      const char* beforeText = text(4);
      const char* afterText = text(5);
      if (!date || !amountText || !beforeText || !afterText) continue;
      const auto amount = StoredCents(amountText);
      const auto before = StoredCents(beforeText);
      const auto after = StoredCents(afterText);
      // Only rows of known debts, as this store writes them.
      if (!amount || !before || !after || !balances.contains(debtId)) continue;
      const uint32_t day = static_cast<uint32_t>(date->year * 10000 + date->month * 100 + date->day);
      order.push_back(uint64_t{day} << 32 | steps.size());
      const char* kind = text(6);
      steps.push_back({debtId, day, *amount, *before, *after, !kind || std::strcmp(kind, "payment") == 0});
    }
    if (stepped != SQLITE_DONE) throw SQLite::Exception(database.getHandle(), stepped);
    std::sort(order.begin(), order.end());
    // Before its first entry, a debt with entries owed that entry's balance before.
    for (auto key = order.rbegin(); key != order.rend(); ++key) {
      const Step& step = steps[*key & 0xffffffff];
      balances[step.debtId] = step.before;
    }
    const auto counted = [](Cents balance) { return std::max<Cents>(balance, 0); };
    Cents owed = 0;
    for (const auto& [id, balance] : balances) owed += balance ? counted(*balance) : 0;
    uint32_t month = 0;  // YYYYMM of months.back()
    for (const uint64_t key : order) {
      const Step& step = steps[key & 0xffffffff];
      std::optional<Cents>& balance = balances[step.debtId];
      owed += counted(step.after) - counted(*balance);
      balance = step.after;
      if (months.empty() || step.date / 100 != month) {
        month = step.date / 100;
        char text[16];
        std::snprintf(text, sizeof text, "%04u-%02u", month / 100, month % 100);
        months.push_back({text, 0, 0, 0});
      }
      months.back().owed = owed;
      if (!step.payment) continue;
      months.back().paid += step.amount;
      ++months.back().payments;
    }
    return months;
  });
}

}  // namespace ledger
