/*
 * Reads a QIF file in two passes. The first goes through the decoded lines and collects each
 * entry's fields as written, because neither the order of day and month nor the decimal separator
 * can be told from one entry. Once both are decided from all entries, the second pass turns them
 * into dated lines in cents. The file gives one account, and a single date or amount that cannot
 * be read refuses the whole file.
 */
#include "backend/ledger/statement_qif.hpp"

#include <string>
#include <vector>

namespace ledger {
namespace {

base::Status NotQif(const std::string& why) { return base::Status::Failure("This file is not a QIF statement: " + why); }

// A line of the file as written, before its date's order is known.
struct Pending {
  // The numbers of the date with day and month not yet told apart; the text beside it is kept for
  // refusals.
  WrittenDate date;
  std::string dateText;
  std::string amount;
  std::string payee, memo;
  size_t lineNumber = 0;  // of its D field, for the texts
};

}  // namespace

base::StatusOr<Statement> ReadQif(std::string_view bytes, std::optional<DateOrder> chosen) {
  if (base::Status status = CheckStatementFile(bytes, "a QIF statement"); !status.ok()) return status;
  const std::string text = DecodedText(bytes, "");
  std::string type;
  std::vector<Pending> pending;
  Pending current;
  bool open = false;  // fields seen since the last ^
  bool accountBlock = false;  // in an !Account header, whose fields name the account
  std::string accountName;
  size_t lineNumber = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    // Counted before blank lines are skipped, so a refusal names the line an editor shows.
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty()) continue;
    if (accountBlock) {
      // The header has its own ^ and its own D and T fields, a description and a type. They must
      // not reach the switch below, which would read them as a date and an amount.
      if (line.front() == '^') {
        accountBlock = false;
      } else if (line.front() == 'N' && accountName.empty()) {
        accountName = KeptText(line.substr(1));
      }
      continue;
    }
    if (line.front() == '!') {
      // Eight bytes are enough to tell the headers apart. The lowered copy serves the comparisons,
      // and `line` keeps its case for the refusals.
      std::string header(line.substr(0, 8));
      for (char& c : header) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      if (header == "!account" && line.size() == 8) {
        // After the !Type line another account header would bring entries of a second account, and
        // they would be mixed with those of the first.
        if (!type.empty()) return NotQif("it holds more than one account list.");
        accountBlock = true;
      } else if (header.substr(0, 6) == "!type:") {
        if (!type.empty()) return NotQif("it holds more than one account list.");
        type = KeptText(line.substr(6));
        // Raised to capitals, so "CCard" and "Oth L" match the names below.
        for (char& c : type) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        if (type != "CCARD" && type != "BANK" && type != "OTH L" && type != "CASH" && type != "OTH A") {
          return NotQif("its list is of the type \"" + QuotedInRefusal(line.substr(6)) + "\", not a card, bank or loan account.");
        }
      } else if (header.substr(0, 7) != "!option" && header.substr(0, 7) != "!clear:") {
        return NotQif("it holds \"" + QuotedInRefusal(line) + "\", which is not an account's list.");
      }
      continue;
    }
    if (type.empty()) return NotQif("it does not start with a !Type line.");
    const char field = line.front();
    const std::string_view value = line.substr(1);
    if (field == '^') {
      // A ^ with no field since the last one adds no entry.
      if (open) {
        if (current.dateText.empty()) return NotQif("the entry ending on line " + std::to_string(lineNumber) + " has no date.");
        if (current.amount.empty()) return NotQif("the entry ending on line " + std::to_string(lineNumber) + " has no amount.");
        pending.push_back(std::move(current));
      }
      // A moved-from entry has no defined content, so the next one starts from a fresh value.
      current = Pending{};
      open = false;
      continue;
    }
    open = true;
    switch (field) {
      case 'D': {
        current.dateText = KeptText(value);
        current.lineNumber = lineNumber;
        const std::optional<WrittenDate> date = ReadWrittenDate(current.dateText);
        if (!date) return NotQif("the date \"" + QuotedInRefusal(current.dateText) + "\" on line " + std::to_string(lineNumber) + " is not a date.");
        current.date = *date;
        break;
      }
      case 'T':
      case 'U':
        // T wins in either order: it replaces what is there, while U fills an amount that is still
        // empty.
        if (current.amount.empty() || field == 'T') current.amount = KeptText(value);
        break;
      case 'P': current.payee = KeptText(value); break;
      case 'M': current.memo = KeptText(value); break;
      default: break;  // number, cleared status, address, category, splits: not needed here
    }
  }
  // Fields after the last ^ mean that the file may have been cut off, so they are not dropped
  // silently.
  if (open) return NotQif("its last entry does not end with ^.");
  if (type.empty()) return NotQif("it does not start with a !Type line.");
  if (pending.empty()) return NotQif("it has no entries.");

  std::vector<WrittenDate> dates;
  dates.reserve(pending.size());
  for (const Pending& line : pending) dates.push_back(line.date);
  const base::StatusOr<DecidedOrder> order = DecideDateOrder(dates, chosen);
  if (!order.ok()) return order.status();

  // The whole file decides its decimal separator, as its dates' order.
  char decimal = 0;
  for (const Pending& line : pending) {
    const char evidence = DecimalEvidence(line.amount);
    // A result of 0 means that the amount does not show its separator. Such amounts neither
    // conflict with others nor decide anything.
    if (evidence != 0 && decimal != 0 && evidence != decimal) {
      return NotQif("its amounts mix a decimal point and a decimal comma.");
    }
    if (evidence != 0) decimal = evidence;
  }
  // No amount showed a separator, so a point is assumed.
  if (decimal == 0) decimal = '.';

  StatementAccount account;
  account.id = accountName;
  // BANK, CASH and OTH A all become "bank".
  account.type = type == "CCARD" ? "card" : type == "OTH L" ? "loan" : "bank";
  for (const Pending& line : pending) {
    const std::optional<base::Date> date = DateInOrder(line.date, order.value().order);
    if (!date) {
      return NotQif("the date \"" + QuotedInRefusal(line.dateText) + "\" on line " + std::to_string(line.lineNumber) + " is not a day of the calendar.");
    }
    // Amounts may be grouped: "-1,234.56", or "-1.234,56" where the comma is the decimal.
    const std::optional<base::Cents> amount = GroupedCents(line.amount, decimal);
    if (!amount) {
      return NotQif("the amount \"" + QuotedInRefusal(line.amount) + "\" of the entry of " + base::LongDateText(*date) + " is not an amount to the cent.");
    }
    StatementLine read;
    read.date = *date;
    read.amount = *amount;
    read.name = line.payee;
    read.memo = line.memo;
    // QIF entries have no transaction type here, so the kind rests on payee, memo and amount.
    read.kind = KindOf("", read.name, read.memo, read.amount);
    account.lines.push_back(std::move(read));
  }
  // There are no transaction ids to use, so the origins come from the lines' content, once all of
  // them are in the account.
  SetOriginsByContent(account);
  Statement statement;
  statement.format = "QIF";
  statement.dateOrder = order.value().order;
  statement.dateOrderAmbiguous = order.value().ambiguous;
  statement.accounts.push_back(std::move(account));
  return statement;
}

}  // namespace ledger
