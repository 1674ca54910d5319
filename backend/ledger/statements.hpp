#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "backend/debt/debt.hpp"
#include "base/status.hpp"

namespace ledger {

// The lender's statement files bound to the page, read for a debt and shown before anything
// is written: nothing here changes a file.
class Statements {
 public:
  explicit Statements(debt::Debt& debts);

  // Reads the statement file `fileName` (.ofx, .qfx, .qif or .csv) for the debt `debtId`:
  // `content` is the file's bytes in base64, `choices` a JSON object of what the user chose
  // where the file cannot tell, "{}" for none: {"dateOrder":"day/month"} and, for CSV,
  // {"columns":{"date":0,"description":1,"memo":-1,"type":-1,"amount":2,"debit":-1,"credit":-1}}.
  // Answers the statement as ledger::StatementJson writes it; a file that cannot be read is
  // refused with a short text saying why.
  std::pair<std::string, base::Status> Read(int64_t debtId, std::string fileName, std::string content,
                                            std::string choices);

 private:
  debt::Debt& debts_;
};

}  // namespace ledger
