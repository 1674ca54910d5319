/*
 * Splits CSV text into records, works out which columns and separators are in use, and builds one
 * account of statement lines. ReadCsv checks and decodes the bytes, splits them, settles the
 * columns and then goes over the rows twice: the first pass gathers dates and decimal evidence,
 * the second builds lines with the order and separator that evidence gave. Without a date column
 * or an amount column it returns the layout and no lines, so that the caller can choose. A row
 * that cannot be read refuses the whole file, so a partial result is never returned.
 */
#include "backend/ledger/statement_csv.hpp"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace ledger {
namespace {

base::Status NotCsv(const std::string& why) { return base::Status::Failure("This file is not a CSV statement: " + why); }

// Makes header names comparable: "Posting_Date" and "POSTING-DATE" both become "posting date".
std::string Folded(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (c == '_' || c == '-') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return std::string(KeptText(out));
}

// The separator the header row uses most, outside quotes: comma, semicolon or tab.
char SeparatorOf(std::string_view text) {
  size_t counts[3] = {0, 0, 0};
  const char separators[3] = {',', ';', '\t'};
  bool quoted = false;
  for (const char c : text) {
    // A doubled quote inside a quoted name flips this twice and so leaves it unchanged.
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    // Only a line end outside quotes ends the header, since a quoted name may span lines.
    if (c == '\n') break;
    for (int i = 0; i < 3; ++i) counts[i] += c == separators[i] ? 1 : 0;
  }
  // max_element returns the first of equal counts, so ties go to the comma, then the semicolon. A
  // header with none of them gets the comma.
  const size_t best = static_cast<size_t>(std::max_element(counts, counts + 3) - counts);
  return separators[best];
}

// The first header whose folded name is one of `exact`, else the first that holds one of
// `within`; -1 when none does (and none of `not` is in it).
int Column(const std::vector<std::string>& names, std::initializer_list<std::string_view> exact,
           std::initializer_list<std::string_view> within, std::initializer_list<std::string_view> unless = {}) {
  // The wanted names form the outer loop, so their order outranks column position: "posting date"
  // wins over a "date" column standing further left.
  for (const std::string_view wanted : exact) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == wanted) return static_cast<int>(i);
    }
  }
  for (const std::string_view wanted : within) {
    for (size_t i = 0; i < names.size(); ++i) {
      // `unless` applies only to partial matches; an exact name has already been returned above.
      const bool excluded = std::any_of(unless.begin(), unless.end(),
                                        [&](std::string_view word) { return names[i].find(word) != std::string::npos; });
      if (!excluded && names[i].find(wanted) != std::string::npos) return static_cast<int>(i);
    }
  }
  return -1;
}

CsvColumns GuessedColumns(const std::vector<std::string>& header) {
  std::vector<std::string> names;
  // One folded name per header keeps the indexes the same in both lists.
  for (const std::string& name : header) names.push_back(Folded(name));
  CsvColumns columns;
  columns.date = Column(names, {"posting date", "post date", "posted date", "date posted", "date"},
                        {"post", "date", "datum", "fecha"});
  columns.description = Column(names, {"description", "payee", "merchant", "name", "details"},
                               {"description", "payee", "merchant", "narrative", "details", "name"});
  columns.memo = Column(names, {"memo", "notes", "note"}, {"memo"});
  columns.type = Column(names, {"type", "transaction type", "kind"}, {"type"});
  // Without the exclusions "debit amount" would be taken as the single amount column, and the
  // credits would be lost.
  columns.amount = Column(names, {"amount", "amt", "value", "betrag"}, {"amount"}, {"debit", "credit"});
  // Debit and credit are looked for only when there is no amount column, so a guess never adds the
  // same money twice.
  if (columns.amount < 0) {
    columns.debit = Column(names, {"debit", "debits", "withdrawal", "withdrawals", "charge", "charges", "money out", "paid out"},
                           {"debit", "withdrawal", "money out", "paid out"});
    columns.credit = Column(names, {"credit", "credits", "deposit", "deposits", "payment", "payments", "money in", "paid in"},
                            {"credit", "deposit", "money in", "paid in"});
  }
  // A header such as "name memo" can match both lists; the description keeps it so that the text
  // is not repeated.
  if (columns.description == columns.memo) columns.memo = -1;
  return columns;
}

// An amount's text with currency signs and spaces left out: digits, separators, signs, brackets.
// A trailing "CR" or "DR" (credit, debit) is its sign.
std::string AmountCharacters(std::string_view text) {
  std::string kept = KeptText(text);
  // Taken before other characters are dropped, because the letters would be lost: "$1,234.50 DR"
  // becomes "-1,234.50". CR adds no sign of its own.
  std::string suffix = kept.size() >= 2 ? kept.substr(kept.size() - 2) : "";
  for (char& c : suffix) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  std::string out;
  if (suffix == "CR" || suffix == "DR") {
    kept.resize(kept.size() - 2);
    if (suffix == "DR") out += '-';
  }
  for (const char c : kept) {
    const bool sign = c == '-' || c == '+' || c == '(' || c == ')';
    // Once `out` is just a minus, a further sign is dropped, so "-12 DR" gives "-12" and not
    // "--12".
    if ((c >= '0' && c <= '9') || c == '.' || c == ',' || (sign && out != "-")) out += c;
  }
  // A trailing minus ("12.50-") is a leading one.
  if (out.size() > 1 && out.back() == '-' && out.front() != '-') {
    out.pop_back();
    out.insert(out.begin(), '-');
  }
  return out;
}

}  // namespace

// Runs a small state machine over the characters. `quoted` means inside quotes, where separators
// and line ends are data; `wasQuoted` remembers until the field ends that it had quotes. The row
// `"a, ""b""",c` gives the fields `a, "b"` and `c`.
base::StatusOr<std::vector<std::vector<std::string>>> CsvRecords(std::string_view text, char separator) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  bool quoted = false;
  bool wasQuoted = false;
  auto endField = [&]() -> bool {
    // A quoted field is kept exactly, blanks included; a plain one is trimmed and cut to length.
    record.push_back(wasQuoted ? field : KeptText(field));
    field.clear();
    wasQuoted = false;
    return record.size() <= kMaxCsvFields;
  };
  auto endRecord = [&] {
    // Rows with only empty fields, such as blank lines or ",,", are dropped, so row numbers count
    // the records kept.
    const bool empty = std::all_of(record.begin(), record.end(), [](const std::string& f) { return f.empty(); });
    if (!empty) records.push_back(std::move(record));
    // A moved-from vector has unspecified contents, so it is cleared before the next row uses it.
    record.clear();
  };
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (at + 1 < text.size() && text[at + 1] == '"') {
        field += '"';
        ++at;
      } else {
        quoted = false;
      }
      continue;
    }
    // A quote opens a field only when nothing but blanks came before it, and those are discarded.
    // In a plain field like `5" pipe` it is ordinary text.
    if (c == '"' && KeptText(field).empty() && !wasQuoted) {
      field.clear();
      quoted = true;
      wasQuoted = true;
    } else if (c == separator) {
      if (!endField()) return NotCsv("a row has more than " + std::to_string(kMaxCsvFields) + " fields.");
    } else if (c == '\n' || c == '\r') {
      if (!endField()) return NotCsv("a row has more than " + std::to_string(kMaxCsvFields) + " fields.");
      endRecord();
      // CR LF is one line end; the LF is skipped so that it does not start an empty record.
      if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    } else if (wasQuoted) {
      if (c != ' ' && c != '\t') return NotCsv("a quoted field has text after its closing quote.");
    } else {
      field += c;
    }
  }
  if (quoted) return NotCsv("a quoted field is not closed.");
  // Finishes a last row that has no line end. `wasQuoted` covers a final `""`, whose field is
  // empty although it was written.
  if (!field.empty() || wasQuoted || !record.empty()) {
    if (!endField()) return NotCsv("a row has more than " + std::to_string(kMaxCsvFields) + " fields.");
    endRecord();
  }
  return records;
}

base::StatusOr<Statement> ReadCsv(std::string_view bytes, const ReadChoices& choices) {
  // Runs on the raw bytes, so decoding and splitting only see input within the limits.
  if (base::Status status = CheckStatementFile(bytes, "a CSV statement"); !status.ok()) return status;
  const std::string text = DecodedText(bytes, "");
  CsvLayout layout;
  layout.separator = SeparatorOf(text);
  base::StatusOr<std::vector<std::vector<std::string>>> read = CsvRecords(text, layout.separator);
  if (!read.ok()) return read.status();
  std::vector<std::vector<std::string>>& records = read.value();
  if (records.empty() || records.front().size() < 2) return NotCsv("its first row is not a header of columns.");
  layout.header = records.front();
  // Chosen columns replace the guess as a whole; they are not merged with it.
  layout.columns = choices.columns.value_or(GuessedColumns(layout.header));
  const CsvColumns& columns = layout.columns;
  for (const int index : {columns.date, columns.description, columns.memo, columns.type, columns.amount, columns.debit,
                          columns.credit}) {
    // Chosen indexes come from the caller, so they are checked against the header; -1 passes as no
    // column.
    if (index < -1 || index >= static_cast<int>(layout.header.size())) return NotCsv("a column chosen is not in its header.");
  }

  Statement statement;
  statement.format = "CSV";
  statement.accounts.emplace_back();
  const bool hasAmount = columns.amount >= 0 || columns.debit >= 0 || columns.credit >= 0;
  if (columns.date < 0 || !hasAmount) {
    statement.csv = std::move(layout);
    return statement;  // the caller chooses the columns
  }
  // Gives empty text for an absent column or a row too short to reach it. The views point into
  // `records`, which must outlive them.
  auto fieldOf = [](const std::vector<std::string>& row, int index) -> std::string_view {
    return index >= 0 && static_cast<size_t>(index) < row.size() ? std::string_view(row[index]) : std::string_view();
  };

  // The whole file decides the date order and the decimal separator.
  std::vector<WrittenDate> dates;
  // 0 means that no amount has told yet.
  char decimal = 0;
  for (size_t r = 1; r < records.size(); ++r) {
    const std::string_view dateText = fieldOf(records[r], columns.date);
    const std::optional<WrittenDate> date = ReadWrittenDate(dateText);
    if (!date) {
      // The header is row 1, so the record at index r is row r + 1.
      return NotCsv("row " + std::to_string(r + 1) + "'s date \"" + QuotedInRefusal(dateText) + "\" is not a date.");
    }
    dates.push_back(*date);
    for (const int index : {columns.amount, columns.debit, columns.credit}) {
      const char evidence = ledger::DecimalEvidence(AmountCharacters(fieldOf(records[r], index)));
      // Undecided amounts such as "1,234" return 0 and conflict with nothing; only "1.50" beside
      // "1,50" does.
      if (evidence != 0 && decimal != 0 && evidence != decimal) {
        return NotCsv("its amounts mix a decimal point and a decimal comma.");
      }
      if (evidence != 0) decimal = evidence;
    }
  }
  // With no evidence the point is assumed, so "1,234" is read as 1234.00.
  layout.decimal = decimal == 0 ? '.' : decimal;
  const base::StatusOr<DecidedOrder> order = DecideDateOrder(dates, choices.dateOrder);
  if (!order.ok()) return order.status();

  StatementAccount& account = statement.accounts.front();
  for (size_t r = 1; r < records.size(); ++r) {
    const std::vector<std::string>& row = records[r];
    const std::string where = "row " + std::to_string(r + 1);
    // `dates` has no entry for the header, hence r - 1.
    const std::optional<base::Date> date = DateInOrder(dates[r - 1], order.value().order);
    if (!date) return NotCsv(where + "'s date \"" + QuotedInRefusal(fieldOf(row, columns.date)) + "\" is not a day of the calendar.");
    base::Cents amount = 0;
    bool any = false;
    for (const int index : {columns.amount, columns.debit, columns.credit}) {
      const std::string cleaned = AmountCharacters(fieldOf(row, index));
      // Blank cells are skipped, since a row often fills just one of debit and credit.
      if (index < 0 || cleaned.empty()) continue;
      const std::optional<base::Cents> value = GroupedCents(cleaned, layout.decimal);
      if (!value) {
        return NotCsv(where + "'s amount \"" + QuotedInRefusal(fieldOf(row, index)) + "\" is not an amount to the cent.");
      }
      // Debit and credit columns hold sizes: a debit takes from the account.
      amount += index == columns.amount ? *value : index == columns.debit ? -std::abs(*value) : std::abs(*value);
      any = true;
    }
    // A written zero counts as an amount; a row is refused only when all its amount cells are
    // blank.
    if (!any) return NotCsv(where + " has no amount.");
    StatementLine line;
    line.date = *date;
    line.amount = amount;
    line.type = KeptText(fieldOf(row, columns.type));
    line.name = KeptText(fieldOf(row, columns.description));
    line.memo = KeptText(fieldOf(row, columns.memo));
    line.kind = KindOf(line.type, line.name, line.memo, line.amount);
    account.lines.push_back(std::move(line));
  }
  // Needs the full list, because the occurrence numbers count equal lines in file order.
  SetOriginsByContent(account);
  statement.dateOrder = order.value().order;
  statement.dateOrderAmbiguous = order.value().ambiguous;
  // Moved last, because `columns` refers into `layout` and is used throughout the loops above.
  statement.csv = std::move(layout);
  return statement;
}

}  // namespace ledger
