#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "backend/debt/deletions.hpp"
#include "backend/debt/go_bill.hpp"
#include "backend/store/connection.hpp"
#include "base/clock.hpp"
#include "base/money.hpp"
#include "base/status.hpp"

namespace ledger {

// The ledger's entries in the debt database at `path`, beside `go_bills`: table `payments`,
// one row per entry of any kind (its name is older than charges and statements). Every
// function opens its own connection through the store, which brings the file up to the
// ledger's tables; a write moves a debt's `total` and balance date through the debt side's
// MoveTotal in the transaction that records or takes back the entry, so a crash leaves all
// or none. Refusals and failures come back as failed
// statuses whose text says why; failures of the database itself are logged too.

using base::Cents;

// The yearly rate in millionths of a percent: 6.4% is 6,400,000.
using MicroPercent = int64_t;

// An interest entry is the lender's own interest, posted from a statement file: it adds to the
// balance as a charge does.
enum class Kind { Payment, Charge, Statement, Interest };

// "payment", "charge", "statement", "interest": the kind as stored and as the page names it.
const char* KindName(Kind kind);
std::optional<Kind> KindNamed(std::string_view name);

// One entry as stored: amounts and balances with two decimals, dates as YYYY-MM-DD. For a
// payment or charge `amount` is what was paid or charged; for a statement, the other changes
// that the statement's balance showed (fees, charges or credits not recorded; may be less
// than 0). Every entry first added `interest` to `balanceBefore`.
struct Entry {
  int64_t id = 0;
  int64_t debtId = 0;
  std::string kind;
  std::string paidOn;
  std::string amount;
  std::string interest;
  std::string balanceBefore;
  std::string balanceAfter;
  std::string note;
  std::string createdAt;  // UTC, YYYY-MM-DDTHH:MM:SSZ
  // The statement import that posted the entry (0: none), its statement's date and the
  // number of lines it posted.
  int64_t importId = 0;
  std::string importOn;
  int64_t importEntries = 0;

  bool operator==(const Entry&) const = default;
};

// A new entry, read and checked for its form; the store checks it against the debt.
struct Posting {
  Kind kind = Kind::Payment;
  int64_t debtId = 0;
  base::Date on;
  Cents amount = 0;                // payment and charge: more than 0; statement: its balance, 0 or more
  std::optional<Cents> interest;   // payment: the interest the statement gave; nothing: the estimate
  std::string note;
};

// The total still owed at the end of a month that has entries.
struct MonthOwed {
  std::string month;  // YYYY-MM
  Cents owed = 0;
  Cents paid = 0;  // the payments of that month
  int64_t payments = 0;

  bool operator==(const MonthOwed&) const = default;
};

// An introductory rate in force through the last day of its last month.
struct IntroTerm {
  MicroPercent rate = 0;
  base::Date last;  // the intro's last day
};

// The days of an estimate at one rate.
struct RateDays {
  MicroPercent rate = 0;
  int64_t days = 0;

  bool operator==(const RateDays&) const = default;
};

// The interest a debt's balance earns between its balance date and a later day.
struct Estimate {
  std::optional<base::Date> from;  // the balance date; nothing for a debt that has none yet
  int64_t days = 0;
  Cents balance = 0;
  MicroPercent rate = 0;  // the debt's own, as read; 0 when the rate is not a number
  std::vector<RateDays> rates;  // the rates in force over the days, in order (none for 0 days)
  Cents interest = 0;
  // In the month after a deferred intro ended, with a balance left: the interest it put off
  // is not in `interest` (the statement brings it).
  bool deferredEnded = false;
};

// `text` as a date written YYYY-MM-DD that exists in the calendar, or nothing.
std::optional<base::Date> ReadDate(std::string_view text);

// The rate of a debt's Interest field, read by the page's leading-number rule; 0 when it is
// not a number or is 0 or less; nothing when it is beyond 10,000% a year, the planner's
// ceiling too.
std::optional<MicroPercent> ReadRate(std::string_view text);

// Simple daily interest: balance x rate / 100 x days / 365, rounded half up to the cent; 0 for
// a balance of 0 or less, a rate of 0, or no days.
Cents SimpleInterest(Cents balance, MicroPercent rate, int64_t days);

// Daily interest with the rate in force on each day from `from` (included) to `on` (excluded):
// the intro's rate through its last day, `own` after; round_half_up(balance x (the sum of each
// day's rate) / 100 / 365), 0 for a balance of 0 or less. `rates` gets the rates used.
Cents InterestOverDays(Cents balance, const base::Date& from, const base::Date& on, MicroPercent own,
                       const std::optional<IntroTerm>& intro, std::vector<RateDays>* rates = nullptr);

// Brings the file up to the ledger's tables when it holds `go_bills`; a missing file or one
// without `go_bills` is left as it is. True when the tables are ready.
base::StatusOr<bool> EnsureLedgerTables(const std::string& path);

// The interest the debt's balance earns from its balance date to `on`. Refused when the debt
// is unknown, its total is not a number, or `on` is before its balance date.
base::StatusOr<Estimate> EstimateOn(const std::string& path, int64_t debtId, const base::Date& on);

// Brings the debt's balance up to the posting's day with interest, applies the posting, and
// records it; its day becomes the debt's balance date. Gives the debt as stored afterwards.
base::StatusOr<debt::GoBill> Post(const std::string& path, const Posting& posting, const std::string& createdAt);

// Sets the balance date of a debt that has no entries yet to `on`: the day its Total Amount
// was true, from which the interest of its first entry counts. Refused when the debt is
// unknown or has entries (its balance date then follows them). Gives the debt as stored.
base::StatusOr<debt::GoBill> SetBalanceDateOf(const std::string& path, int64_t debtId, const base::Date& on);

// Takes back the debt's latest entry, whatever its kind: the total returns to that entry's
// balance before it and the balance date to the one before it. When the entry came from a
// statement import, the whole import goes: every entry it posted, and the total and balance
// date return to what they were before it. Refused when the debt is
// unknown, has no entries, or its total was changed since (it no longer reads as the entry's
// balance after). Gives the debt as stored afterwards.
base::StatusOr<debt::GoBill> UndoLatestEntry(const std::string& path, int64_t debtId);

// The entries of one debt (refused when it is unknown), or of every debt when `debtId` is
// nothing; newest first (by date, then by order of recording).
base::StatusOr<std::vector<Entry>> EntriesOf(const std::string& path, std::optional<int64_t> debtId);

// Every debt's latest entry (the one Undo would take back), one per debt with entries, in
// debt id order. One query for the whole list, so a page showing every debt's standing asks
// once rather than once a debt.
base::StatusOr<std::vector<Entry>> LatestEntries(const std::string& path);

// --- Statement imports ---

// What a statement import reads of the debt before it plans what to post.
struct ImportStanding {
  debt::GoBill bill;
  Cents balance = 0;
  std::optional<base::Date> balanceDate;
  bool hasEntries = false;
  std::set<std::string> origins;    // of the debt's entries posted from statement files
  std::string remembered = "{}";    // the choices its last import used, a JSON object
};

// One entry an import posts. Its interest is 0: the file brings the lender's own.
struct PlannedEntry {
  Kind kind = Kind::Charge;  // payment, charge or interest: `amount` more than 0; statement: its balance
  base::Date on;
  Cents amount = 0;
  std::string note;
  std::string origin;  // empty for the statement entry
};

// What an import posts, in order: the new lines by date, then the statement entry if any.
struct ImportPlan {
  std::vector<PlannedEntry> entries;
  int64_t lines = 0;                  // the lines among them
  base::Date on;                      // the statement's date, else the last line's
  // Start the ledger from the statement: the balance the debt had on the day before the first
  // line, set before the lines are posted.
  std::optional<Cents> startBalance;
  std::optional<base::Date> startDate;
  std::string fileName;
  std::string choices = "{}";  // remembered for the debt
};

struct ImportDone {
  debt::GoBill bill;
  int64_t importId = 0;
};

// The plan made from the debt as read inside the import's transaction, or a refusal's text.
using PlanImport = std::function<std::variant<ImportPlan, std::string>(const ImportStanding&)>;

// What one planned entry writes: its amount as stored (a statement's other changes), the
// balances around it and the balance date before it.
struct PlannedRow {
  Cents amount = 0;
  Cents before = 0;
  Cents after = 0;
  std::optional<base::Date> knownBefore;
};

// The rows of the plan on the debt as it stands, in order; or why the plan cannot be posted
// (an entry before the balance date, a payment of more than is owed, a balance too large).
std::variant<std::vector<PlannedRow>, std::string> RowsOfPlan(const ImportPlan& plan, const ImportStanding& standing);

// The debt as an import reads it. Refused when the debt is unknown or its figures are not numbers.
base::StatusOr<ImportStanding> ImportStandingOf(const std::string& path, int64_t debtId);

// Plans the import on the debt as it is and posts the plan in one transaction: the entries,
// the import's row and the remembered choices. Gives the debt as stored afterwards.
base::StatusOr<ImportDone> PostImport(const std::string& path, int64_t debtId, const PlanImport& plan,
                                      const std::string& createdAt);

// Every entry with every column as stored, in the order of recording.
debt::StoredRows EntryRows(store::Connection& connection);
// The entries' table, for an import to write rows of every column into.
store::RowWriter EntryWriter(store::Connection& connection);

// The total owed at the end of each month with entries, oldest first. A debt with entries
// counts its balance before its first entry until then and its balance after each entry from
// that entry on; a debt without entries counts its Total Amount throughout (none when that is
// not a number or is 0 or less). Only payments count as paid.
base::StatusOr<std::vector<MonthOwed>> OwedByMonth(const std::string& path);

}  // namespace ledger
