/*
 * Answers two calls about a statement file for a debt: Read shows what an import would do, and
 * Import posts it. Both pass through RequestOf, which checks and decodes the input, Prepare, which
 * merges the choices and reads the file, and PreviewOf, which gives each line a status and builds
 * the plan. Sharing these steps keeps what is shown and what is posted under the same rules.
 * Import runs the last two inside the posting, on the debt's standing at that moment. A reason to
 * refuse travels as text until it becomes a failed status.
 */
#include "backend/ledger/statements.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <string_view>
#include <variant>
#include <vector>

#include "backend/debt/go_bill_json.hpp"
#include "backend/ledger/payments_store.hpp"
#include "backend/ledger/statement.hpp"
#include "backend/ledger/statement_csv.hpp"
#include "backend/ledger/statement_ofx.hpp"
#include "backend/ledger/statement_qif.hpp"
#include "base/clock.hpp"
#include "base/json_string.hpp"
#include "base/json_tree.hpp"

namespace ledger {
namespace {

using Answer = std::pair<std::string, base::Status>;
using base::Cents;

Answer Refused(std::string text) { return {"", base::Status::Failure(std::move(text))}; }

// The most base64 text read: the largest file, a third larger, with room for line ends.
constexpr size_t kMaxContent = kMaxStatementBytes / 3 * 4 + 8 + kMaxStatementBytes / 50;
// In bytes, for the choices sent with a call; the ones remembered for a debt have a larger limit
// of their own.
constexpr size_t kMaxChoices = 2000;

// The bytes of a base64 text (line ends and spaces ignored); nothing when it is not base64.
std::optional<std::string> FromBase64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  // Collects four values of six bits each, 24 bits, which are then put out as three bytes.
  uint32_t bits = 0;
  int count = 0;
  int padding = 0;
  for (const char c : text) {
    if (c == '\r' || c == '\n' || c == ' ') continue;
    int value = -1;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    if (c >= '0' && c <= '9') value = c - '0' + 52;
    if (c == '+') value = 62;
    if (c == '/') value = 63;
    // Padding counts as a character of its group and adds six zero bits. After the first '='
    // nothing but more padding, spaces and line ends may follow.
    if (c == '=') {
      ++padding;
      value = 0;
    } else if (value < 0 || padding > 0) {
      return std::nullopt;
    }
    bits = (bits << 6) | static_cast<uint32_t>(value);
    if (++count == 4) {
      // "TWE=" has the values 19, 22, 4 and 0, so `bits` is 0x4D6100. With one padding character
      // the first two bytes, 0x4D and 0x61, are put out as "Ma" and the last is dropped.
      out += static_cast<char>((bits >> 16) & 0xFF);
      if (padding < 2) out += static_cast<char>((bits >> 8) & 0xFF);
      if (padding < 1) out += static_cast<char>(bits & 0xFF);
      bits = 0;
      count = 0;
    }
  }
  // A group left incomplete means that text is missing. "TWE" without its '=' ends with a count of
  // 3 and is refused as well; an empty text gives empty bytes.
  if (count != 0 || padding > 2) return std::nullopt;
  return out;
}

// What follows the last dot, in lower case: "May.2024.CSV" gives "csv". A name without a dot gives
// an empty text, which RequestOf refuses.
std::string Extension(std::string_view fileName) {
  const size_t dot = fileName.rfind('.');
  std::string out(dot == std::string_view::npos ? std::string_view() : fileName.substr(dot + 1));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// What the user chose, or the debt's last import did.
struct Chosen {
  ReadChoices read;
  // Nothing when no account was chosen; Prepare then takes the file's first.
  std::optional<std::string> account;
  // The file counts the other way round, so PreviewOf turns the sign of its amounts and reads its
  // balance as what is owed.
  bool reversed = false;
  // Asks for the debt to begin from Preview::startOffer; without such an offer it has no effect.
  bool start = false;
};

// The choices remembered for a debt hold the CSV header they were made for: at most 100
// fields of 400 bytes, escaped.
constexpr size_t kMaxRememberedChoices = 300'000;

// The choices as a JSON object, or nothing when they are longer than `most` or not one.
std::optional<nlohmann::json> ChoicesObject(const std::string& text, size_t most = kMaxChoices) {
  // The length is checked before any parsing is done.
  if (text.size() > most) return std::nullopt;
  nlohmann::json parsed = base::json::ReadTree<nlohmann::json>(text, most);
  if (!parsed.is_object()) return std::nullopt;
  return parsed;
}

// The choices read; a text saying what is wrong when they are not such an object.
std::variant<Chosen, std::string> ChoicesOf(const nlohmann::json& parsed) {
  // A missing key and a null both leave the default, so null is a way to say "not chosen". Inside
  // `columns`, however, a null is refused.
  Chosen chosen;
  ReadChoices& choices = chosen.read;
  if (const auto account = parsed.find("account"); account != parsed.end() && !account->is_null()) {
    if (!account->is_string() || account->get_ref<const std::string&>().size() > kMaxStatementText) {
      return std::string("The account chosen is not an account's id.");
    }
    chosen.account = account->get<std::string>();
  }
  for (const auto& [name, flag] : {std::pair{"reversed", &chosen.reversed}, {"start", &chosen.start}}) {
    const auto value = parsed.find(name);
    if (value == parsed.end() || value->is_null()) continue;
    if (!value->is_boolean()) return std::string("The choice \"") + name + "\" must be true or false.";
    *flag = value->get<bool>();
  }
  if (const auto order = parsed.find("dateOrder"); order != parsed.end() && !order->is_null()) {
    // A value that is not a string equals neither text and ends in the refusal too.
    if (*order == "day/month") {
      choices.dateOrder = DateOrder::DayMonth;
    } else if (*order == "month/day") {
      choices.dateOrder = DateOrder::MonthDay;
    } else {
      return std::string("The date order must be \"day/month\" or \"month/day\".");
    }
  }
  if (const auto columns = parsed.find("columns"); columns != parsed.end() && !columns->is_null()) {
    if (!columns->is_object()) return std::string("The columns chosen are not a JSON object.");
    // Columns chosen replace the guess as a whole: those not named keep the defaults of CsvColumns
    // and are not guessed one by one.
    CsvColumns columnsChosen;
    CsvColumns& c = columnsChosen;
    for (const auto& [name, field] : {std::pair{"date", &c.date}, {"description", &c.description},
                                      {"memo", &c.memo}, {"type", &c.type}, {"amount", &c.amount},
                                      {"debit", &c.debit}, {"credit", &c.credit}}) {
      const auto value = columns->find(name);
      if (value == columns->end()) continue;
      // The type is tested first, so the comparisons see nothing but integers. The upper limit is
      // that of any CSV row, not the width of this file.
      if (!value->is_number_integer() || *value < -1 || *value >= static_cast<int>(kMaxCsvFields)) {
        return std::string("The column chosen for the ") + name + " is not a column of the file.";
      }
      *field = value->get<int>();
    }
    choices.columns = columnsChosen;
  }
  return chosen;
}

const char* DateOrderName(DateOrder order) { return order == DateOrder::DayMonth ? "day/month" : "month/day"; }

nlohmann::json ColumnsJson(const CsvColumns& c) {
  return {{"date", c.date},     {"description", c.description}, {"memo", c.memo},    {"type", c.type},
          {"amount", c.amount}, {"debit", c.debit},             {"credit", c.credit}};
}

// Counting in days since the epoch carries over the ends of months and years: 2024-03-01 gives
// 2024-02-29.
std::optional<base::Date> DayBefore(const base::Date& date) {
  const std::chrono::sys_days day =
      std::chrono::sys_days{std::chrono::year(date.year) / std::chrono::month(static_cast<unsigned>(date.month)) /
                            std::chrono::day(static_cast<unsigned>(date.day))} -
      std::chrono::days(1);
  const std::chrono::year_month_day before{day};
  return CalendarDate(static_cast<int>(before.year()), static_cast<int>(unsigned(before.month())),
                      static_cast<int>(unsigned(before.day())));
}

// The most characters an entry's note holds, as a posting's note.
constexpr size_t kMaxNoteCharacters = 200;

// The line's description, with its memo when that says more, cut to a note's length.
std::string NoteOf(const StatementLine& line) {
  std::string note = line.name;
  // Name "Shop" and memo "Ref 7" give "Shop (Ref 7)". A memo equal to the name is not repeated,
  // and one without a name stands alone.
  if (!line.memo.empty() && line.memo != line.name) note = note.empty() ? line.memo : note + " (" + line.memo + ")";
  size_t characters = 0;
  for (size_t at = 0; at < note.size(); ++at) {
    // Continuation bytes are not counted, so the limit is in characters and the cut falls before
    // the first byte of the 201st.
    if ((static_cast<unsigned char>(note[at]) & 0xC0) == 0x80) continue;
    if (++characters > kMaxNoteCharacters) return note.substr(0, at);
  }
  return note;
}

// A line as the ledger would take it.
struct PlannedLine {
  std::string status = "new";  // "new", "imported" (its origin is in the ledger), "counted", "zero"
  LineKind kind = LineKind::Other;
  std::optional<Kind> entryKind;  // nothing for a line of 0
  Cents signedAmount = 0;         // as signed in the file, after "reversed": below 0 adds to the debt
  Cents entryAmount = 0;          // the entry's amount, more than 0
};

// What an import of the account would post and what the ledger would say afterwards.
struct Preview {
  std::vector<PlannedLine> lines;  // in the file's order
  // Lines with the status "new". The closing Statement entry that the plan may also hold is not
  // among them.
  int64_t newCount = 0;
  std::optional<Cents> statementOwed;
  std::optional<base::Date> statementOn;
  // What the statement says is owed less what the ledger would say after the new lines. Nothing
  // when the ledger already reaches past the statement's date.
  std::optional<Cents> difference;
  Cents afterBalance = 0;
  std::optional<base::Date> afterOn;
  // The day before the file's first line and the balance that the debt must have had then for the
  // lines to end at the statement's balance.
  std::optional<std::pair<base::Date, Cents>> startOffer;
  bool started = false;
  std::string refused;  // why Import would refuse; empty when it would post
  ImportPlan plan;
};

// Works in three stages: it signs and adds up the lines, finds a possible start, then goes through
// the lines by date with a running balance. A refusal is noted and does not stop the work, so Read
// can still show the whole preview.
Preview PreviewOf(const StatementAccount& account, const Chosen& chosen, const ImportStanding& standing,
                  const base::Date& today) {
  Preview preview;
  Cents sum = 0;  // what every line adds to the debt
  std::optional<base::Date> first;
  for (const StatementLine& line : account.lines) {
    PlannedLine planned;
    planned.signedAmount = chosen.reversed ? -line.amount : line.amount;
    // The kind was decided from the amount too, so a turned sign needs it decided again.
    planned.kind = chosen.reversed ? KindOf(line.type, line.name, line.memo, planned.signedAmount) : line.kind;
    if (planned.signedAmount < 0) {
      planned.entryKind = planned.kind == LineKind::Interest ? Kind::Interest : Kind::Charge;
    } else if (planned.signedAmount > 0) {
      planned.entryKind = Kind::Payment;
    }
    planned.entryAmount = planned.signedAmount < 0 ? -planned.signedAmount : planned.signedAmount;
    // Charges stand in the file as negative amounts: -50.00 and 20.00 make a sum of 30.00. Lines
    // that will not be posted are counted as well, since the start is reckoned from the whole
    // file.
    sum -= planned.signedAmount;
    if (!first || line.date < *first) first = line.date;
    preview.lines.push_back(planned);
  }
  if (account.closingBalance && account.closingDate) {
    // A lender's file shows a debt as a negative balance: -500.00 becomes 500.00 owed. A reversed
    // file already has it positive.
    preview.statementOwed = chosen.reversed ? *account.closingBalance : -*account.closingBalance;
    preview.statementOn = account.closingDate;
  }
  // A debt without entries whose balance date counts lines of the file in may start from it.
  if (!standing.hasEntries && preview.statementOwed && first && standing.balanceDate && *standing.balanceDate >= *first) {
    // With 500.00 owed at the end and lines that add 30.00, 470.00 was owed before the first line.
    const Cents implied = *preview.statementOwed - sum;
    const std::optional<base::Date> before = DayBefore(*first);
    // A result below 0 would mean that the lender owed money at the start, so no start is offered.
    if (implied >= 0 && before) preview.startOffer = std::pair{*before, implied};
  }
  preview.started = chosen.start && preview.startOffer;
  ImportPlan& plan = preview.plan;
  if (preview.started) {
    plan.startDate = preview.startOffer->first;
    plan.startBalance = preview.startOffer->second;
  }
  // The balance already includes everything up to this day. With a start it is the day before the
  // first line, so none of the file's lines falls under it.
  const std::optional<base::Date> known = preview.started ? plan.startDate : standing.balanceDate;
  // Posted by date; lines of the same day in the file's order.
  std::vector<size_t> order(account.lines.size());
  // Positions are sorted and not the lines, so preview.lines keeps the file's order and still
  // matches account.lines by index.
  for (size_t at = 0; at < order.size(); ++at) order[at] = at;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return account.lines[a].date < account.lines[b].date; });
  // A copy that grows in the loop, so an origin counts as known whether the ledger has it or an
  // earlier line of this file.
  std::set<std::string> origins = standing.origins;
  Cents balance = plan.startBalance.value_or(standing.balance);
  std::optional<base::Date> last = known;
  for (const size_t at : order) {
    const StatementLine& line = account.lines[at];
    PlannedLine& planned = preview.lines[at];
    // The origin is tested first: a line that is both in the ledger and before the balance date is
    // shown as "imported", not "counted".
    if (!origins.insert(line.origin).second) {
      planned.status = "imported";
    } else if (known && line.date <= *known) {
      planned.status = "counted";
    } else if (!planned.entryKind) {
      planned.status = "zero";
    }
    if (planned.status != "new") continue;
    ++preview.newCount;
    // Checked for new lines alone, as the others post nothing. The earliest one after today gives
    // the text, and the loop goes on to complete the preview.
    if (line.date > today && preview.refused.empty()) {
      preview.refused = "The line of " + base::DateText(line.date) + " (" + QuotedInRefusal(NoteOf(line)) +
                        ") is dated after today, so nothing in this statement can be imported.";
    }
    plan.entries.push_back({*planned.entryKind, line.date, planned.entryAmount, NoteOf(line), line.origin});
    // A payment lowers what is owed; charges and interest raise it.
    balance += *planned.entryKind == Kind::Payment ? -planned.entryAmount : planned.entryAmount;
    // The lines come by date, so the last new one has the latest day.
    last = line.date;
  }
  // Set before the closing entry is added, so it counts lines of the file and not entries of the
  // plan.
  plan.lines = preview.newCount;
  preview.afterBalance = balance;
  preview.afterOn = last;
  // A statement older than the last day in the ledger's balance cannot be compared with it, so
  // there is then neither a difference nor a closing entry.
  if (preview.statementOwed && (!last || *preview.statementOn >= *last)) {
    preview.difference = *preview.statementOwed - balance;
    // The statement closes the import: the ledger then says what the lender says.
    if (preview.newCount > 0 && *preview.statementOwed >= 0 && *preview.statementOn <= today) {
      // Made from no line, so its note and origin are empty. `difference` keeps the gap found
      // before this entry, although the balance afterwards equals the statement's.
      plan.entries.push_back({Kind::Statement, *preview.statementOn, *preview.statementOwed, "", ""});
      preview.afterBalance = *preview.statementOwed;
      preview.afterOn = preview.statementOn;
    }
  }
  plan.on = preview.afterOn.value_or(today);
  if (preview.refused.empty() && preview.newCount == 0) {
    preview.refused = "Nothing in this statement is new to " + standing.bill.Name + ".";
  }
  if (preview.refused.empty()) {
    // The rows are built here just to learn whether the plan would be refused, and are then
    // dropped. An earlier reason is kept in place of this one.
    std::variant<std::vector<PlannedRow>, std::string> rows = RowsOfPlan(plan, standing);
    if (auto* why = std::get_if<std::string>(&rows)) preview.refused = std::move(*why);
  }
  return preview;
}

void AppendMoneyOn(std::string& out, Cents balance, const std::optional<base::Date>& on) {
  out += "{\"balance\":\"" + base::CentsText(balance) + "\",\"on\":";
  out += on ? "\"" + base::DateText(*on) + "\"}" : std::string("null}");
}

// The statement's part of the answers: its balance as the ledger counts it, and the difference.
void AppendStatement(std::string& out, const Preview& preview) {
  // Begins with a comma, so `out` must already hold a member of the object.
  out += ",\"statement\":";
  if (preview.statementOwed) AppendMoneyOn(out, *preview.statementOwed, preview.statementOn);
  else out += "null";
  out += ",\"difference\":";
  out += preview.difference ? "\"" + base::CentsText(*preview.difference) + "\"" : std::string("null");
}

// A statement file read for a debt with the choices applied, ready to preview or post.
struct Prepared {
  Statement statement;
  // Index into statement.accounts.
  size_t account = 0;
  Chosen chosen;
  // As stored for the debt, before the choices of this call are laid over it; Read gives it back
  // to the caller.
  nlohmann::json remembered;
  nlohmann::json applied;  // what was applied, as remembered for the debt
};

// The choices of this call go over the remembered ones, the file is read with the result, and
// `applied` records what the reading came to. It works on what it is given and stores nothing
// itself, so Import can run it within its transaction.
std::variant<Prepared, std::string> Prepare(const std::string& extension, std::string_view bytes,
                                            const nlohmann::json& given, const ImportStanding& standing) {
  Prepared prepared;
  // Stored choices that cannot be read count as none, and the file is then read as on a first
  // import.
  prepared.remembered =
      ChoicesObject(standing.remembered, kMaxRememberedChoices).value_or(nlohmann::json::object());
  nlohmann::json merged = prepared.remembered;
  // A start must be asked for in the call itself, so a remembered one is dropped. The header is a
  // note for the comparison below and not a choice.
  merged.erase("start");
  merged.erase("header");
  // Columns remembered for another header are not this file's.
  const bool columnsRemembered = !given.contains("columns") && merged.contains("columns");
  // A key given as null replaces the remembered value too, which brings back the default or the
  // guess.
  for (const auto& [key, value] : given.items()) merged[key] = value;
  std::variant<Chosen, std::string> chosen = ChoicesOf(merged);
  if (auto* wrong = std::get_if<std::string>(&chosen)) return *wrong;
  prepared.chosen = std::get<Chosen>(std::move(chosen));
  // QIF takes the date order and CSV all reading choices. Files ending in .ofx and .qfx share one
  // reader, which takes none.
  const auto readWith = [&](const ReadChoices& choices) -> base::StatusOr<Statement> {
    if (extension == "qif") return ReadQif(bytes, choices.dateOrder);
    if (extension == "csv") return ReadCsv(bytes, choices);
    return ReadOfx(bytes);
  };
  if (columnsRemembered && extension == "csv") {
    // The header is read with the guessed columns first.
    ReadChoices guess = prepared.chosen.read;
    // With the remembered columns left out, the reading does not depend on whether they fit this
    // file; only its header is used.
    guess.columns.reset();
    base::StatusOr<Statement> guessed = readWith(guess);
    // The header must be the same, field by field. Columns remembered for "Date,Text,Ref,Amount"
    // would point at the wrong cells, or past the end, in a file with "Date,Amount". When it
    // differs, the file is read below with guessed columns.
    if (!guessed.ok() || !guessed.value().csv ||
        prepared.remembered.value("header", nlohmann::json::array()) != nlohmann::json(guessed.value().csv->header)) {
      prepared.chosen.read.columns.reset();
    }
  }
  base::StatusOr<Statement> statement = readWith(prepared.chosen.read);
  if (!statement.ok()) return statement.status().message();
  prepared.statement = std::move(statement).value();
  const std::vector<StatementAccount>& accounts = prepared.statement.accounts;
  if (accounts.empty()) return std::string("This file holds no account's statement.");
  for (size_t at = 0; at < accounts.size(); ++at) {
    // A chosen id that this file does not have, perhaps remembered from another, leaves the first
    // account selected.
    if (prepared.chosen.account && accounts[at].id == *prepared.chosen.account) prepared.account = at;
  }
  nlohmann::json& applied = prepared.applied;
  applied = nlohmann::json::object();
  // Records the account actually taken and, below, the order and columns actually used, which can
  // differ from those asked for.
  applied["account"] = accounts[prepared.account].id;
  applied["dateOrder"] = prepared.statement.dateOrder ? nlohmann::json(DateOrderName(*prepared.statement.dateOrder))
                                                      : nlohmann::json(nullptr);
  applied["reversed"] = prepared.chosen.reversed;
  if (prepared.statement.csv) {
    applied["columns"] = ColumnsJson(prepared.statement.csv->columns);
    // Kept so that the next import can tell whether these columns belong to its file.
    applied["header"] = prepared.statement.csv->header;
  } else {
    applied["columns"] = nullptr;
  }
  return prepared;
}

}  // namespace

Statements::Statements(debt::Debt& debts, std::string database, Today today)
    : debts_(debts), database_(std::move(database)), today_(std::move(today)) {}

namespace {

// The checks both calls make before reading: the file's type, the debt, the content, the choices.
struct Request {
  std::string extension;
  std::string bytes;
  nlohmann::json given;
  ImportStanding standing;
};

// Gives either a complete request or the text of the first check that failed, so neither call
// reads a file for an unknown debt or an unsupported type.
std::variant<Request, std::string> RequestOf(debt::Debt& debts, const std::string& database, int64_t debtId,
                                             const std::string& fileName, const std::string& content,
                                             const std::string& choicesText) {
  Request request;
  request.extension = Extension(fileName);
  const std::string& extension = request.extension;
  if (extension != "ofx" && extension != "qfx" && extension != "qif" && extension != "csv") {
    return std::string("Choose a statement file: .ofx, .qfx, .qif or .csv.");
  }
  const base::StatusOr<std::vector<debt::GoBill>> listed = debts.RetrieveDebts();
  if (!listed.ok()) return listed.status().message();
  bool known = false;
  for (const debt::GoBill& bill : listed.value()) known = known || bill.ID == debtId;
  if (!known) return "There is no debt " + std::to_string(debtId) + ".";
  // Measured on the base64 text, before memory is spent on decoding it.
  if (content.size() > kMaxContent) {
    return "This file is too large for a statement: at most " + std::to_string(kMaxStatementBytes / 1'000'000) +
           " MB can be read.";
  }
  std::optional<std::string> bytes = FromBase64(content);
  if (!bytes) return std::string("The file's content did not arrive whole.");
  request.bytes = std::move(*bytes);
  if (choicesText.size() > kMaxChoices) return std::string("The choices for reading the file are too long.");
  std::optional<nlohmann::json> given = ChoicesObject(choicesText);
  if (!given) return std::string("The choices for reading the file are not a JSON object.");
  request.given = std::move(*given);
  // Read works with this standing. Import does not use it, as its plan receives a newer one from
  // PostImport.
  base::StatusOr<ImportStanding> standing = ImportStandingOf(database, debtId);
  if (!standing.ok()) return standing.status().message();
  request.standing = std::move(standing).value();
  return request;
}

}  // namespace

Answer Statements::Read(int64_t debtId, std::string fileName, std::string content, std::string choicesText) {
  std::variant<Request, std::string> asked = RequestOf(debts_, database_, debtId, fileName, content, choicesText);
  if (auto* why = std::get_if<std::string>(&asked)) return Refused(std::move(*why));
  const Request& request = std::get<Request>(asked);
  std::variant<Prepared, std::string> read = Prepare(request.extension, request.bytes, request.given, request.standing);
  if (auto* why = std::get_if<std::string>(&read)) return Refused(std::move(*why));
  Prepared& prepared = std::get<Prepared>(read);
  // Not const, because the lines are changed below to what the ledger would take.
  StatementAccount& account = prepared.statement.accounts[prepared.account];
  const Preview preview = PreviewOf(account, prepared.chosen, request.standing, today_());
  // The chosen account's lines as the ledger takes them: after "reversed", with their status.
  for (size_t at = 0; at < preview.lines.size(); ++at) {
    // Done after PreviewOf, which needs the file's own signs; written earlier, "reversed" would
    // turn them twice.
    account.lines[at].amount = preview.lines[at].signedAmount;
    account.lines[at].kind = preview.lines[at].kind;
  }
  const MoreLineKeys more = [&](std::string& out, size_t accountAt, size_t at) {
    // preview.lines matches the lines of the chosen account alone, so an index from another
    // account must not reach it.
    if (accountAt != prepared.account) return;
    const PlannedLine& line = preview.lines[at];
    out += ",\"status\":\"" + line.status + "\",\"entryKind\":";
    out += line.entryKind ? "\"" + std::string(KindName(*line.entryKind)) + "\"" : std::string("null");
    out += ",\"entryAmount\":\"" + base::CentsText(line.entryAmount) + "\"";
  };
  std::string out = StatementJson(prepared.statement, more);
  // Takes off the closing brace, so that more members can follow; the brace is put back at the
  // end.
  out.pop_back();
  const auto dumped = [](const nlohmann::json& value) {
    // Invalid UTF-8 inside a string becomes U+FFFD; by default this library would throw.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  nlohmann::json chosen = prepared.applied;
  // The header serves Prepare's comparison, so `chosen` goes out without it.
  chosen.erase("header");
  out += ",\"remembered\":" + dumped(prepared.remembered) + ",\"chosen\":" + dumped(chosen) + ",\"balanceDate\":";
  out += request.standing.balanceDate ? "\"" + base::DateText(*request.standing.balanceDate) + "\"" : std::string("null");
  out += ",\"newCount\":" + std::to_string(preview.newCount) + ",\"refused\":";
  if (preview.refused.empty()) out += "null";
  else base::AppendJsonString(out, preview.refused);
  out += std::string(",\"started\":") + (preview.started ? "true" : "false");
  out += ",\"after\":";
  AppendMoneyOn(out, preview.afterBalance, preview.afterOn);
  AppendStatement(out, preview);
  out += ",\"startOffer\":";
  // The offer is shown whether or not it was taken; `started` tells which.
  if (preview.startOffer) {
    out += "{\"balanceDate\":\"" + base::DateText(preview.startOffer->first) + "\",\"balance\":\"" +
           base::CentsText(preview.startOffer->second) + "\"}";
  } else {
    out += "null";
  }
  out += '}';
  return {out, base::Status::Ok()};
}

Answer Statements::Import(int64_t debtId, std::string fileName, std::string content, std::string choicesText) {
  std::variant<Request, std::string> asked = RequestOf(debts_, database_, debtId, fileName, content, choicesText);
  if (auto* why = std::get_if<std::string>(&asked)) return Refused(std::move(*why));
  const Request& request = std::get<Request>(asked);
  // Taken once, so every line is judged by the same day even if the plan is made after midnight.
  const base::Date today = today_();
  // The plan is made again on the debt as read inside the import's transaction.
  std::optional<Preview> made;
  // Returning a text refuses the import; returning a plan lets PostImport go on. The preview stays
  // behind in `made`, since the answer below needs its balances and counts.
  const PlanImport plan = [&](const ImportStanding& standing) -> std::variant<ImportPlan, std::string> {
    std::variant<Prepared, std::string> read = Prepare(request.extension, request.bytes, request.given, standing);
    if (auto* why = std::get_if<std::string>(&read)) return std::move(*why);
    const Prepared& prepared = std::get<Prepared>(read);
    made = PreviewOf(prepared.statement.accounts[prepared.account], prepared.chosen, standing, today);
    if (!made->refused.empty()) return made->refused;
    made->plan.fileName = KeptText(fileName);
    // `applied` goes with the plan as text, in the same form that Prepare later reads as
    // remembered choices.
    made->plan.choices = prepared.applied.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return made->plan;
  };
  const std::string createdAt = base::UtcTimestampNow();
  std::optional<int64_t> importId;
  // The callback can return nothing but the debt, so the import's id is carried out through the
  // captured variable.
  const base::StatusOr<debt::GoBill> bill = debts_.ChangeStoredRecord(debtId, [&]() -> base::StatusOr<debt::GoBill> {
    base::StatusOr<ImportDone> done = PostImport(database_, debtId, plan, createdAt);
    if (!done.ok()) return done.status();
    importId = done.value().importId;
    return std::move(done).value().bill;
  });
  if (!bill.ok()) return {"", bill.status()};
  // `made` and `importId` are read without a check: a debt came back, so the posting succeeded and
  // the callbacks have set both.
  std::string out = "{\"imported\":" + std::to_string(made->newCount) + ",\"importId\":" + std::to_string(*importId) +
                    ",\"debt\":";
  debt::AppendGoBill(out, bill.value());
  out += ",\"balance\":\"" + base::CentsText(made->afterBalance) + "\",\"on\":";
  out += made->afterOn ? "\"" + base::DateText(*made->afterOn) + "\"" : std::string("null");
  AppendStatement(out, *made);
  out += std::string(",\"started\":") + (made->started ? "true" : "false") + '}';
  return {out, base::Status::Ok()};
}

}  // namespace ledger
