/*
 * Turns the page's calls into ledger operations and their results into pairs of JSON text and
 * status. Dates, amounts and posted entries are checked here first and refused with a sentence the
 * page can show; rules that need the stored balance are left to the store functions. Calls that
 * change a debt's record hand their store function to the debt service as a callback, and the
 * record that comes back becomes the answer. Reads go straight to the database file. Missed
 * combines the stored debts with what the plans ask for, and Dismiss answers through it.
 */
#include "backend/ledger/payments.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <variant>

#include "backend/debt/go_bill_json.hpp"
#include "backend/ledger/missed.hpp"
#include "backend/ledger/payments_store.hpp"
#include "base/json_string.hpp"
#include "base/file_system.hpp"
#include "base/json_tree.hpp"
#include "base/log.hpp"
#include "base/money.hpp"

namespace ledger {
namespace {

using Answer = std::pair<std::string, base::Status>;
using nlohmann::json;

// Compared with CharacterCount, so it limits characters and not bytes. The refusal in ReadPosting
// spells out 200 by itself and has to change with this.
constexpr size_t kMaxNoteCharacters = 200;

// A refusal pairs an empty answer with a failed status, so callers must look at the status before
// they read the text.
Answer Refused(std::string text) { return {"", base::Status::Failure(std::move(text))}; }

std::string Quoted(std::string_view text) { return base::QuotedForRefusal(text); }

// An amount read by the page's leading-number rule, to the cent; nothing when it is not a
// number. One too large for any balance reads as one cent more than the largest, which the
// checks against the balance then refuse.
std::optional<Cents> ReadAmount(const std::string& text, bool& negative) {
  const base::LeadingNumber number = base::ReadLeadingNumber(text);
  // A minus sign counts only when digits or an infinity come with it. The flag is set before the
  // first return, so callers can read it even when no number comes back.
  negative = number.negative && (number.kind == base::LeadingNumber::Kind::Infinite || !number.digits.empty());
  if (number.kind == base::LeadingNumber::Kind::NotANumber) return std::nullopt;
  // Whatever its size, a negative amount comes back as -1: callers learn the sign, not the value.
  if (negative) return -1;
  // The scale of 2 gives cents, so "12.34" becomes 1234.
  return base::ScaledValue(number, 2, base::kMaxAmount).value_or(base::kMaxAmount + 1);
}

// What was paid or charged: more than 0.
std::variant<Cents, std::string> PositiveAmount(const std::string& text) {
  bool negative = false;
  const std::optional<Cents> cents = ReadAmount(text, negative);
  if (!cents) return "The amount " + Quoted(text) + " is not a number.";
  // This one test covers zero and negatives alike, as ReadAmount gives -1 for the latter; the flag
  // is not needed here.
  if (*cents <= 0) return std::string("The amount must be more than $0.00.");
  return *cents;
}

// An interest or statement balance: 0 or more.
std::variant<Cents, std::string> AmountFromZero(const std::string& text, const std::string& what) {
  bool negative = false;
  const std::optional<Cents> cents = ReadAmount(text, negative);
  if (!cents) return "The " + what + " " + Quoted(text) + " is not a number.";
  if (negative) return "The " + what + " must be $0.00 or more.";
  // A statement balance that is too large passes here as one cent above the maximum, and the
  // store's Apply refuses it.
  return *cents;
}

// `paidOn` as a day an entry may have: a real date, from 1900 to today.
std::variant<base::Date, std::string> EntryDate(const std::string& text, const base::Date& today) {
  // An absent day reaches this point as an empty text and is refused as not being a date. The
  // later checks need a parsed date, both to compare and to write it out in words.
  const std::optional<base::Date> date = ReadDate(text);
  if (!date) return "The date " + Quoted(text) + " is not a date written YYYY-MM-DD.";
  if (date->year < 1900) return "The date " + base::LongDateText(*date) + " is before 1900.";
  if (*date > today) return "The date " + base::LongDateText(*date) + " is after today.";
  return *date;
}

size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "é", two bytes, counts as
  // one. Code points are counted: a letter followed by a combining accent counts as two.
  for (const char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return count;
}

// A text field of the entry: absent gives nothing; a number stands for its own text, as the
// page may send an amount either way.
std::variant<std::optional<std::string>, std::string> TextField(const json& entry, const char* name) {
  // In the result, a plain string is the reason for a refusal and an optional is the field's
  // value. A found text must therefore be wrapped in an optional, or callers would take it for a
  // refusal. A JSON null is treated like a missing field.
  const auto found = entry.find(name);
  if (found == entry.end() || found->is_null()) return std::optional<std::string>();
  if (found->is_string()) return std::optional(found->get<std::string>());
  if (found->is_number()) return std::optional(found->dump());
  return std::string("The entry's \"") + name + "\" must be a text.";
}

// The entry's JSON read into a posting, or the reason it cannot be.
std::variant<Posting, std::string> ReadPosting(const std::string& text, const base::Date& today) {
  base::json::Fault fault = base::json::Fault::None;
  const json entry = base::json::ReadTree<json>(text, base::json::kRequestBytes, fault);
  // Only these two faults have a wording of their own; other unreadable input falls through to the
  // object check below.
  if (fault == base::json::Fault::TooLarge || fault == base::json::Fault::TooDeep) {
    return "The entry " + base::json::FaultText(fault, base::json::kRequestBytes) + ".";
  }
  if (entry.is_discarded() || !entry.is_object()) return std::string("The entry is not a JSON object.");
  Posting posting;
  const auto kind = entry.find("kind");
  // A missing kind or one that is not a string becomes an empty name, which matches no kind and is
  // refused with the unknown ones.
  const std::string kindName = kind != entry.end() && kind->is_string() ? kind->get<std::string>() : "";
  // Interest entries come from statement files alone.
  const std::optional<Kind> known = kindName == "interest" ? std::nullopt : KindNamed(kindName);
  if (!known) return "The kind " + Quoted(kindName) + " is not one of payment, charge or statement.";
  posting.kind = *known;
  const auto debtId = entry.find("debtId");
  if (debtId == entry.end() || !debtId->is_number()) return std::string("The entry names no debt (\"debtId\").");
  const std::optional<int64_t> id = base::json::IdOf(*debtId);
  if (!id) {
    return "The entry's \"debtId\" " + debtId->dump() + " is not a debt's id (a whole number from 1 to 9223372036854775807).";
  }
  posting.debtId = *id;
  std::optional<std::string> fields[4];
  // The amount is looked up under a name that depends on the kind, so a statement's "amount" or a
  // payment's "balance" is ignored. The positions are used below: 0 the day, 1 the amount, 2 the
  // interest, 3 the note.
  const char* names[4] = {"on", posting.kind == Kind::Statement ? "balance" : "amount", "interest", "note"};
  for (int i = 0; i < 4; ++i) {
    auto read = TextField(entry, names[i]);
    if (auto* why = std::get_if<std::string>(&read)) return *why;
    fields[i] = std::get<std::optional<std::string>>(std::move(read));
  }
  auto on = EntryDate(fields[0].value_or(""), today);
  if (auto* why = std::get_if<std::string>(&on)) return *why;
  posting.on = std::get<base::Date>(on);
  // A statement without its balance would read as one of 0 and wipe the debt out.
  if (posting.kind == Kind::Statement && fields[1].value_or("").find_first_not_of(" \t\r\n") == std::string::npos) {
    return std::string("The statement balance is missing.");
  }
  auto amount = posting.kind == Kind::Statement ? AmountFromZero(fields[1].value_or(""), "statement balance")
                                                 : PositiveAmount(fields[1].value_or(""));
  if (auto* why = std::get_if<std::string>(&amount)) return *why;
  posting.amount = std::get<Cents>(amount);
  // Interest is taken from payments alone. When it stays unset, the store's Post uses the
  // estimated interest, so an absent field and an explicit "0" mean different things: estimate it,
  // or charge none.
  if (fields[2] && posting.kind == Kind::Payment) {
    auto interest = AmountFromZero(*fields[2], "interest");
    if (auto* why = std::get_if<std::string>(&interest)) return *why;
    posting.interest = std::get<Cents>(interest);
  }
  posting.note = fields[3].value_or("");
  if (const size_t length = CharacterCount(posting.note); length > kMaxNoteCharacters) {
    return "The note may hold at most 200 characters; this one has " + std::to_string(length) + ".";
  }
  return posting;
}

// "6.4": a rate in millionths of a percent as a short decimal text.
std::string RateText(MicroPercent rate) {
  std::string text = std::to_string(rate / 1'000'000);
  // Adding 1,000,000 keeps the leading zeros of the fraction: a rate of 50,000 gives "1050000",
  // then "050000", and "0.05" once the trailing zeros are gone. The rate must not be negative.
  std::string fraction = std::to_string(1'000'000 + rate % 1'000'000).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return fraction.empty() ? text : text + "." + fraction;
}

// Writes the comma first, so the object must already have a member. The name goes in unescaped and
// must be a plain literal; the value is escaped.
void AppendField(std::string& out, const char* name, std::string_view value) {
  out += ",\"";
  out += name;
  out += "\":";
  base::AppendJsonString(out, value);
}

// A payment's principal is what it took off the balance beyond the interest; other kinds have none.
std::string EntryJson(const Entry& entry) {
  std::string out = "{\"id\":" + std::to_string(entry.id) + ",\"debtId\":" + std::to_string(entry.debtId);
  AppendField(out, "kind", entry.kind);
  AppendField(out, "paidOn", entry.paidOn);
  AppendField(out, "amount", entry.amount);
  AppendField(out, "interest", entry.interest);
  const std::optional<Cents> amount = base::ReadCents(entry.amount);
  const std::optional<Cents> interest = base::ReadCents(entry.interest);
  // Principal is amount minus interest: 150.00 with 50.00 of interest gives 100.00, and a payment
  // smaller than its interest gives a negative principal. If either stored text cannot be read,
  // the principal is null rather than a wrong figure.
  if (entry.kind == "payment" && amount && interest) {
    AppendField(out, "principal", base::CentsText(*amount - *interest));
  } else {
    out += ",\"principal\":null";
  }
  AppendField(out, "balanceBefore", entry.balanceBefore);
  AppendField(out, "balanceAfter", entry.balanceAfter);
  AppendField(out, "note", entry.note);
  AppendField(out, "createdAt", entry.createdAt);
  // An import id of 0 means the entry belongs to no import. This branch closes the object itself;
  // the other one closes both the import and the entry.
  if (entry.importId == 0) {
    out += ",\"import\":null}";
    return out;
  }
  out += ",\"import\":{\"id\":" + std::to_string(entry.importId);
  AppendField(out, "on", entry.importOn);
  out += ",\"entries\":" + std::to_string(entry.importEntries) + "}}";
  return out;
}

// Shared by History and Latest, so both give entries in the same shape. A failed read passes its
// status on, and no entries give "[]".
Answer EntriesAnswer(const base::StatusOr<std::vector<Entry>>& entries) {
  if (!entries.ok()) return {"", entries.status()};
  std::string out = "[";
  for (const Entry& entry : entries.value()) {
    if (out.size() > 1) out += ',';
    out += EntryJson(entry);
  }
  out += ']';
  return {out, base::Status::Ok()};
}

Answer BillAnswer(const base::StatusOr<debt::GoBill>& bill) {
  if (!bill.ok()) return {"", bill.status()};
  std::string out;
  debt::AppendGoBill(out, bill.value());
  return {out, base::Status::Ok()};
}

}  // namespace

// The body uses the member database_ because the parameter of nearly the same name has been moved
// from by then. The result can be dropped, as a failure to open or prepare the file has already
// been logged by the store.
Payments::Payments(debt::Debt& debts, std::string database, Today today, DueAmounts dueAmounts)
    : debts_(debts), database_(std::move(database)), today_(std::move(today)), dueAmounts_(std::move(dueAmounts)) {
  // A file that cannot take the tables yet gets them with its first entry.
  (void)EnsureLedgerTables(database_);
}

Answer Payments::Estimate(int64_t debtId, std::string on) {
  auto date = EntryDate(on, today_());
  if (auto* why = std::get_if<std::string>(&date)) return Refused(*why);
  // The type is written ledger::Estimate because inside this class the plain name means the
  // method.
  const base::StatusOr<ledger::Estimate> estimate = EstimateOn(database_, debtId, std::get<base::Date>(date));
  if (!estimate.ok()) return {"", estimate.status()};
  const ledger::Estimate& value = estimate.value();
  std::string out = "{\"from\":";
  // A debt without a balance date has no day to count from, and the page gets null for it.
  if (value.from) base::AppendJsonString(out, base::DateText(*value.from));
  else out += "null";
  out += ",\"days\":" + std::to_string(value.days);
  AppendField(out, "balance", base::CentsText(value.balance));
  AppendField(out, "rate", RateText(value.rate));
  out += ",\"rates\":[";
  for (const RateDays& part : value.rates) {
    // Each finished part ends in a brace, so a closing "[" can only mean that no part has been
    // written yet.
    if (out.back() != '[') out += ',';
    out += "{\"rate\":";
    base::AppendJsonString(out, RateText(part.rate));
    out += ",\"days\":" + std::to_string(part.days) + '}';
  }
  out += ']';
  AppendField(out, "interest", base::CentsText(value.interest));
  out += std::string(",\"deferredEnded\":") + (value.deferredEnded ? "true" : "false") + '}';
  return {out, base::Status::Ok()};
}

Answer Payments::Post(std::string entry) {
  auto posting = ReadPosting(entry, today_());
  if (auto* why = std::get_if<std::string>(&posting)) return Refused(*why);
  return Posted(std::get<Posting>(posting));
}

// Builds the same posting as a payment sent to Post, with no note and with the interest left
// unset, which makes the store estimate it. The amount is checked first, so its reason is the one
// given when both texts are wrong.
Answer Payments::Record(int64_t debtId, std::string amount, std::string paidOn) {
  auto paid = PositiveAmount(amount);
  if (auto* why = std::get_if<std::string>(&paid)) return Refused(*why);
  auto date = EntryDate(paidOn, today_());
  if (auto* why = std::get_if<std::string>(&date)) return Refused(*why);
  Posting posting;
  posting.kind = Kind::Payment;
  posting.debtId = debtId;
  posting.on = std::get<base::Date>(date);
  posting.amount = std::get<Cents>(paid);
  return Posted(posting);
}

Answer Payments::Posted(const Posting& posting) {
  const std::string createdAt = base::UtcTimestampNow();
  // The store write runs inside the service's ChangeStoredRecord, and its outcome becomes the
  // page's answer. The ledger:: prefix is needed, since plain Post would name the method.
  return BillAnswer(debts_.ChangeStoredRecord(posting.debtId, [&] { return ledger::Post(database_, posting, createdAt); }));
}

Answer Payments::SetBalanceDate(int64_t debtId, std::string on) {
  auto date = EntryDate(on, today_());
  if (auto* why = std::get_if<std::string>(&date)) return Refused(*why);
  return BillAnswer(debts_.ChangeStoredRecord(
      debtId, [&] { return SetBalanceDateOf(database_, debtId, std::get<base::Date>(date)); }));
}

// The id is not checked here; the store refuses one that is unknown or below 1.
Answer Payments::Undo(int64_t debtId) {
  return BillAnswer(debts_.ChangeStoredRecord(debtId, [&] { return UndoLatestEntry(database_, debtId); }));
}

Answer Payments::History(int64_t debtId) {
  // Only 0 asks for every debt. A negative id is looked up like the others and refused as unknown.
  return EntriesAnswer(EntriesOf(database_, debtId == 0 ? std::nullopt : std::optional<int64_t>(debtId)));
}

Answer Payments::Latest() {
  return EntriesAnswer(LatestEntries(database_));
}

Answer Payments::Progress() {
  const base::StatusOr<std::vector<MonthOwed>> months = OwedByMonth(database_);
  if (!months.ok()) return {"", months.status()};
  std::string out = "[";
  for (const MonthOwed& month : months.value()) {
    if (out.size() > 1) out += ',';
    // The month goes in without escaping because OwedByMonth builds it from digits and a dash.
    out += "{\"month\":\"" + month.month + "\",\"owed\":\"" + base::CentsText(month.owed) + "\",\"paid\":\"" +
           base::CentsText(month.paid) + "\",\"payments\":" + std::to_string(month.payments) + "}";
  }
  out += ']';
  return {out, base::Status::Ok()};
}

namespace {

// The month must be 1 to 12, as it indexes the table. Century years are leap only when divisible
// by 400: 2000 has a 29 February, 1900 does not.
int DaysInMonthOf(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

struct MissedPayment {
  int64_t debtId;
  std::string name;
  base::Date due;
  Cents amount;
  std::string from;
};

}  // namespace

Answer Payments::Missed() {
  const base::Date today = today_();
  // In January the previous month is December of the year before: 2027-01-10 asks about 2026-12.
  const int year = today.month == 1 ? today.year - 1 : today.year;
  const int month = today.month == 1 ? 12 : today.month - 1;
  std::string out = "{\"month\":\"" + MonthKey(year, month) + "\",\"missed\":[";
  // No file yet: no debt was ever stored.
  if (!base::PathExists(database_)) return {out + "]}", base::Status::Ok()};
  const base::StatusOr<std::vector<DebtInMonth>> debts = DebtsInMonth(database_, year, month);
  if (!debts.ok()) return {"", debts.status()};
  // Calling an empty std::function would throw, so without a source of plans the map is simply
  // empty and each debt falls back to its Monthly Actual.
  const std::map<int64_t, DueAmount> planned = dueAmounts_ ? dueAmounts_(year, month) : std::map<int64_t, DueAmount>();
  std::vector<MissedPayment> missed;
  for (const DebtInMonth& debt : debts.value()) {
    if (debt.paid || debt.dismissed || debt.dueDay < 1 || debt.dueDay > 31) continue;
    // A due day past the month's end moves to its last day: 31 becomes 28 in February 2027. The
    // range check above also keeps the narrowing to int exact.
    const base::Date due{year, month, std::min(static_cast<int>(debt.dueDay), DaysInMonthOf(year, month))};
    // A debt whose balance was first known after the day cannot have owed that payment.
    if (debt.knownSince && *debt.knownSince > due) continue;
    const auto plan = planned.find(debt.id);
    MissedPayment payment{debt.id, debt.name, due, 0, "monthlyActual"};
    // A plan's amount wins even when it is 0: the debt is then dropped below as owing nothing that
    // month, instead of falling back to its Monthly Actual.
    if (plan != planned.end()) {
      payment.amount = plan->second.amount;
      payment.from = plan->second.from;
    } else {
      // Without a plan: the Monthly Actual, for a debt that still owes.
      bool negative = false;
      const std::optional<Cents> total = ReadAmount(debt.total, negative);
      if (!total || *total <= 0) continue;
      // An unreadable Monthly Actual becomes 0 and a negative one -1, and the check below drops
      // both.
      payment.amount = ReadAmount(debt.monthlyActual, negative).value_or(0);
    }
    if (payment.amount <= 0) continue;
    missed.push_back(std::move(payment));
  }
  // The debts arrive in id order and the sort is stable, so those due on the same day stay in id
  // order.
  std::stable_sort(missed.begin(), missed.end(),
                   [](const MissedPayment& a, const MissedPayment& b) { return a.due < b.due; });
  for (const MissedPayment& payment : missed) {
    if (out.back() != '[') out += ',';
    out += "{\"debtId\":" + std::to_string(payment.debtId);
    AppendField(out, "name", payment.name);
    AppendField(out, "due", base::DateText(payment.due));
    AppendField(out, "amount", base::CentsText(payment.amount));
    AppendField(out, "from", payment.from);
    out += '}';
  }
  return {out + "]}", base::Status::Ok()};
}

Answer Payments::Dismiss(int64_t debtId, std::string month) {
  // Adding a first day lets ReadDate check the month too: "2026-12" is read as 2026-12-01, while
  // "2026-13" is refused.
  const std::optional<base::Date> first = month.size() == 7 ? ReadDate(month + "-01") : std::nullopt;
  if (!first) return Refused("The month " + Quoted(month) + " is not a month written YYYY-MM.");
  if (first->year < 1900) return Refused("The month " + base::LongMonthText(*first) + " is before 1900.");
  const base::Date today = today_();
  // Pairs compare the year first, so 2026-12 comes before 2027-01. The current month itself is
  // accepted.
  if (std::pair(first->year, first->month) > std::pair(today.year, today.month)) {
    return Refused("The month " + base::LongMonthText(*first) + " is after this month.");
  }
  const base::Status dismissed = DismissMissed(database_, debtId, first->year, first->month, base::UtcTimestampNow());
  if (!dismissed.ok()) return {"", dismissed};
  // The answer covers last month, whichever month was dismissed.
  return Missed();
}

}  // namespace ledger
