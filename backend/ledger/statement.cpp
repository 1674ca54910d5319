/*
 * Turns raw statement bytes into checked text, exact amounts, calendar dates and line kinds, and
 * writes a finished statement out as JSON. Bytes are checked and decoded before anything is
 * parsed. Dates take two passes: they are first read as written, then DecideDateOrder settles one
 * order for the whole file and DateInOrder turns each into a calendar day. Bad input is reported
 * through the return value, as an empty optional or a failure status. Origins come last, because
 * they are built from the final date, amount and description. The functions share no state.
 */
#include "backend/ledger/statement.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <tuple>

#include "base/json_string.hpp"
#include "base/utf8.hpp"

namespace ledger {
namespace {

// Windows-1252's characters for the bytes 0x80..0x9F; the five it leaves undefined read as
// U+FFFD.
constexpr uint16_t kWindows1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Writes one, two or three bytes by the size of the code: 0x20AC becomes E2 82 AC. There is no
// four-byte form, so a code must not exceed 0xFFFF; table entries and single bytes stay below
// that.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string FromWindows1252(std::string_view bytes) {
  std::string out;
  // High bytes grow to two or three bytes each. The extra eighth is only an estimate that saves
  // reallocations.
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else if (byte < 0xA0) {
      AppendUtf8(out, kWindows1252High[byte - 0x80]);
    } else {
      // From 0xA0 up a Windows-1252 byte equals its Unicode code point, so no table is needed:
      // 0xE9 becomes C3 A9.
      AppendUtf8(out, byte);
    }
  }
  return out;
}

bool ValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    // A length of 0 marks a broken sequence. It must end the walk here, since adding it to `i`
    // would loop forever.
    const size_t length = base::Utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only a to z change, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
    // through untouched.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// `word` in `text` with no letter right before or after it.
bool HasWord(std::string_view text, std::string_view word) {
  // A rejected hit does not end the search: in "COFFEE FEE" the FEE inside COFFEE is passed over
  // and the last one matches. Digits and punctuation count as word ends.
  for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    // The cast is needed because std::isalpha is undefined for negative values, which a plain char
    // can hold for UTF-8 bytes.
    const bool before = at > 0 && std::isalpha(static_cast<unsigned char>(text[at - 1]));
    const size_t end = at + word.size();
    const bool after = end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]));
    if (!before && !after) return true;
  }
  return false;
}

bool HasAnyWord(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view word) { return HasWord(text, word); });
}

}  // namespace

const char* LineKindName(LineKind kind) {
  switch (kind) {
    case LineKind::Payment: return "Payment";
    case LineKind::Purchase: return "Purchase";
    case LineKind::Interest: return "Interest";
    case LineKind::Fee: return "Fee";
    case LineKind::Refund: return "Refund";
    case LineKind::Other: return "Other";
  }
  // Reached only for a value outside the enumerators. With no default label in the switch, a
  // compiler can still warn when a new kind is left out.
  return "Other";
}

std::string DecodedText(std::string_view bytes, std::string_view charset) {
  // A byte order mark outranks the charset named, so it is tested first.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return base::ToValidUtf8(bytes.substr(3));
  const std::string name = Upper(charset);
  if (name == "1252" || name == "WINDOWS-1252" || name == "CP1252" || name == "ISO-8859-1" ||
      name == "8859-1" || name == "LATIN1" || name == "ISO-8859-15") {
    return FromWindows1252(bytes);
  }
  // Text declared as UTF-8 takes this path even when some bytes are broken; with another or no
  // name the bytes must prove valid first. A lone 0xE9 with no charset therefore falls through to
  // Windows-1252.
  if (name == "UTF-8" || name == "UTF8" || ValidUtf8(bytes)) return base::ToValidUtf8(bytes);
  return FromWindows1252(bytes);
}

base::Status CheckStatementFile(std::string_view bytes, std::string_view what) {
  const std::string prefix = "This file is not " + std::string(what) + ": ";
  // A file of nothing but blanks and line ends counts as empty too.
  if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return base::Status::Failure(prefix + "it is empty.");
  }
  // Tested before the scans below, so they never run over more than kMaxStatementBytes.
  if (bytes.size() > kMaxStatementBytes) {
    return base::Status::Failure("This file is too large for a statement: at most " +
                                 std::to_string(kMaxStatementBytes / 1'000'000) + " MB can be read.");
  }
  if (bytes.find('\0') != std::string_view::npos) return base::Status::Failure(prefix + "it holds binary data.");
  // Line feeds are counted, so a last line without one adds nothing, and exactly
  // kMaxStatementLines still passes.
  if (static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) > kMaxStatementLines) {
    return base::Status::Failure("This file has too many lines for a statement: at most " +
                                 std::to_string(kMaxStatementLines) + " can be read.");
  }
  return base::Status::Ok();
}

// Works in integers throughout, so nothing is rounded: "12.5" gives whole 12 and cents 50, hence
// 1250. Text that cannot be used to its last character gives nothing.
std::optional<base::Cents> ExactCents(std::string_view text, char decimal) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  bool negative = false;
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
    negative = true;
    text = text.substr(1, text.size() - 2);
  }
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    // Brackets already make the amount negative, so a second sign inside them, as in "(-5)", is
    // refused.
    if (negative) return std::nullopt;
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  base::Cents whole = 0;
  size_t at = 0;
  size_t digits = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
    // Checked before each multiplication, so a long run of digits is refused instead of
    // overflowing.
    if (whole > base::kMaxAmount / 10) return std::nullopt;
    whole = whole * 10 + (text[at] - '0');
  }
  base::Cents cents = 0;
  if (at < text.size() && text[at] == decimal) {
    ++at;
    int places = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++places, ++digits) {
      if (places < 2) {
        cents = cents * 10 + (text[at] - '0');
      } else if (text[at] != '0') {
        return std::nullopt;  // a fraction of a cent
      }
    }
    // A single decimal place means tens of cents: ".5" is 50, not 5.
    if (places == 1) cents *= 10;
  }
  // Refuses leftover characters, and text without a digit such as "", "-" or ".". One side of the
  // separator may be missing: "5." is 500 and ".5" is 50.
  if (at != text.size() || digits == 0) return std::nullopt;
  const base::Cents value = whole * 100 + cents;
  // The check in the loop bounds only the whole part, so the limit is applied again to the full
  // value in cents.
  if (value > base::kMaxAmount) return std::nullopt;
  return negative ? -value : value;
}

char DecimalEvidence(std::string_view amount) {
  const size_t last = amount.find_last_of(".,");
  if (last == std::string_view::npos) return 0;
  // When both appear, the later one is the decimal separator: "1.234,56" gives ','.
  if (amount.find('.') != std::string_view::npos && amount.find(',') != std::string_view::npos) return amount[last];
  size_t digits = 0;
  // Counting stops at the first character that is no digit, so a closing bracket does no harm:
  // "(1,234)" counts three digits and stays undecided, while "12,5" counts one and gives ','.
  for (size_t at = last + 1; at < amount.size() && amount[at] >= '0' && amount[at] <= '9'; ++at) ++digits;
  return digits == 3 ? 0 : amount[last];
}

std::optional<base::Cents> GroupedCents(std::string_view amount, char decimal) {
  std::string plain;
  const char group = decimal == '.' ? ',' : '.';
  for (const char c : amount) {
    // Group separators go before parsing, because ExactCents would stop at them: "-1.234,56"
    // becomes "-1234,56", which reads as -123456.
    if (c != group) plain += c;
  }
  return ExactCents(plain, decimal);
}

std::optional<base::Date> CalendarDate(int year, int month, int day) {
  // The ranges are checked before the chrono types are built, since those hold month and day in
  // small unsigned values that a negative or large number would not survive.
  if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  // Catches days that pass the ranges but do not exist, such as 30 February, or 29 February
  // outside a leap year.
  if (!date.ok()) return std::nullopt;
  return base::Date{year, month, day};
}

std::optional<WrittenDate> ReadWrittenDate(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // Eight digits: 20261214.
  if (text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // Eight digits fit an int. 20261214 splits into month 12, day 14 and year 2026; whether they
    // form a real day is left to CalendarDate.
    const int value = std::stoi(std::string(text));
    return WrittenDate{(value / 100) % 100, value % 100, value / 10000, true};
  }
  // Three numbers with separators; QIF writers pad single digits with a space ("12/ 4/26").
  int parts[3] = {0, 0, 0};
  // Digit counts are kept beside the values because the form of a date depends on them: "04" and
  // "4" have the same value but different lengths.
  int lengths[3] = {0, 0, 0};
  char separators[2] = {0, 0};
  int part = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c >= '0' && c <= '9') {
      // Four digits are the most any part may have, which also keeps the value far from overflow.
      if (++lengths[part] > 4) return std::nullopt;
      // `part` stays within the arrays because a separator is accepted only while it is below 2.
      parts[part] = parts[part] * 10 + (c - '0');
    } else if (c == ' ' && lengths[part] == 0) {
      continue;
    } else if ((c == '/' || c == '-' || c == '.' || c == '\'') && part < 2 && lengths[part] > 0) {
      separators[part++] = c;
    } else {
      return std::nullopt;
    }
  }
  if (part != 2 || lengths[2] == 0) return std::nullopt;
  // Four leading digits can only be a year, so month and day follow and the order is fixed.
  if (lengths[0] == 4) {  // 2026-12-14, 2026/12/14
    if (lengths[1] > 2 || lengths[2] > 2 || separators[0] != separators[1] || separators[0] == '\'') {
      return std::nullopt;
    }
    return WrittenDate{parts[1], parts[2], parts[0], true};
  }
  if (lengths[0] > 2 || lengths[1] > 2) return std::nullopt;
  int year = parts[2];
  if (separators[1] == '\'') {  // 12/14'26: the 2000s
    if (lengths[2] != 2) return std::nullopt;
    year += 2000;
  } else if (lengths[2] == 2) {
    // Two-digit years pivot at 70: 69 is 2069 and 70 is 1970.
    year += year < 70 ? 2000 : 1900;
  } else if (lengths[2] != 4 || separators[0] != separators[1]) {
    return std::nullopt;
  }
  return WrittenDate{parts[0], parts[1], year, false};
}

base::StatusOr<DecidedOrder> DecideDateOrder(const std::vector<WrittenDate>& dates,
                                             std::optional<DateOrder> chosen) {
  bool dayFirst = false;
  bool monthFirst = false;
  bool unordered = false;
  for (const WrittenDate& date : dates) {
    // Ordered dates already hold the month in `first`, so they say nothing about the others.
    if (date.ordered) continue;
    unordered = true;
    // One telling date decides for the whole file: 14/12/2026 cannot be month/day, so 4/12/2026
    // beside it is read as day/month too.
    dayFirst = dayFirst || date.first > 12;
    monthFirst = monthFirst || date.second > 12;
  }
  if (dayFirst && monthFirst) {
    return base::Status::Failure("The dates in this file mix day/month and month/day order.");
  }
  // Evidence in the file outranks `chosen`, which counts only when no date tells.
  if (dayFirst) return DecidedOrder{DateOrder::DayMonth, false};
  if (monthFirst) return DecidedOrder{DateOrder::MonthDay, false};
  // Dates whose form fixes the order (2026-12-14) leave nothing to ask.
  return DecidedOrder{chosen.value_or(DateOrder::MonthDay), unordered};
}

std::optional<base::Date> DateInOrder(const WrittenDate& date, DateOrder order) {
  // An ordered date ignores `order`, because its parts are month and day by construction.
  if (date.ordered || order == DateOrder::MonthDay) return CalendarDate(date.year, date.first, date.second);
  return CalendarDate(date.year, date.second, date.first);
}

std::string KeptText(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  text.remove_prefix(start);
  if (text.size() > kMaxStatementText) {
    // text[end] is the first byte that would be dropped. While it is a UTF-8 continuation byte
    // (10xxxxxx) the cut lies inside a character, so it moves back to that character's first byte.
    // Trailing blanks are trimmed afterwards, since the cut can leave new ones at the end.
    size_t end = kMaxStatementText;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text = text.substr(0, end);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return std::string(text);
}

std::string QuotedInRefusal(std::string_view text) {
  constexpr size_t kMost = 40;
  std::string kept = KeptText(text);
  if (kept.size() <= kMost) return kept;
  size_t end = kMost;
  while (end > 0 && (static_cast<unsigned char>(kept[end]) & 0xC0) == 0x80) --end;
  return kept.substr(0, end) + "...";
}

LineKind KindOf(std::string_view type, std::string_view name, std::string_view memo, base::Cents amount) {
  const std::string kind = Upper(type);
  // The " | " between fields stops a phrase from matching across them: a name ending in LATE and a
  // memo starting with CHARGE do not make LATE CHARGE.
  const std::string words = Upper(name) + " | " + Upper(memo) + " | " + kind;
  if (amount < 0) {
    // Interest is tested before fees, so a charge that mentions both becomes Interest.
    if (kind == "INT" || HasAnyWord(words, {"INTEREST", "FINANCE CHARGE", "PURCHASE INTEREST"})) {
      return LineKind::Interest;
    }
    if (kind == "FEE" || kind == "SRVCHG" || HasAnyWord(words, {"FEE", "FEES", "LATE CHARGE", "SERVICE CHARGE"})) {
      return LineKind::Fee;
    }
    // OTHER and HOLD are looked at only after the words, so a HOLD line whose memo says FEE is
    // still a Fee.
    if (kind == "OTHER" || kind == "HOLD") return LineKind::Other;
    return LineKind::Purchase;
  }
  if (amount > 0) {
    // Interest or a fee given back is a refund too.
    if (HasAnyWord(words, {"REFUND", "RETURN", "REVERSAL", "REVERSED", "CREDIT VOUCHER", "CASHBACK", "CASH BACK",
                           "INTEREST", "FEE", "FEES", "FINANCE CHARGE"}) ||
        kind == "INT" || kind == "FEE" || kind == "SRVCHG") {
      return LineKind::Refund;
    }
    if (kind == "OTHER" || kind == "HOLD") return LineKind::Other;
    return LineKind::Payment;
  }
  // An amount of zero has no direction, so its words and type are not consulted.
  return LineKind::Other;
}

void SetOriginsByContent(StatementAccount& account) {
  std::map<std::tuple<base::Date, base::Cents, std::string>, int> seen;
  for (StatementLine& line : account.lines) {
    // The memo stands in for an empty name, so lines that differ only there still get different
    // origins.
    const std::string& description = line.name.empty() ? line.memo : line.name;
    // A new key starts at 0 and is raised before use, so two equal purchases get 1 and 2. Lines
    // must be complete by now, since later edits would leave the origin stale.
    const int occurrence = ++seen[{line.date, line.amount, description}];
    line.origin = base::DateText(line.date) + "|" + base::CentsText(line.amount) + "|" + description + "|" +
                  std::to_string(occurrence);
  }
}

std::string StatementJson(const Statement& statement, const MoreLineKeys& more) {
  std::string out = "{\"format\":";
  // Text from the file goes through AppendJsonString for quoting and escaping; only text built
  // here is appended directly.
  base::AppendJsonString(out, statement.format);
  out += ",\"dateOrder\":";
  if (statement.dateOrder) {
    out += *statement.dateOrder == DateOrder::DayMonth ? "\"day/month\"" : "\"month/day\"";
  } else {
    out += "null";
  }
  out += ",\"dateOrderAmbiguous\":";
  out += statement.dateOrderAmbiguous ? "true" : "false";
  out += ",\"accounts\":[";
  for (size_t a = 0; a < statement.accounts.size(); ++a) {
    const StatementAccount& account = statement.accounts[a];
    if (a > 0) out += ',';
    out += "{\"id\":";
    base::AppendJsonString(out, account.id);
    out += ",\"lastFour\":";
    base::AppendJsonString(out, account.lastFour);
    out += ",\"type\":";
    base::AppendJsonString(out, account.type);
    out += ",\"closingBalance\":";
    if (account.closingBalance) {
      // Amounts are written as strings, which keeps a JSON reader from turning them into floating
      // point.
      base::AppendJsonString(out, base::CentsText(*account.closingBalance));
    } else {
      out += "null";
    }
    out += ",\"closingDate\":";
    if (account.closingDate) {
      base::AppendJsonString(out, base::DateText(*account.closingDate));
    } else {
      out += "null";
    }
    out += ",\"lines\":[";
    for (size_t l = 0; l < account.lines.size(); ++l) {
      const StatementLine& line = account.lines[l];
      if (l > 0) out += ',';
      out += "{\"date\":\"" + base::DateText(line.date) + "\",\"amount\":\"" + base::CentsText(line.amount) + "\",\"type\":";
      base::AppendJsonString(out, line.type);
      out += ",\"name\":";
      base::AppendJsonString(out, line.name);
      out += ",\"memo\":";
      base::AppendJsonString(out, line.memo);
      out += ",\"kind\":\"";
      out += LineKindName(line.kind);
      out += "\",\"origin\":";
      base::AppendJsonString(out, line.origin);
      // Called while the line's object is still open, so added keys land inside it. An empty
      // function, the default, is skipped.
      if (more) more(out, a, l);
      out += '}';
    }
    out += "]}";
  }
  out += "],\"csv\":";
  if (!statement.csv) {
    // The brace closes the outermost object, so this early return still yields complete JSON.
    out += "null}";
    return out;
  }
  const CsvLayout& csv = *statement.csv;
  out += "{\"header\":[";
  for (size_t i = 0; i < csv.header.size(); ++i) {
    if (i > 0) out += ',';
    base::AppendJsonString(out, csv.header[i]);
  }
  out += "],\"separator\":";
  base::AppendJsonString(out, std::string(1, csv.separator));
  out += ",\"decimal\":";
  base::AppendJsonString(out, std::string(1, csv.decimal));
  const CsvColumns& c = csv.columns;
  // Unused columns are written as -1, not null. The three closing braces end the columns, the csv
  // object and the statement.
  out += ",\"columns\":{\"date\":" + std::to_string(c.date) + ",\"description\":" + std::to_string(c.description) +
         ",\"memo\":" + std::to_string(c.memo) + ",\"type\":" + std::to_string(c.type) +
         ",\"amount\":" + std::to_string(c.amount) + ",\"debit\":" + std::to_string(c.debit) +
         ",\"credit\":" + std::to_string(c.credit) + "}}}";
  return out;
}

}  // namespace ledger
