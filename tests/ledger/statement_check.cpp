/*
 * Hands raw bytes to a statement reader and puts the result through one shared check, where a
 * refusal and a parsed statement are both acceptable but answer to different rules. A parsed
 * statement is walked account by account, then written as JSON and parsed back. The first broken
 * rule ends the check, and an empty string means none was broken.
 */
#include "tests/ledger/statement_check.hpp"

#include <nlohmann/json.hpp>

#include "backend/ledger/statement.hpp"
#include "backend/ledger/statement_csv.hpp"
#include "backend/ledger/statement_ofx.hpp"
#include "backend/ledger/statement_qif.hpp"
#include "base/json_string.hpp"

namespace statement_check {
namespace {

// Text passes only if the UTF-8 conversion leaves it unchanged, so a reader must have converted it
// already.
bool Kept(const std::string& text) {
  return text.size() <= ledger::kMaxStatementText && base::ToValidUtf8(text) == text;
}

std::string Check(const base::StatusOr<ledger::Statement>& read) {
  if (!read.ok()) {
    const std::string& text = read.status().message();
    if (text.empty() || text.size() > 300) return "a refusal's text is empty or too long: " + text;
    if (base::ToValidUtf8(text) != text) return "a refusal's text is not valid UTF-8";
    return "";
  }
  const ledger::Statement& statement = read.value();
  for (const ledger::StatementAccount& account : statement.accounts) {
    if (!Kept(account.id) || !Kept(account.lastFour)) return "an account id is not kept text";
    // An account may lack a closing balance; the absolute value bounds debts and credits alike.
    if (account.closingBalance && std::abs(*account.closingBalance) > base::kMaxAmount) return "a balance is too large";
    for (const ledger::StatementLine& line : account.lines) {
      if (!ledger::CalendarDate(line.date.year, line.date.month, line.date.day)) return "a line's date is no day";
      if (std::abs(line.amount) > base::kMaxAmount) return "a line's amount is too large";
      if (!Kept(line.name) || !Kept(line.memo) || !Kept(line.type)) return "a line's text is not kept text";
      if (line.origin.empty()) return "a line has no origin";
    }
  }
  const std::string json = ledger::StatementJson(statement);
  // With exceptions off, malformed JSON comes back as a discarded value, so it is reported as a
  // problem instead of throwing.
  const nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
  if (parsed.is_discarded() || !parsed["accounts"].is_array()) return "the answer is not JSON: " + json.substr(0, 200);
  if (parsed["accounts"].size() != statement.accounts.size()) return "the answer lost accounts";
  return "";
}

}  // namespace

std::string CheckOfx(std::string_view bytes) { return Check(ledger::ReadOfx(bytes)); }
std::string CheckQif(std::string_view bytes) {
  const std::string problem = Check(ledger::ReadQif(bytes));
  // The day/month reading runs only once the default one passes, so a problem there is reported
  // first.
  return problem.empty() ? Check(ledger::ReadQif(bytes, ledger::DateOrder::DayMonth)) : problem;
}
std::string CheckCsv(std::string_view bytes) { return Check(ledger::ReadCsv(bytes)); }

}  // namespace statement_check
