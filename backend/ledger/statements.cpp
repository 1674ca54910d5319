#include "backend/ledger/statements.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "backend/ledger/statement.hpp"
#include "backend/ledger/statement_csv.hpp"
#include "backend/ledger/statement_ofx.hpp"
#include "backend/ledger/statement_qif.hpp"
#include "base/json_tree.hpp"

namespace ledger {
namespace {

using Answer = std::pair<std::string, base::Status>;

Answer Refused(std::string text) { return {"", base::Status::Failure(std::move(text))}; }

// The most base64 text read: the largest file, a third larger, with room for line ends.
constexpr size_t kMaxContent = kMaxStatementBytes / 3 * 4 + 8 + kMaxStatementBytes / 50;
constexpr size_t kMaxChoices = 2000;

// The bytes of a base64 text (line ends and spaces ignored); nothing when it is not base64.
std::optional<std::string> FromBase64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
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
    if (c == '=') {
      ++padding;
      value = 0;
    } else if (value < 0 || padding > 0) {
      return std::nullopt;
    }
    bits = (bits << 6) | static_cast<uint32_t>(value);
    if (++count == 4) {
      out += static_cast<char>((bits >> 16) & 0xFF);
      if (padding < 2) out += static_cast<char>((bits >> 8) & 0xFF);
      if (padding < 1) out += static_cast<char>(bits & 0xFF);
      bits = 0;
      count = 0;
    }
  }
  if (count != 0 || padding > 2) return std::nullopt;
  return out;
}

std::string Extension(std::string_view fileName) {
  const size_t dot = fileName.rfind('.');
  std::string out(dot == std::string_view::npos ? std::string_view() : fileName.substr(dot + 1));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The user's choices; a text saying what is wrong when they are not such an object.
std::variant<ReadChoices, std::string> ChoicesOf(const std::string& text) {
  if (text.size() > kMaxChoices) return std::string("The choices for reading the file are too long.");
  const nlohmann::json parsed = base::json::ReadTree<nlohmann::json>(text, kMaxChoices);
  if (!parsed.is_object()) return std::string("The choices for reading the file are not a JSON object.");
  ReadChoices choices;
  if (const auto order = parsed.find("dateOrder"); order != parsed.end() && !order->is_null()) {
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
    CsvColumns chosen;
    for (const auto& [name, field] : {std::pair{"date", &chosen.date}, {"description", &chosen.description},
                                      {"memo", &chosen.memo}, {"type", &chosen.type}, {"amount", &chosen.amount},
                                      {"debit", &chosen.debit}, {"credit", &chosen.credit}}) {
      const auto value = columns->find(name);
      if (value == columns->end()) continue;
      if (!value->is_number_integer() || *value < -1 || *value >= static_cast<int>(kMaxCsvFields)) {
        return std::string("The column chosen for the ") + name + " is not a column of the file.";
      }
      *field = value->get<int>();
    }
    choices.columns = chosen;
  }
  return choices;
}

}  // namespace

Statements::Statements(debt::Debt& debts) : debts_(debts) {}

Answer Statements::Read(int64_t debtId, std::string fileName, std::string content, std::string choicesText) {
  const std::string extension = Extension(fileName);
  if (extension != "ofx" && extension != "qfx" && extension != "qif" && extension != "csv") {
    return Refused("Choose a statement file: .ofx, .qfx, .qif or .csv.");
  }
  const base::StatusOr<std::vector<debt::GoBill>> debts = debts_.RetrieveDebts();
  if (!debts.ok()) return Refused(debts.status().message());
  bool known = false;
  for (const debt::GoBill& bill : debts.value()) known = known || bill.ID == debtId;
  if (!known) return Refused("There is no debt " + std::to_string(debtId) + ".");
  if (content.size() > kMaxContent) {
    return Refused("This file is too large for a statement: at most " + std::to_string(kMaxStatementBytes / 1'000'000) +
                   " MB can be read.");
  }
  const std::optional<std::string> bytes = FromBase64(content);
  if (!bytes) return Refused("The file's content did not arrive whole.");
  const std::variant<ReadChoices, std::string> choices = ChoicesOf(choicesText);
  if (const std::string* wrong = std::get_if<std::string>(&choices)) return Refused(*wrong);
  const ReadChoices& chosen = std::get<ReadChoices>(choices);
  base::StatusOr<Statement> statement = extension == "qif"   ? ReadQif(*bytes, chosen.dateOrder)
                                        : extension == "csv" ? ReadCsv(*bytes, chosen)
                                                             : ReadOfx(*bytes);
  if (!statement.ok()) return Refused(statement.status().message());
  return {StatementJson(statement.value()), base::Status::Ok()};
}

}  // namespace ledger
