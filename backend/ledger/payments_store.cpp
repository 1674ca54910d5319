/*
 * Keeps the ledger in the debts' SQLite file: it estimates interest, posts, imports and undoes
 * entries, and reads them back as lists and monthly totals. OnDatabase opens the file for the
 * public calls and turns refusals and database errors into statuses. A posting is read by
 * StandingOf, checked by Apply and then written; an import goes through ReadImportStanding, the
 * caller's plan and RowsOfPlan before its first row is written. Each entry keeps the balance and
 * balance date from before it, which is what an undo restores. Entries and the debt's new total
 * are written in one transaction, so they must keep changing together.
 */
#include "backend/ledger/payments_store.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <variant>

#include "backend/debt/debt_rows.hpp"
#include "backend/debt/sqlite_statements.hpp"
#include "backend/debt/terms_store.hpp"
#include "backend/store/connection.hpp"
#include "base/clock.hpp"
#include "base/json_string.hpp"
#include "base/log.hpp"

namespace ledger {
namespace {

// Post binds these ten values by position. The last, `known_before`, is the debt's balance date
// from before the entry, or NULL when it had none; undoing the entry puts it back.
constexpr const char* kInsertEntry =
    "INSERT INTO `payments` (`debt_id`,`paid_on`,`amount`,`balance_before`,`balance_after`,`created_at`,`kind`,"
    "`interest`,`note`,`known_before`) VALUES (?,?,?,?,?,?,?,?,?,?)";
// The latest entry is the one recorded last, by id, not the one with the latest day. The first ten
// columns follow the order ReadEntry expects, and `known_before` is read separately. With eleven
// columns, the row stays below the count at which ReadEntry looks for an import.
constexpr const char* kLatestEntry =
    "SELECT `id`,`debt_id`,`kind`,`paid_on`,`amount`,`interest`,`balance_before`,`balance_after`,`note`,`created_at`,"
    "`known_before` FROM `payments` WHERE `debt_id` = ? ORDER BY `id` DESC LIMIT 1";
// The import that posted an entry, when one did and is on record.
constexpr const char* kImportOfEntry =
    "SELECT i.`id`,i.`total_before`,i.`known_before` FROM `imported_entries` e JOIN `statement_imports` i "
    "ON i.`id` = e.`import_id` WHERE e.`entry_id` = ? AND e.`debt_id` = ?";
constexpr const char* kDeleteEntry = "DELETE FROM `payments` WHERE `id` = ?";
constexpr const char* kHasEntries = "SELECT count(*) FROM `payments` WHERE `debt_id` = ?";
// An entry with the import that posted it, if any; a file without the imports' tables (one
// no import was made in) is read without them.
#define TALLOWIN_ENTRY_COLUMNS                                                                                    \
  "SELECT p.`id`,p.`debt_id`,p.`kind`,p.`paid_on`,p.`amount`,p.`interest`,p.`balance_before`,p.`balance_after`," \
  "p.`note`,p.`created_at`,i.`id`,i.`statement_on`,i.`entries` FROM `payments` p "                                \
  "LEFT JOIN `imported_entries` e ON e.`entry_id` = p.`id` AND e.`debt_id` = p.`debt_id` "                        \
  "LEFT JOIN `statement_imports` i ON i.`id` = e.`import_id` "
#define TALLOWIN_PLAIN_ENTRY_COLUMNS                                                                              \
  "SELECT p.`id`,p.`debt_id`,p.`kind`,p.`paid_on`,p.`amount`,p.`interest`,p.`balance_before`,p.`balance_after`," \
  "p.`note`,p.`created_at` FROM `payments` p "
// Makes a pair of queries with the same ending: index 0 for a file without the import tables,
// index 1 for one that has them. Readers pick the index with HasTable, so the order of the two
// must stay as it is.
#define TALLOWIN_ENTRY_QUERIES(name, rest) \
  constexpr const char* name[2] = {TALLOWIN_PLAIN_ENTRY_COLUMNS rest, TALLOWIN_ENTRY_COLUMNS rest};
// Newest day first. Entries of the same day are told apart by id, the one recorded last coming
// first.
TALLOWIN_ENTRY_QUERIES(kEntriesOfDebt, "WHERE p.`debt_id` = ? ORDER BY p.`paid_on` DESC, p.`id` DESC")
TALLOWIN_ENTRY_QUERIES(kEveryEntry, "ORDER BY p.`paid_on` DESC, p.`id` DESC")
// The largest id of each debt's entries, found on the (debt_id, id) index.
TALLOWIN_ENTRY_QUERIES(kLatestOfEveryDebt,
                       "WHERE p.`id` IN (SELECT max(`id`) FROM `payments` GROUP BY `debt_id`) ORDER BY p.`debt_id`")
#undef TALLOWIN_ENTRY_QUERIES
#undef TALLOWIN_PLAIN_ENTRY_COLUMNS
#undef TALLOWIN_ENTRY_COLUMNS
constexpr const char* kOriginsOfDebt =
    "SELECT `origin` FROM `imported_entries` WHERE `debt_id` = ? AND `origin` IS NOT NULL";
constexpr const char* kRememberedChoices = "SELECT `choices` FROM `import_choices` WHERE `debt_id` = ?";
// Keeps one row of choices for each debt: a later import replaces the text of the earlier one. The
// conflict clause relies on `debt_id` being unique in the table.
constexpr const char* kRememberChoices =
    "INSERT INTO `import_choices` (`debt_id`,`choices`) VALUES (?,?) "
    "ON CONFLICT(`debt_id`) DO UPDATE SET `choices` = excluded.`choices`";
// `total_before` and `known_before` hold the debt's state from before the whole import, so an undo
// can go back there in one step even when the plan began from another balance.
constexpr const char* kInsertImport =
    "INSERT INTO `statement_imports` (`debt_id`,`statement_on`,`file_name`,`entries`,`total_before`,`known_before`,"
    "`started`,`created_at`) VALUES (?,?,?,?,?,?,?,?)";
// Interest is fixed at '0.00' because an imported statement brings its interest as entries of its
// own, and none is estimated between them. With one placeholder fewer than the posting insert, the
// note is value 8 here and the earlier balance date value 9.
constexpr const char* kInsertImportedEntry =
    "INSERT INTO `payments` (`debt_id`,`paid_on`,`amount`,`balance_before`,`balance_after`,`created_at`,`kind`,"
    "`interest`,`note`,`known_before`) VALUES (?,?,?,?,?,?,?,'0.00',?,?)";
constexpr const char* kInsertEntryOrigin =
    "INSERT INTO `imported_entries` (`entry_id`,`debt_id`,`import_id`,`origin`) VALUES (?,?,?,?)";
// Finds the entries through `imported_entries`, so it has to run before the links themselves are
// deleted; in the other order it would match nothing and leave the entries behind.
constexpr const char* kDeleteImportEntries =
    "DELETE FROM `payments` WHERE `id` IN (SELECT `entry_id` FROM `imported_entries` WHERE `import_id` = ?)";
constexpr const char* kDeleteImportOrigins = "DELETE FROM `imported_entries` WHERE `import_id` = ?";
constexpr const char* kDeleteEntryOrigin = "DELETE FROM `imported_entries` WHERE `entry_id` = ?";
constexpr const char* kDeleteImport = "DELETE FROM `statement_imports` WHERE `id` = ?";
// Takes whatever columns the table has, in id order, for EntryRows to pass on as they are stored.
constexpr const char* kEveryEntryAsStored = "SELECT * FROM `payments` ORDER BY `id`";
constexpr const char* kEntryBalances =
    "SELECT `id`,`debt_id`,`paid_on`,`amount`,`balance_before`,`balance_after`,`kind` FROM `payments`";
// As many rows as that, or fewer: what the lists are made room for at once.
constexpr const char* kLargestPaymentId = "SELECT max(`id`) FROM `payments`";

// A refusal: the user's request cannot be done, and nothing was written.
struct Refusal {
  std::string text;
};

// What one unit of work gives: a value, or a refusal to pass on as it is.
template <typename Value>
using Outcome = std::variant<Value, Refusal>;

// Runs `work` on a fresh connection to `path`, brought up to the ledger's tables (`need`:
// the statement imports' for the calls that read or write them). A database
// error is logged (the statement in the database diagnostics, the reason in the levelled
// log) and becomes a failure naming `operation`; a refusal becomes a failure with its own
// text, unlogged.
template <typename Value, typename Work>
base::StatusOr<Value> OnDatabase(const std::string& path, std::string_view operation, store::Access access,
                                 Work&& work, store::Version need = store::Version::Ledger) {
  // A file that cannot be opened skips the work and goes straight to the logged failure.
  store::Opened opened = store::Open(path, need, access);
  std::optional<Outcome<Value>> outcome;
  base::Status failed = opened.status;
  // The outcome is filled only when the work returns. If Guarded reports a failure it is still
  // empty, which is why it is read only after the status has been found good.
  if (failed.ok()) failed = store::Guarded([&] { outcome.emplace(work(*opened.connection)); });
  if (failed.ok()) {
    if (auto* refusal = std::get_if<Refusal>(&*outcome)) return base::Status::Failure(std::move(refusal->text));
    return std::get<Value>(std::move(*outcome));
  }
  // Operation names are phrases ending in "in", so that the path can follow: "post an entry in",
  // the path, then the reason.
  std::string text(operation);
  text += " " + path + ": " + failed.message();
  base::LogError(text);
  return base::Status::Failure(std::move(text));
}

// Reads by position, so a query passed here must begin with these ten columns in this order. The
// statement must be standing on a row.
Entry ReadEntry(store::Statement& row) {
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
  // Only the query that joins the imports has 13 columns. There, a NULL import id means the left
  // join found no import, and the entry's import fields stay as they were.
  if (row.getColumnCount() > 12 && !row.getColumn(10).isNull()) {
    entry.importId = row.getColumn(10).getInt64();
    entry.importOn = row.getColumn(11).getString();
    entry.importEntries = row.getColumn(12).getInt64();
  }
  return entry;
}

std::string Money(Cents cents) {
  // The grouped text of a negative amount starts with its minus sign, which is moved before the
  // dollar sign: -4510 cents reads "-$45.10".
  std::string text = base::GroupedCentsText(cents);
  return cents < 0 ? "-$" + text.substr(1) : "$" + text;
}

// A stored day as sentences write it; a day that does not read as one, as it is.
std::string ReadableDay(const std::string& stored) {
  const std::optional<base::Date> day = ReadDate(stored);
  return day ? base::LongDateText(*day) : stored;
}

Refusal UnknownDebt(int64_t debtId) {
  // An id below 1 can never be a debt's, so the text explains the valid range instead of saying
  // that the debt is missing.
  if (debtId <= 0) return {std::to_string(debtId) + " is not a debt's id (a whole number from 1 to 9223372036854775807)."};
  return {"There is no debt with id " + std::to_string(debtId) + "."};
}

// Amounts this store wrote look like -?digits.dd: read those straight away, anything else
// (a file changed by hand) by the page's rule.
std::optional<Cents> StoredCents(const char* text) {
  const char* p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  Cents whole = 0;
  int digits = 0;
  // At most 15 digits are taken, so the value in cents stays far below the 64-bit limit. A longer
  // number stops in front of another digit instead of the point, and falls through to the general
  // reader.
  for (; *p >= '0' && *p <= '9' && digits < 15; ++p, ++digits) whole = whole * 10 + (*p - '0');
  // The text must end right after two decimals. "13182.40" gives 1,318,240 cents here, while
  // "13182.4" goes to the general reader. The sign is kept apart, since "-0.50" has a whole part
  // of 0.
  if (digits > 0 && p[0] == '.' && p[1] >= '0' && p[1] <= '9' && p[2] >= '0' && p[2] <= '9' && p[3] == '\0') {
    const Cents cents = whole * 100 + (p[1] - '0') * 10 + (p[2] - '0');
    return negative ? -cents : cents;
  }
  return base::ReadCents(text);
}

// The intro of the debt's stored terms, through the last day of its last month; with whether
// it defers its interest.
std::optional<IntroTerm> IntroOf(store::Connection& connection, int64_t debtId, bool& deferred) {
  const std::optional<std::string> terms = debt::ReadTermsOf(connection, debtId);
  if (!terms) return std::nullopt;
  // With exceptions turned off, broken JSON gives a discarded value, which is not an object and so
  // counts as having no intro.
  const nlohmann::json parsed = nlohmann::json::parse(*terms, nullptr, false);
  const auto intro = parsed.is_object() ? parsed.find("intro") : parsed.end();
  if (intro == parsed.end() || !intro->is_object() || !intro->contains("until") || !(*intro)["until"].is_string()) {
    return std::nullopt;
  }
  // `until` names a month such as "2027-06". The added day lets ReadDate check it, and a text that
  // is not a month means no intro.
  const std::optional<base::Date> first = ReadDate((*intro)["until"].get<std::string>() + "-01");
  if (!first) return std::nullopt;
  const auto rate = intro->find("rate");
  const std::string rateText = rate == intro->end() || !rate->is_string() ? "0" : rate->get<std::string>();
  // Written only once a usable intro has been found, so the caller must set the flag to false
  // beforehand.
  deferred = intro->value("deferred", false);
  // The calendar type finds the month's length, leap years included: February 2028 ends on the
  // 29th.
  const std::chrono::year_month_day_last last{std::chrono::year(first->year) / std::chrono::month(first->month) /
                                              std::chrono::last};
  return IntroTerm{ReadRate(rateText).value_or(0), {first->year, first->month, static_cast<int>(unsigned(last.day()))}};
}

// The debt as stored, with the interest its balance earns up to the day asked about.
struct Standing {
  debt::GoBill bill;
  Estimate estimate;
};

// "so it cannot take a charge": what a total that is not a number stops.
std::string Stopped(Kind kind) { return std::string("so it cannot take a ") + KindName(kind); }

// The debt `debtId` and its interest up to `on`. `stopped` says what a total that is not a
// number stops.
Outcome<Standing> StandingOf(store::Connection& connection, int64_t debtId, const base::Date& on,
                             const std::string& stopped) {
  std::optional<debt::DatedDebt> dated = debt::ReadDatedDebt(connection, debtId);
  if (!dated) return UnknownDebt(debtId);
  std::optional<debt::GoBill> bill = std::move(dated->bill);
  const std::optional<base::Date> from = dated->balanceDate ? ReadDate(*dated->balanceDate) : std::nullopt;
  if (!bill) return UnknownDebt(debtId);
  // The total is text that may have been typed by hand. Without a number there is nothing to add
  // interest or an entry to, so the refusal tells the user which field to edit.
  const std::optional<Cents> balance = base::ReadCents(bill->Total);
  if (!balance) {
    return Refusal{"The Total Amount of " + bill->Name + " (" + base::QuotedForRefusal(bill->Total) + ") is not a number, " + stopped +
                   ". Edit the debt to give it one."};
  }
  // No rate comes back only when it is above the limit; a blank, unreadable or negative rate
  // counts as 0.
  const std::optional<MicroPercent> rate = ReadRate(bill->Interest);
  if (!rate) {
    return Refusal{"The Interest Rate of " + bill->Name + " (" + base::QuotedForRefusal(bill->Interest) +
                   ") is above 10,000% a year, " + stopped + ". Edit the debt to give it one."};
  }
  Estimate estimate;
  estimate.balance = *balance;
  estimate.rate = *rate;
  estimate.from = from;
  // Without a balance date there is no period to charge for: no day is refused, and the days,
  // rates and interest stay as the estimate starts out.
  if (estimate.from) {
    // The balance date itself is allowed and gives zero days. Earlier days are refused because the
    // stored balance says nothing about what was owed then.
    if (on < *estimate.from) {
      return Refusal{"The balance of " + bill->Name + " is known as of " + base::LongDateText(*estimate.from) +
                     "; an entry cannot be dated before it."};
    }
    estimate.days = base::DaysFrom(*estimate.from, on);
    bool deferred = false;
    const std::optional<IntroTerm> intro = IntroOf(connection, debtId, deferred);
    estimate.interest = InterestOverDays(estimate.balance, *estimate.from, on, estimate.rate, intro, &estimate.rates);
    // A deferred intro's charge-back is the statement's to bring, in the month after it ends.
    const int afterIntro = intro ? intro->last.year * 12 + intro->last.month : -1;
    // Months are numbered as year times 12 plus month, so taking 1 off the asked month tests
    // whether it directly follows the intro's last one, across a new year too. An intro ending in
    // December 2026 gives 24324, and January 2027 gives 24325 - 1. The -1 used for no intro
    // matches no month.
    estimate.deferredEnded = deferred && estimate.balance > 0 && on.year * 12 + on.month - 1 == afterIntro;
  }
  return Standing{*std::move(bill), estimate};
}

// The Total Amount after `posting`, once `interest` is added; or why it cannot be.
Outcome<Cents> Apply(const Posting& posting, const Standing& standing, Cents interest) {
  // The interest is added before the posting takes effect. With 13,400.00 and 72.84 of interest,
  // 13,472.84 is owed, and a payment of 500.00 leaves 12,972.84.
  const Cents owed = standing.estimate.balance + interest;
  // A statement keeps this value: its balance replaces what was owed instead of being added to it.
  Cents after = posting.amount;
  if (posting.kind == Kind::Payment) {
    // Paying exactly what is owed, interest included, is allowed and leaves 0.
    if (posting.amount > owed) {
      return Refusal{"The payment of " + Money(posting.amount) + " pays more than the " + Money(owed) + " owed on " +
                     base::LongDateText(posting.on) + ". To pay off more than is owed, edit the balance."};
    }
    after = owed - posting.amount;
  } else if (posting.kind == Kind::Charge || posting.kind == Kind::Interest) {
    after = owed + posting.amount;
  }
  // Checked for each kind, since unpaid interest alone can lift a balance over the limit.
  if (after > base::kMaxAmount) {
    return Refusal{"The balance of " + standing.bill.Name + " would be more than " + Money(base::kMaxAmount) + "."};
  }
  return after;
}

// An edit of the total is recorded as a "correction", which no posting can make.
std::string NounOf(const std::string& kindName) {
  // A kind this code does not know, as a file changed by hand may hold, is called an "entry", so
  // that sentences still read well.
  return KindNamed(kindName) || kindName == "correction" ? kindName : "entry";
}

// "the charge of $45.10", "the statement balance of $13,182.40": an entry as a refusal names it.
std::string EntryPhrase(const Entry& entry) {
  const std::optional<Kind> kind = KindNamed(entry.kind);
  // A statement is named by its resulting balance, because its stored amount is only the
  // difference it made beyond the interest.
  if (kind == Kind::Statement) {
    return "the statement balance of " + Money(base::ReadCents(entry.balanceAfter).value_or(0));
  }
  return "the " + NounOf(entry.kind) + " of " + Money(base::ReadCents(entry.amount).value_or(0));
}

// The debt as an import reads it, inside the caller's transaction.
Outcome<ImportStanding> ReadImportStanding(store::Connection& connection, int64_t debtId) {
  std::optional<debt::DatedDebt> dated = debt::ReadDatedDebt(connection, debtId);
  if (!dated) return UnknownDebt(debtId);
  ImportStanding standing;
  standing.bill = std::move(dated->bill);
  const std::optional<Cents> balance = base::ReadCents(standing.bill.Total);
  if (!balance) {
    return Refusal{"The Total Amount of " + standing.bill.Name + " (" + base::QuotedForRefusal(standing.bill.Total) +
                   ") is not a number, so it cannot take a statement. Edit the debt to give it one."};
  }
  standing.balance = *balance;
  // A stored date that does not read as one counts as no date, so the import is then not held to a
  // first day.
  if (dated->balanceDate) standing.balanceDate = ReadDate(*dated->balanceDate);
  store::Statement entries(connection, kHasEntries);
  entries.bind(1, debtId);
  // A count gives a row even for a debt without entries, so the number has to be looked at as
  // well.
  standing.hasEntries = entries.executeStep() && entries.getColumn(0).getInt64() > 0;
  // Gathers the origins already imported for this debt, so that the caller's plan can tell which
  // lines are new. NULL origins are left out by the query.
  store::Statement origins(connection, kOriginsOfDebt);
  origins.bind(1, debtId);
  while (origins.executeStep()) standing.origins.insert(origins.getColumn(0).getString());
  store::Statement remembered(connection, kRememberedChoices);
  remembered.bind(1, debtId);
  if (remembered.executeStep()) standing.remembered = remembered.getColumn(0).getString();
  return standing;
}

}  // namespace

std::optional<base::Date> ReadDate(std::string_view text) {
  // The length is checked first, so the fixed positions read below exist. Signs, spaces and
  // single-digit months fail here or at the digit check.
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
  // Digits alone do not make a date: the calendar rejects month 13 and 29 February 2027. No range
  // of years is set here; callers set their own.
  if (!date.ok()) return std::nullopt;
  return base::Date{value[0], value[1], value[2]};
}

// These words are stored in the `kind` column and sent to the page, and KindNamed compares against
// them. Changing one would leave rows already written with a kind that no longer reads.
const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Payment: return "payment";
    case Kind::Charge: return "charge";
    case Kind::Statement: return "statement";
    case Kind::Interest: return "interest";
  }
  return "payment";
}

std::optional<Kind> KindNamed(std::string_view name) {
  // A new kind must be added to this list as well as to KindName, or its stored name would not be
  // recognised. The match is exact, including case.
  for (const Kind kind : {Kind::Payment, Kind::Charge, Kind::Statement, Kind::Interest}) {
    if (name == KindName(kind)) return kind;
  }
  return std::nullopt;
}

std::optional<MicroPercent> ReadRate(std::string_view text) {
  // Rates are in millionths of a percent, so 10,000 times 1,000,000.
  constexpr MicroPercent kMaxRate = 10'000'000'000;  // 10,000% a year
  const base::LeadingNumber number = base::ReadLeadingNumber(text);
  // Blank, unreadable and negative rates earn nothing. "6.4" becomes 6,400,000, and only a rate
  // above the limit gives no value, which callers turn into a refusal.
  if (number.kind == base::LeadingNumber::Kind::NotANumber || number.negative) return 0;
  return base::ScaledValue(number, 6, kMaxRate);
}

Cents SimpleInterest(Cents balance, MicroPercent rate, int64_t days) {
  // A debt that owes nothing or is in credit earns no interest, and days running backwards do not
  // give any back.
  if (balance <= 0 || rate <= 0 || days <= 0) return 0;
  // balance x (rate / 1e6) / 100 x days / 365, in 128 bits: the product reaches 1e30.
  constexpr __int128 kDivisor = static_cast<__int128>(100) * 365 * 1'000'000;
  // The first factor is widened so that the whole product is worked out in 128 bits; widening the
  // result would be too late.
  const __int128 product = static_cast<__int128>(balance) * rate * days;
  // Adding half the divisor rounds to the nearest cent. 13,400.00 at 6.4% for 31 days comes to
  // about 7283.7 cents and gives 72.84.
  return static_cast<Cents>((product + kDivisor / 2) / kDivisor);
}

Cents InterestOverDays(Cents balance, const base::Date& from, const base::Date& on, MicroPercent own,
                       const std::optional<IntroTerm>& intro, std::vector<RateDays>* rates) {
  // Never below 0, which also keeps the limits of the clamp below in order.
  const int64_t days = std::max<int64_t>(base::DaysFrom(from, on), 0);
  // The days up to and including the intro's last day come first.
  const int64_t introDays = intro ? std::clamp<int64_t>(base::DaysFrom(from, intro->last) + 1, 0, days) : 0;
  // From 15 January to 15 February is 31 days. An intro ending on 31 January covers 17 of them,
  // its last day included, and the debt's own rate the other 14. An intro that ended before the
  // start covers none.
  const RateDays parts[] = {{intro ? intro->rate : 0, introDays}, {own, days - introDays}};
  __int128 rateDays = 0;
  for (const RateDays& part : parts) {
    // A period without days is left out of the listed rates, so a debt with no intro shows a
    // single rate.
    if (part.days == 0) continue;
    rateDays += static_cast<__int128>(std::max<MicroPercent>(part.rate, 0)) * part.days;
    if (rates) rates->push_back(part);
  }
  // Comes after the loop so that the caller still gets the rates and days when the balance earns
  // nothing.
  if (balance <= 0) return 0;
  constexpr __int128 kDivisor = static_cast<__int128>(100) * 365 * 1'000'000;
  const __int128 product = static_cast<__int128>(balance) * rateDays;
  // The parts are summed before this single rounding, so splitting a period adds no rounding of
  // its own. With 10,000.00 owed, 17 days at 0% and 14 at 18% give 69.04.
  return static_cast<Cents>((product + kDivisor / 2) / kDivisor);
}

base::StatusOr<bool> EnsureLedgerTables(const std::string& path) {
  // Opening the file with write access is what brings it up to the ledger's tables. The work only
  // reports whether the version got that far, so false means the file opened but is still older.
  return OnDatabase<bool>(path, "prepare the ledger in", store::Access::Write,
                          [](store::Connection& connection) -> Outcome<bool> {
                            return connection.Version() >= static_cast<int>(store::Version::Ledger);
                          });
}

base::StatusOr<Estimate> EstimateOn(const std::string& path, int64_t debtId, const base::Date& on) {
  return OnDatabase<Estimate>(path, "estimate the interest in", store::Access::Read,
                              [&](store::Connection& connection) -> Outcome<Estimate> {
    // One read transaction keeps the debt and its terms from the same state of the file, even if
    // another connection writes in between.
    store::Transaction transaction(connection, store::Transaction::Kind::Read);
    Outcome<Standing> standing = StandingOf(connection, debtId, on, "so no interest can be estimated on it");
    if (auto* refusal = std::get_if<Refusal>(&standing)) return std::move(*refusal);
    return std::get<Standing>(standing).estimate;
  });
}

base::StatusOr<debt::GoBill> Post(const std::string& path, const Posting& posting, const std::string& createdAt) {
  return OnDatabase<debt::GoBill>(path, "post an entry in", store::Access::Write,
                                  [&](store::Connection& connection) -> Outcome<debt::GoBill> {
    // The write transaction starts before the debt is read, so no other writer can change the
    // balance between the check and the update. The refusals below return before the commit and
    // leave the file as it was.
    store::Transaction transaction(connection, store::Transaction::Kind::Write);
    Outcome<Standing> read = StandingOf(connection, posting.debtId, posting.on, Stopped(posting.kind));
    if (auto* refusal = std::get_if<Refusal>(&read)) return std::move(*refusal);
    Standing& standing = std::get<Standing>(read);
    const Cents before = standing.estimate.balance;
    // Interest given with the posting wins, even when it is 0; the estimate is used only when none
    // was given.
    const Cents interest = posting.interest.value_or(standing.estimate.interest);
    Outcome<Cents> applied = Apply(posting, standing, interest);
    if (auto* refusal = std::get_if<Refusal>(&applied)) return std::move(*refusal);
    const Cents after = std::get<Cents>(applied);
    // What the row keeps as its amount: a statement's other changes, else what was paid or charged.
    const Cents amount = posting.kind == Kind::Statement ? after - (before + interest) : posting.amount;
    const std::string afterText = base::CentsText(after);
    const std::string onText = base::DateText(posting.on);
    // Moves the total and the balance date together. Interest up to this day is now part of the
    // balance, so the next estimate must start here or the same days would be charged twice.
    debt::MoveTotal(transaction, posting.debtId, afterText, onText);
    store::Statement insert(connection, kInsertEntry);
    insert.bind(1, posting.debtId);
    insert.bind(2, onText);
    // For a statement this can be negative: with 13,400.00 before and 72.84 of interest, a stated
    // 13,182.40 stores -290.44. Before plus interest plus amount then gives the balance after.
    insert.bind(3, base::CentsText(amount));
    insert.bind(4, base::CentsText(before));
    insert.bind(5, afterText);
    insert.bind(6, createdAt);
    insert.bind(7, KindName(posting.kind));
    insert.bind(8, base::CentsText(interest));
    insert.bind(9, posting.note);
    // The earlier balance date is kept for undo, as the total's move has just replaced it. A debt
    // that had none gets an empty value, which undo reads back as no date.
    if (standing.estimate.from) insert.bind(10, base::DateText(*standing.estimate.from));
    else insert.bind(10);
    insert.exec();
    transaction.Commit();
    // The record was read before the change, so its total is brought up to date by hand for the
    // answer.
    standing.bill.Total = afterText;
    return std::move(standing.bill);
  });
}

base::StatusOr<debt::GoBill> SetBalanceDateOf(const std::string& path, int64_t debtId, const base::Date& on) {
  return OnDatabase<debt::GoBill>(path, "set a balance date in", store::Access::Write,
                                  [&](store::Connection& connection) -> Outcome<debt::GoBill> {
    store::Transaction transaction(connection, store::Transaction::Kind::Write);
    std::optional<debt::GoBill> bill = debt::ReadDebt(connection, debtId);
    if (!bill) return UnknownDebt(debtId);
    store::Statement entries(connection, kHasEntries);
    entries.bind(1, debtId);
    // Checked inside the write transaction, so no entry can be added between this test and the new
    // date. Existing entries were charged up to their own days, and moving the date under them
    // would break that chain.
    if (entries.executeStep() && entries.getColumn(0).getInt64() > 0) {
      return Refusal{bill->Name + " has entries; its balance date follows them."};
    }
    debt::SetBalanceDate(connection, debtId, base::DateText(on));
    transaction.Commit();
    return *std::move(bill);
  });
}

base::StatusOr<debt::GoBill> UndoLatestEntry(const std::string& path, int64_t debtId) {
  return OnDatabase<debt::GoBill>(path, "undo an entry in", store::Access::Write,
                                  [&](store::Connection& connection) -> Outcome<debt::GoBill> {
    store::Transaction transaction(connection, store::Transaction::Kind::Write);
    std::optional<debt::GoBill> bill = debt::ReadDebt(connection, debtId);
    if (!bill) return UnknownDebt(debtId);
    const Refusal nothingToUndo{"There is no entry of " + bill->Name + " to undo."};
    store::Statement latest(connection, kLatestEntry);
    latest.bind(1, debtId);
    if (!latest.executeStep()) return nothingToUndo;
    const Entry entry = ReadEntry(latest);
    // Read while the statement still stands on its row; the reset below ends that, and only the
    // copied values are used afterwards.
    std::optional<std::string> knownBefore =
        latest.getColumn(10).isNull() ? std::nullopt : std::optional(latest.getColumn(10).getString());
    latest.reset();
    // The import that posted the entry; 0 for none. An entry whose import is not on record (a
    // backup carries entries, not imports) goes alone.
    const bool imports = connection.HasTable("imported_entries");
    // The values to restore start out as the entry's own, and are replaced if the entry turns out
    // to belong to an import.
    int64_t importId = 0;
    std::string totalBefore = entry.balanceBefore;
    if (imports) {
      store::Statement import(connection, kImportOfEntry);
      import.bind(1, entry.id);
      import.bind(2, debtId);
      // An imported entry is undone with its whole import, so the total and date from before the
      // import are restored, not those from before its last entry.
      if (import.executeStep()) {
        importId = import.getColumn(0).getInt64();
        totalBefore = import.getColumn(1).getString();
        knownBefore = import.getColumn(2).isNull() ? std::nullopt : std::optional(import.getColumn(2).getString());
      }
    }
    const std::optional<Cents> total = base::ReadCents(bill->Total);
    const std::optional<Cents> after = base::ReadCents(entry.balanceAfter);
    // Undo is allowed only while the debt still stands where its latest entry left it; restoring
    // the older total would otherwise discard a later edit. The amounts are compared in cents, so
    // "100" and "100.00" agree. An unreadable amount on either side is refused too.
    if (!total || total != after) {
      const std::string on = ReadableDay(entry.paidOn);
      const std::string what = importId != 0 ? "the import of " + on : EntryPhrase(entry) + " on " + on;
      return Refusal{"The Total Amount of " + bill->Name + " was edited after " + what + " (it is \"" + bill->Total +
                     "\", not " + entry.balanceAfter + "), so that " + (importId != 0 ? "import" : NounOf(entry.kind)) +
                     " can no longer be undone."};
    }
    if (importId != 0) {
      // The import's entries are the debt's latest: it posted them in one transaction.
      for (const char* sql : {kDeleteImportEntries, kDeleteImportOrigins, kDeleteImport}) {
        // The three deletes each take the import's id, and their order matters: the entries are
        // found through the links, so the links go second. The choices remembered for the debt are
        // not removed.
        store::Statement remove(connection, sql);
        remove.bind(1, importId);
        remove.exec();
      }
    } else {
      store::Statement remove(connection, kDeleteEntry);
      remove.bind(1, entry.id);
      remove.exec();
      // An entry whose import is not on record may still have a link row; it is removed so that
      // nothing refers to a deleted entry.
      if (imports) {
        store::Statement origin(connection, kDeleteEntryOrigin);
        origin.bind(1, entry.id);
        origin.exec();
      }
    }
    // The restored balance date may be none, which brings the debt back to having no known day.
    debt::MoveTotal(transaction, debtId, totalBefore, knownBefore);
    transaction.Commit();
    bill->Total = totalBefore;
    return *std::move(bill);
  });
}

std::variant<std::vector<PlannedRow>, std::string> RowsOfPlan(const ImportPlan& plan, const ImportStanding& standing) {
  // Works out the whole import on paper, without touching the database. The plan's own starting
  // balance and date are used where given, else the debt's. The rows come back in the order of the
  // plan's entries, one for each, and PostImport pairs them by index.
  Cents balance = plan.startBalance.value_or(standing.balance);
  std::optional<base::Date> known = plan.startDate ? plan.startDate : standing.balanceDate;
  std::vector<PlannedRow> rows;
  rows.reserve(plan.entries.size());
  for (const PlannedEntry& entry : plan.entries) {
    // As the known day moves along with the entries, this also demands that they come in date
    // order; several on one day are fine.
    if (known && entry.on < *known) {
      return "The balance of " + standing.bill.Name + " is known as of " + base::DateText(*known) +
             "; an entry cannot be dated before it.";
    }
    Cents after = entry.amount;
    if (entry.kind == Kind::Payment) {
      // Checked against the running balance, so a payment may exceed today's total if charges
      // earlier in the statement have raised it.
      if (entry.amount > balance) {
        return "The payment of " + Money(entry.amount) + " on " + base::LongDateText(entry.on) + " pays more than the " +
               Money(balance) + " owed then, so this statement cannot be imported. To pay off more than is owed, edit "
               "the balance.";
      }
      after = balance - entry.amount;
    } else if (entry.kind != Kind::Statement) {
      after = balance + entry.amount;
    }
    if (after > base::kMaxAmount) {
      return "The balance of " + standing.bill.Name + " would be more than " + Money(base::kMaxAmount) + ".";
    }
    // From 500.00, a payment of 100.00 leaves 400.00 and a charge of 45.10 makes 445.10. A stated
    // balance of 450.00 is then stored as a change of 4.90, since no interest is worked out
    // between imported entries.
    rows.push_back({entry.kind == Kind::Statement ? after - balance : entry.amount, balance, after, known});
    balance = after;
    // Each row remembers the day before this step, so the chain of balance dates matches the one
    // single postings leave.
    known = entry.on;
  }
  return rows;
}

base::StatusOr<ImportStanding> ImportStandingOf(const std::string& path, int64_t debtId) {
  return OnDatabase<ImportStanding>(path, "read the ledger in", store::Access::Read,
                                    [&](store::Connection& connection) -> Outcome<ImportStanding> {
    // The debt, its origins and its remembered choices are read in one transaction, so they belong
    // together.
    store::Transaction transaction(connection, store::Transaction::Kind::Read);
    return ReadImportStanding(connection, debtId);
  }, store::Version::Imports);
}

base::StatusOr<ImportDone> PostImport(const std::string& path, int64_t debtId, const PlanImport& planOf,
                                      const std::string& createdAt) {
  return OnDatabase<ImportDone>(path, "import a statement in", store::Access::Write,
                                [&](store::Connection& connection) -> Outcome<ImportDone> {
    store::Transaction transaction(connection, store::Transaction::Kind::Write);
    Outcome<ImportStanding> read = ReadImportStanding(connection, debtId);
    if (auto* refusal = std::get_if<Refusal>(&read)) return std::move(*refusal);
    ImportStanding& standing = std::get<ImportStanding>(read);
    // The plan is made inside the write transaction from the standing just read, so it cannot be
    // out of date when its rows are written. A plan made earlier from ImportStandingOf would not
    // have that guarantee.
    std::variant<ImportPlan, std::string> planned = planOf(standing);
    if (auto* why = std::get_if<std::string>(&planned)) return Refusal{std::move(*why)};
    const ImportPlan& plan = std::get<ImportPlan>(planned);
    // Also makes sure that there is a last row and a last entry, which the new total and date are
    // taken from below.
    if (plan.entries.empty()) return Refusal{"Nothing in this statement is new to " + standing.bill.Name + "."};
    // The whole plan is checked before the first insert, so one impossible entry refuses the
    // import as a whole.
    std::variant<std::vector<PlannedRow>, std::string> checked = RowsOfPlan(plan, standing);
    if (auto* why = std::get_if<std::string>(&checked)) return Refusal{std::move(*why)};
    const std::vector<PlannedRow>& rows = std::get<std::vector<PlannedRow>>(checked);
    store::Statement import(connection, kInsertImport);
    import.bind(1, debtId);
    import.bind(2, base::DateText(plan.on));
    import.bind(3, plan.fileName);
    import.bind(4, plan.lines);
    import.bind(5, standing.bill.Total);
    // The debt's own date is stored, not the plan's starting date, as an undo goes back to before
    // the import.
    if (standing.balanceDate) import.bind(6, base::DateText(*standing.balanceDate));
    else import.bind(6);
    import.bind(7, plan.startBalance ? 1 : 0);
    import.bind(8, createdAt);
    import.exec();
    // Taken at once, because the entry inserts below change the connection's last row.
    const int64_t importId = connection.LastInsertedRow();
    store::Statement insert(connection, kInsertImportedEntry);
    store::Statement origin(connection, kInsertEntryOrigin);
    for (size_t at = 0; at < rows.size(); ++at) {
      const PlannedRow& row = rows[at];
      const PlannedEntry& entry = plan.entries[at];
      // The statement is reused for each entry. It has to be reset before it can be bound and run
      // again, and each value is bound anew, so nothing carries over from the entry before.
      insert.reset();
      insert.bind(1, debtId);
      insert.bind(2, base::DateText(entry.on));
      insert.bind(3, base::CentsText(row.amount));
      insert.bind(4, base::CentsText(row.before));
      insert.bind(5, base::CentsText(row.after));
      insert.bind(6, createdAt);
      insert.bind(7, KindName(entry.kind));
      insert.bind(8, entry.note);
      if (row.knownBefore) insert.bind(9, base::DateText(*row.knownBefore));
      else insert.bind(9);
      insert.exec();
      origin.reset();
      // The last inserted row is now the entry, which ties it to its import. The link insert comes
      // right after it for this reason.
      origin.bind(1, connection.LastInsertedRow());
      origin.bind(2, debtId);
      origin.bind(3, importId);
      // An entry without an origin stores none, and so never appears among the origins that later
      // imports compare with.
      if (entry.origin.empty()) origin.bind(4);
      else origin.bind(4, entry.origin);
      origin.exec();
    }
    store::Statement remember(connection, kRememberChoices);
    remember.bind(1, debtId);
    remember.bind(2, plan.choices);
    remember.exec();
    const std::string total = base::CentsText(rows.back().after);
    // The balance is known as of the last entry's day, which need not be the statement's own date.
    debt::MoveTotal(transaction, debtId, total, base::DateText(plan.entries.back().on));
    transaction.Commit();
    standing.bill.Total = total;
    return ImportDone{std::move(standing.bill), importId};
  }, store::Version::Imports);
}

base::StatusOr<std::vector<Entry>> EntriesOf(const std::string& path, std::optional<int64_t> debtId) {
  using Entries = std::vector<Entry>;
  return OnDatabase<Entries>(path, "read the entries in", store::Access::Read,
                             [&](store::Connection& connection) -> Outcome<Entries> {
    store::Transaction transaction(connection, store::Transaction::Kind::Read);
    // Tells an unknown debt, which is refused, from a known one without entries, which gives an
    // empty list.
    if (debtId && !debt::ReadDebt(connection, *debtId)) return UnknownDebt(*debtId);
    Entries entries;
    // Picks the query of each pair: the joined one would fail in a file that has no import tables.
    const int imports = connection.HasTable("imported_entries") ? 1 : 0;
    store::Statement query(connection, debtId ? kEntriesOfDebt[imports] : kEveryEntry[imports]);
    if (debtId) query.bind(1, *debtId);
    while (query.executeStep()) entries.push_back(ReadEntry(query));
    return entries;
  });
}

base::StatusOr<std::vector<Entry>> LatestEntries(const std::string& path) {
  using Entries = std::vector<Entry>;
  return OnDatabase<Entries>(path, "read the latest entries in", store::Access::Read,
                             [&](store::Connection& connection) -> Outcome<Entries> {
    store::Transaction transaction(connection, store::Transaction::Kind::Read);
    Entries entries;
    // Latest means recorded last, as it does for undo, so these are the entries that an undo would
    // start from.
    store::Statement query(connection, kLatestOfEveryDebt[connection.HasTable("imported_entries") ? 1 : 0]);
    while (query.executeStep()) entries.push_back(ReadEntry(query));
    return entries;
  });
}

// Works on the caller's connection and opens no transaction, so the caller decides what the rows
// are read together with.
debt::StoredRows EntryRows(store::Connection& connection) {
  store::Statement query(connection, kEveryEntryAsStored);
  return store::ReadRows(query);
}

store::RowWriter EntryWriter(store::Connection& connection) { return store::RowWriter(connection, "payments"); }

namespace {

// One entry as the monthly totals need it.
struct Step {
  int64_t debtId;
  uint32_t date;  // YYYYMMDD
  Cents amount;
  Cents before;
  Cents after;
  // True for entries of the payment kind and for rows without a kind; only these count towards the
  // month's paid sum.
  bool payment;
};

// The entries of known debts that read as this store writes them, in the order of recording
// (the table's own order).
std::vector<Step> StepsOf(store::Connection& connection,
                          const std::unordered_map<int64_t, std::optional<Cents>>& balances) {
  std::vector<Step> steps;
  // The row count is not known beforehand, and the largest id serves as an estimate. The clamp
  // keeps one very large id from reserving memory for rows that do not exist.
  steps.reserve(static_cast<size_t>(std::clamp<int64_t>(connection.Integer(kLargestPaymentId), 0, 10'000'000)));
  store::Statement query(connection, kEntryBalances);
  while (query.executeStep()) {
    const int64_t debtId = query.getColumn(1).getInt64();
    const char* paidOn = query.getColumn(2).getText(nullptr);
    const std::optional<base::Date> date = paidOn ? ReadDate(paidOn) : std::nullopt;
    const char* amountText = query.getColumn(3).getText(nullptr);
    const char* beforeText = query.getColumn(4).getText(nullptr);
    const char* afterText = query.getColumn(5).getText(nullptr);
    // Rows with a missing or unreadable value are skipped, so one damaged row does not fail the
    // whole list.
    if (!date || !amountText || !beforeText || !afterText) continue;
    const auto amount = StoredCents(amountText);
    const auto before = StoredCents(beforeText);
    const auto after = StoredCents(afterText);
    // Entries whose debt is no longer stored are left out too. The monthly totals rely on this:
    // each step's debt has a place in the balances.
    if (!amount || !before || !after || !balances.contains(debtId)) continue;
    const char* kind = query.getColumn(6).getText(nullptr);
    // The day is packed as a number that sorts by date: 2027-02-15 becomes 20270215.
    steps.push_back({debtId, static_cast<uint32_t>(date->year * 10000 + date->month * 100 + date->day), *amount,
                     *before, *after, !kind || std::strcmp(kind, "payment") == 0});
  }
  return steps;
}

}  // namespace

base::StatusOr<std::vector<MonthOwed>> OwedByMonth(const std::string& path) {
  using Months = std::vector<MonthOwed>;
  return OnDatabase<Months>(path, "read the entries in", store::Access::Read,
                            [&](store::Connection& connection) -> Outcome<Months> {
    // Totals and entries must come from the same state of the file, or a posting made between the
    // two reads would be counted in only one of them.
    store::Transaction transaction(connection, store::Transaction::Kind::Read);
    Months months;
    // Each debt's balance as last counted; a debt without entries keeps its total.
    std::unordered_map<int64_t, std::optional<Cents>> balances;
    {
      store::Statement totals(connection, debt::statements::kSelectTotals);
      while (totals.executeStep()) balances[totals.getColumn(0).getInt64()] = StoredCents(totals.getColumn(1).getText());
    }
    const std::vector<Step> steps = StepsOf(connection, balances);
    // Sorted by date keeping the order of recording within a day: the key is the date above
    // the step's place.
    std::vector<uint64_t> order;
    order.reserve(steps.size());
    // The date takes the upper 32 bits and the step's index the lower 32, so plain integer order
    // sorts by day and then by place. The lower half leads back to the step.
    for (size_t i = 0; i < steps.size(); ++i) order.push_back(uint64_t{steps[i].date} << 32 | i);
    std::sort(order.begin(), order.end());
    // Before its first entry, a debt with entries owed that entry's balance before.
    for (auto key = order.rbegin(); key != order.rend(); ++key) {
      // Going from newest to oldest, each older step overwrites the newer one, and the debt is
      // left with the balance from before its earliest entry.
      const Step& step = steps[*key & 0xffffffff];
      balances[step.debtId] = step.before;
    }
    // A debt in credit counts as owing nothing, so it does not lower what the others owe.
    const auto counted = [](Cents balance) { return std::max<Cents>(balance, 0); };
    Cents owed = 0;
    // A total that cannot be read counts as 0 unless the debt has entries, in which case the loop
    // above has already replaced it.
    for (const auto& [id, balance] : balances) owed += balance ? counted(*balance) : 0;
    uint32_t month = 0;  // YYYYMM of months.back()
    for (const uint64_t key : order) {
      const Step& step = steps[key & 0xffffffff];
      std::optional<Cents>& balance = balances[step.debtId];
      // Only the difference is applied, so the debts are not summed again for each entry: with
      // 1,000.00 owed in all, a debt going from 400.00 to 350.00 makes it 950.00. The balance last
      // counted is taken off, not the step's own earlier one, so the sum stays right if the two
      // differ.
      owed += counted(step.after) - counted(*balance);
      balance = step.after;
      // Dividing by 100 drops the day: 20270215 becomes 202702. The steps are in date order, so a
      // month is opened once; months without entries get no row.
      if (months.empty() || step.date / 100 != month) {
        month = step.date / 100;
        char text[16];
        std::snprintf(text, sizeof text, "%04u-%02u", month / 100, month % 100);
        months.push_back({text, 0, 0, 0});
      }
      // Overwritten by each step of the month, so the last one leaves the amount owed at its end.
      months.back().owed = owed;
      // Charges, statements and other kinds change what is owed but are not counted as paid.
      if (!step.payment) continue;
      months.back().paid += step.amount;
      ++months.back().payments;
    }
    return months;
  });
}

}  // namespace ledger
