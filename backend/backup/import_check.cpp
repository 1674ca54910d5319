/*
 * Validates freshly imported debt tables by reading them back with SQL and replaying the ledger's
 * arithmetic. CheckImported runs the debts first, then the entries, then the kept plans, and stops
 * at the first refusal. The map of DebtSeen ties the first two passes together: CheckDebts fills
 * it, and CheckEntries looks debts up in it and records where their chains of balances end. Once
 * the rows are read, those ends are compared with the debts' totals and balance dates. Nothing is
 * written to the database.
 */
#include "backend/backup/import_check.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <map>
#include <tuple>
#include <vector>
#include <optional>
#include <string>

#include "backend/ledger/payments_store.hpp"
#include "backend/plan/kept.hpp"
#include "backend/plan/plan.hpp"
#include "base/json_reader.hpp"
#include "base/json_string.hpp"
#include "base/money.hpp"
#include "base/utf8.hpp"

namespace backup {
namespace {

using base::Cents;
using base::Status;

constexpr size_t kMaxNoteCharacters = 200;
constexpr int kMaxMonths = 1200;

// `item` opens a clause and `why` ends it, so callers pass `why` without a final period.
Status ItemRefused(const std::string& item, const std::string& why) {
  return Status::Failure("This export cannot be imported: " + item + ": " + why + ".");
}

// A null column reads as an empty text, so a null kind, date or amount is refused by the same
// checks as a badly written one, and a null note counts as 0 characters.
std::string ColumnText(const SQLite::Column& column) { return column.isNull() ? std::string() : column.getString(); }

size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++count) {
    const size_t length = base::Utf8SequenceLength(text, i);
    // A byte that starts no valid sequence counts as one character, which also keeps the loop
    // moving forward.
    i += length == 0 ? 1 : length;
  }
  return count;
}

// A text as a refusal shows it: as it is when short, else quoted and cut.
std::string Shown(const std::string& text) {
  // A quote, tab or line break inside the text also forces quoting, since it would blur where the
  // text ends within the refusal.
  return CharacterCount(text) <= 80 && text.find_first_of("\"\n\r\t") == std::string::npos ? text
                                                                                     : base::QuotedForRefusal(text);
}

// A date an entry or a balance date may have: real, written YYYY-MM-DD, 1900 to today.
std::optional<std::string> DateFault(const std::string& text, const base::Date& today) {
  const std::optional<base::Date> date = ledger::ReadDate(text);
  if (!date || date->year < 1900) return Shown(text) + " is not a date";
  if (*date > today) return base::LongDateText(*date) + " is after today";
  return std::nullopt;
}

// An amount written as the program writes them: a number to the cent within the limit.
std::optional<Cents> AmountOf(const std::string& text) {
  const std::optional<Cents> cents = base::ReadCents(text);
  // Writing the cents back and comparing catches texts that ReadCents accepts but CentsText would
  // spell differently.
  if (!cents || base::CentsText(*cents) != text) return std::nullopt;
  return cents;
}

// What the checks remember of one debt while its entries are read.
struct DebtSeen {
  std::string name;
  std::string total;
  std::optional<base::Date> balanceDate;
  int entries = 0;
  // Empty until the debt's first entry has passed, which is also how CheckEntries recognises a
  // debt without entries.
  std::optional<Cents> lastAfter;
  std::optional<base::Date> lastOn;
};

std::string DebtName(const DebtSeen& debt, int64_t id) {
  return debt.name.empty() ? "the debt " + std::to_string(id) : Shown(debt.name);
}

bool HasTable(SQLite::Database& database, const char* table) {
  SQLite::Statement exists(database, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
  exists.bind(1, table);
  return exists.executeStep() && exists.getColumn(0).getInt() > 0;
}

// Fills `debts`, which CheckEntry relies on. The left join keeps debts that have no balance date;
// their `balanceDate` stays empty and is refused later only if the debt has entries.
Status CheckDebts(SQLite::Database& database, const base::Date& today, std::map<int64_t, DebtSeen>& debts) {
  SQLite::Statement rows(database,
                         "SELECT g.`id`, g.`name`, g.`total`, b.`known_on` FROM `go_bills` g "
                         "LEFT JOIN `balance_dates` b ON b.`debt_id` = g.`id` ORDER BY g.`id`");
  while (rows.executeStep()) {
    const int64_t id = rows.getColumn(0).getInt64();
    DebtSeen debt;
    debt.name = ColumnText(rows.getColumn(1));
    debt.total = ColumnText(rows.getColumn(2));
    if (!rows.getColumn(3).isNull()) {
      const std::string known = rows.getColumn(3).getString();
      if (const auto fault = DateFault(known, today)) return ItemRefused("The balance date of " + DebtName(debt, id), *fault);
      debt.balanceDate = ledger::ReadDate(known);
    }
    debts.emplace(id, std::move(debt));
  }
  return Status::Ok();
}

// One entry as the ledger would have written it, following the debt's entry before it.
Status CheckEntry(SQLite::Statement& row, const base::Date& today, std::map<int64_t, DebtSeen>& debts) {
  const int64_t debtId = row.getColumn(0).getInt64();
  // at() throws for an id CheckDebts did not put in the map, so that pass has to come first. The
  // reference lets the running values carry over to the debt's next row.
  DebtSeen& debt = debts.at(debtId);
  // Entries are numbered from 1 within their debt in the order read, not by their database id.
  const std::string item = "Entry " + std::to_string(++debt.entries) + " of " + DebtName(debt, debtId);
  const std::string kind = ColumnText(row.getColumn(1));
  const std::string paidOn = ColumnText(row.getColumn(2));
  // A correction is an edit of the Total Amount, written by the debt service.
  if (kind != "payment" && kind != "charge" && kind != "statement" && kind != "correction" && kind != "interest") {
    return ItemRefused(item, "its kind " + base::QuotedForRefusal(kind) +
                                 " is not one of payment, charge, statement, correction or interest");
  }
  if (const auto fault = DateFault(paidOn, today)) return ItemRefused(item, *fault);
  // DateFault has already refused a text ReadDate cannot read, so there is a value to take here.
  const base::Date on = *ledger::ReadDate(paidOn);
  std::optional<Cents> figures[4];
  const char* names[4] = {"amount", "interest", "balance before", "balance after"};
  for (int i = 0; i < 4; ++i) {
    // Columns 3 to 6 of the query in CheckEntries must stay in the order of `names`.
    const std::string text = ColumnText(row.getColumn(3 + i));
    figures[i] = AmountOf(text);
    if (!figures[i]) return ItemRefused(item, "its " + std::string(names[i]) + " " + base::QuotedForRefusal(text) + " is not an amount");
  }
  const auto [amount, interest, before, after] = std::tuple(*figures[0], *figures[1], *figures[2], *figures[3]);
  // A statement's amount may be zero or negative, and a correction's may be negative, because for
  // these two the amount is the signed change of the balance.
  if ((kind == "payment" || kind == "charge" || kind == "interest") && amount <= 0) return ItemRefused(item, "its amount is not more than 0");
  if (kind == "correction" && (amount == 0 || interest != 0)) return ItemRefused(item, "it corrects nothing, or with interest");
  if (before < 0 && kind == "payment") return ItemRefused(item, "it pays a balance below 0");
  if (interest < 0) return ItemRefused(item, "its interest is below 0");
  if (kind == "statement" && after < 0) return ItemRefused(item, "its balance is below 0");
  // Only a payment lowers the balance by its amount; interest raises it for any kind. In cents, a
  // payment of 20000 with 1000 interest on 100000 makes 100000 + 1000 - 20000 = 81000. A
  // correction of -5000 on 50000 makes 45000.
  const Cents made = kind == "payment" ? before + interest - amount : before + interest + amount;
  if (made != after) {
    return ItemRefused(item, "its balance after, " + base::CentsText(after) + ", is not what its balance before, amount and interest make (" +
                             base::CentsText(made) + ")");
  }
  // Consecutive entries must join without a gap: after one that ends at 81000 cents, the next must
  // start at 81000. A debt's first entry has nothing before it and may start at any balance.
  if (debt.lastAfter && *debt.lastAfter != before) {
    return ItemRefused(item, "its balance before, " + base::CentsText(before) + ", is not the balance after the entry before it (" +
                             base::CentsText(*debt.lastAfter) + ")");
  }
  if (CharacterCount(ColumnText(row.getColumn(7))) > kMaxNoteCharacters) return ItemRefused(item, "its note has more than 200 characters");
  // Null means no balance date was recorded before this entry, which is allowed. A recorded one
  // may fall on the entry's own day but not after it.
  if (!row.getColumn(8).isNull()) {
    const std::string known = row.getColumn(8).getString();
    if (const auto fault = DateFault(known, today)) return ItemRefused(item, "its balance date before it: " + *fault);
    if (*ledger::ReadDate(known) > on) return ItemRefused(item, "it is dated before the balance date before it");
  }
  debt.lastAfter = after;
  // The date of the last entry by id; entries are not required to be in date order, so an earlier
  // one may carry a later date.
  debt.lastOn = on;
  return Status::Ok();
}

// The order by debt and then id is what makes the chain check work: CheckEntry compares a row with
// the one read before it for the same debt. The closing loop needs all rows read, since only then
// is `lastAfter` the end of the chain.
Status CheckEntries(SQLite::Database& database, const base::Date& today, std::map<int64_t, DebtSeen>& debts) {
  SQLite::Statement rows(database,
                         "SELECT `debt_id`, `kind`, `paid_on`, `amount`, `interest`, `balance_before`, `balance_after`, "
                         "`note`, `known_before` FROM `payments` ORDER BY `debt_id`, `id`");
  while (rows.executeStep()) {
    if (Status checked = CheckEntry(rows, today, debts); !checked) return checked;
  }
  for (const auto& [id, debt] : debts) {
    // Without entries there is no chain to compare, so such a debt's total is not checked.
    if (!debt.lastAfter) continue;
    // The total is the latest entry's balance after, unless the debt was edited since (an edit
    // dates the balance on its day, no earlier than the entry).
    const std::optional<Cents> total = base::ReadCents(debt.total);
    const bool editedSince = debt.balanceDate && *debt.balanceDate >= *debt.lastOn;
    // If the entries end at 81000 cents on the 3rd and the total is 75000, a balance date of the
    // 3rd or later explains the difference as an edit; one of the 2nd is refused. A total that
    // ReadCents cannot read is treated as a mismatch.
    if ((!total || *total != *debt.lastAfter) && !editedSince) {
      return ItemRefused("The entries of " + DebtName(debt, id), "they end at " + base::CentsText(*debt.lastAfter) +
                                                                 ", not at its Total Amount " + base::QuotedForRefusal(debt.total));
    }
    // This applies even when the total matches: a debt with entries needs a balance date no
    // earlier than its last one.
    if (!debt.balanceDate || *debt.balanceDate < *debt.lastOn) {
      return ItemRefused("The balance date of " + DebtName(debt, id), "it is missing or before its latest entry");
    }
  }
  return Status::Ok();
}

// Checks the kept plans and, for each, the balances of its debts. Plans are numbered by their
// place in id order, so "Kept plan 2" is the second row, not the plan with id 2.
Status CheckKeptPlans(SQLite::Database& database, const base::Date& today) {
  SQLite::Statement plans(database,
                          "SELECT `id`, `kept_on`, `start`, `months`, `scheduled_months`, `budget`, length(`request`) "
                          "FROM `kept_plans` ORDER BY `id`");
  int number = 0;
  while (plans.executeStep()) {
    const std::string item = "Kept plan " + std::to_string(++number);
    if (const auto fault = DateFault(ColumnText(plans.getColumn(1)), today)) return ItemRefused(item, "the day it was kept, " + *fault);
    // The length is computed in the query, so the request itself is not loaded.
    if (plans.getColumn(6).getInt64() > static_cast<int64_t>(base::json::kRequestBytes)) {
      return ItemRefused(item, "its request is larger than 1 MiB");
    }
    const std::string start = ColumnText(plans.getColumn(2));
    if (!plan::ReadMonth(start)) return ItemRefused(item, "its start " + base::QuotedForRefusal(start) + " is not a month");
    const int64_t scheduled = plans.getColumn(4).getInt64();
    if (scheduled < 0 || scheduled > kMaxMonths) return ItemRefused(item, "its schedule is not 0 to 1,200 months long");
    // Null months are accepted. Otherwise they must fit the schedule: 36 of 60 passes, 61 of 60
    // does not.
    if (!plans.getColumn(3).isNull()) {
      const int64_t months = plans.getColumn(3).getInt64();
      if (months < 0 || months > scheduled) return ItemRefused(item, "its months are not 0 to the months of its schedule");
    }
    const std::string budget = ColumnText(plans.getColumn(5));
    if (const auto cents = AmountOf(budget); !cents || *cents < 0) {
      return ItemRefused(item, "its budget " + base::QuotedForRefusal(budget) + " is not an amount");
    }
    SQLite::Statement debts(database,
                            "SELECT `debt_id`, `planned`, `start_balance`, `balances` FROM `kept_plan_debts` "
                            "WHERE `plan_id` = ? ORDER BY `debt_id`");
    debts.bind(1, plans.getColumn(0).getInt64());
    while (debts.executeStep()) {
      const std::string debtItem = "Debt " + std::to_string(debts.getColumn(0).getInt64()) + " of " + item;
      // A debt that was not planned is skipped, and its start balance and balances are not
      // examined.
      if (debts.getColumn(1).getInt() == 0) continue;
      const std::string startBalance = ColumnText(debts.getColumn(2));
      const std::optional<Cents> opening = AmountOf(startBalance);
      if (!opening || *opening < 0) return ItemRefused(debtItem, "its start balance " + base::QuotedForRefusal(startBalance) + " is not an amount");
      const SQLite::Column blob = debts.getColumn(3);
      // The stored balances are decoded starting from the opening balance, so that must be a valid
      // amount before this call.
      const std::vector<Cents> balances = plan::FromBlob(*opening, blob.getBlob(), blob.getBytes());
      // Fewer balances than scheduled months are allowed; only more are refused.
      if (static_cast<int64_t>(balances.size()) > scheduled) return ItemRefused(debtItem, "it has more balances than months");
      for (const Cents balance : balances) {
        // The decoded values are checked one by one because a damaged blob can still decode to
        // numbers, only ones outside 0 to the limit.
        if (balance < 0 || balance > base::kMaxAmount) return ItemRefused(debtItem, "its balances are damaged");
      }
    }
  }
  return Status::Ok();
}

}  // namespace

Status CheckImported(SQLite::Database& database, const base::Date& today) {
  std::map<int64_t, DebtSeen> debts;
  if (Status checked = CheckDebts(database, today, debts); !checked) return checked;
  if (Status checked = CheckEntries(database, today, debts); !checked) return checked;
  // An import without a kept plans table is complete at this point; querying the missing table
  // would throw.
  if (!HasTable(database, "kept_plans")) return Status::Ok();
  return CheckKeptPlans(database, today);
}

}  // namespace backup
