#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/money.hpp"
#include "base/status.hpp"

namespace ledger {

// A lender's statement file as read, before anything is posted: the same shape whichever
// reader made it (OFX/QFX, QIF or CSV), so that posting treats them all alike.

// The largest statement file read. A year of a busy card is well under a megabyte.
inline constexpr size_t kMaxStatementBytes = 10'000'000;
// The most lines (line ends) a statement file may hold.
inline constexpr size_t kMaxStatementLines = 500'000;
// The longest text kept for a name, memo or id; longer ones are cut at a character's end.
inline constexpr size_t kMaxStatementText = 400;

// What a line is, from the file's own fields (its type, its words, its sign).
enum class LineKind { Payment, Purchase, Interest, Fee, Refund, Other };
const char* LineKindName(LineKind kind);

struct StatementLine {
  base::Date date;       // the posting date as written in the file
  base::Cents amount = 0;  // as signed in the file: below 0 takes from the account (a charge)
  std::string type;      // the file's own type (OFX TRNTYPE, a CSV type column), else empty
  std::string name;      // payee or description
  std::string memo;
  LineKind kind = LineKind::Other;
  // Where the line came from, the same each time the same file is read: OFX the account and
  // FITID; QIF and CSV the date, amount and description with the line's occurrence number
  // among equal lines of the file.
  std::string origin;
};

struct StatementAccount {
  std::string id;        // the account id as written (OFX ACCTID); empty when the file has none
  std::string lastFour;  // its last four characters
  std::string type;      // "card", "bank", "credit line", "loan", or "" when the file does not say
  std::vector<StatementLine> lines;
  std::optional<base::Cents> closingBalance;  // as signed in the file
  std::optional<base::Date> closingDate;
};

// How a file's day-and-month dates are ordered.
enum class DateOrder { MonthDay, DayMonth };

// The columns of a CSV file that give a line's fields, by their index in the header row; -1
// for none. A line's amount is its amount column, or its credit less its debit.
struct CsvColumns {
  int date = -1;
  int description = -1;
  int memo = -1;
  int type = -1;
  int amount = -1;
  int debit = -1;
  int credit = -1;
};

// How a CSV file was read: its header row, the separators found, the columns used.
struct CsvLayout {
  std::vector<std::string> header;
  char separator = ',';
  char decimal = '.';
  CsvColumns columns;
};

struct Statement {
  std::string format;  // "OFX 1", "OFX 2", "QIF", "CSV"
  std::vector<StatementAccount> accounts;
  // For QIF and CSV: the order the dates were read in, and whether the file's dates could
  // not tell (then the order is the caller's choice, else month/day).
  std::optional<DateOrder> dateOrder;
  bool dateOrderAmbiguous = false;
  std::optional<CsvLayout> csv;
};

// What the caller chose where the file cannot tell, or changed from the guess. Absent: guessed.
struct ReadChoices {
  std::optional<DateOrder> dateOrder;
  std::optional<CsvColumns> columns;
};

// --- Helpers the readers share ---

// The file's bytes as UTF-8 text: `charset` "1252" (or "WINDOWS-1252", "CP1252"), "ISO-8859-1"
// (read as Windows-1252, its superset in practice), "UTF-8"; any other or none: UTF-8 when
// the bytes are valid UTF-8, else Windows-1252. A UTF-8 byte order mark is dropped.
std::string DecodedText(std::string_view bytes, std::string_view charset);

// Refuses what no statement file can be: empty, too large, binary (NUL bytes), too many lines.
// `what` names the file type for the texts ("an OFX statement").
base::Status CheckStatementFile(std::string_view bytes, std::string_view what);

// An amount exact to the cent from its decimal text: an optional sign, digits, and at most
// two decimals after `decimal` ('.' or ','), more only when they are zeros; "(12.50)" is
// negative. No grouping separators (the CSV reader removes them first).
std::optional<base::Cents> ExactCents(std::string_view text, char decimal = '.');

// What an amount says about its decimal separator: the last point or comma when it is followed
// by other than three digits, or when both appear; 0 when it cannot tell ("1,234", "12").
char DecimalEvidence(std::string_view amount);
// An amount with `decimal` ('.' or ',') and the other as a grouping separator ("-1.234,56").
std::optional<base::Cents> GroupedCents(std::string_view amount, char decimal);

// A real calendar day.
std::optional<base::Date> CalendarDate(int year, int month, int day);

// A date written with a day and a month whose order the file must decide: "12/14/2026",
// "14.12.2026", "12/14'26", "12/ 4/26"; or one whose order is plain: "2026-12-14", "20261214".
struct WrittenDate {
  int first = 0, second = 0, year = 0;  // first and second as written; plain dates are month/day
  bool ordered = false;                 // true when the form itself fixes the order
};
std::optional<WrittenDate> ReadWrittenDate(std::string_view text);

// The order the file's dates allow: day/month when a first part is above 12, month/day when a
// second part is; ambiguous when none tells (then `chosen`, else month/day). A file that has
// both is refused.
struct DecidedOrder {
  DateOrder order = DateOrder::MonthDay;
  bool ambiguous = false;
};
base::StatusOr<DecidedOrder> DecideDateOrder(const std::vector<WrittenDate>& dates,
                                             std::optional<DateOrder> chosen);
// The day of a written date in the order decided; nothing when it is no real day.
std::optional<base::Date> DateInOrder(const WrittenDate& date, DateOrder order);

// Text cut to kMaxStatementText bytes at a character's end, with spaces trimmed.
std::string KeptText(std::string_view text);

// Text quoted in a refusal: at most 40 bytes of it, cut at a character's end, "..." after a cut.
std::string QuotedInRefusal(std::string_view text);

// The kind of a line from its type, its name and memo, and its sign.
LineKind KindOf(std::string_view type, std::string_view name, std::string_view memo, base::Cents amount);

// Sets each line's origin where the file has no ids: date, amount and description, and the
// line's occurrence number among equal lines of the account.
void SetOriginsByContent(StatementAccount& account);

// The statement as the preview answers it:
// {"format":"OFX 1","dateOrder":"day/month","dateOrderAmbiguous":false,"accounts":[{"id":..,
//  "lastFour":..,"type":..,"closingBalance":"-1523.47","closingDate":"2026-12-31",
//  "lines":[{"date":..,"amount":"-45.00","type":..,"name":..,"memo":..,"kind":"Purchase",
//  "origin":..}]}],"csv":null}; for CSV "csv" is {"header":[..],"separator":";","decimal":",",
//  "columns":{"date":0,"description":1,"memo":-1,"type":-1,"amount":2,"debit":-1,"credit":-1}}.
// `more` may add keys to each line's object (each after a comma), given the account's and the
// line's index.
using MoreLineKeys = std::function<void(std::string& out, size_t account, size_t line)>;
std::string StatementJson(const Statement& statement, const MoreLineKeys& more = nullptr);

}  // namespace ledger
