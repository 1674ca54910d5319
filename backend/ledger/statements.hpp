#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "backend/debt/debt.hpp"
#include "base/clock.hpp"
#include "base/status.hpp"

namespace ledger {

// The lender's statement files bound to the page: read for a debt and shown before anything
// is written (Read), then posted into its ledger (Import).
class Statements {
 public:
  using Today = std::function<base::Date()>;

  // `database` is the debt service's SQLite file, which holds the ledger; `today` gives the
  // date that no line may come after.
  Statements(debt::Debt& debts, std::string database, Today today = base::LocalToday);

  // Reads the statement file `fileName` (.ofx, .qfx, .qif or .csv) for the debt `debtId`:
  // `content` is the file's bytes in base64, `choices` a JSON object of what the user chose
  // where the file cannot tell, "{}" for none: {"account":"<id>","dateOrder":"day/month",
  // "reversed":true,"start":true} and, for CSV, {"columns":{"date":0,"description":1,
  // "memo":-1,"type":-1,"amount":2,"debit":-1,"credit":-1}}. A choice left out is the one the
  // debt's last import used, else the reader's guess.
  // Answers the statement as ledger::StatementJson writes it with what an import would post:
  // each line of the chosen account with its "status" ("new", "imported", "counted", "zero"),
  // "entryKind" and "entryAmount"; "remembered", "chosen", "balanceDate", "newCount", "after",
  // "statement", "difference", "startOffer" and "refused" (why Import would refuse, or null).
  // A file that cannot be read is refused with a short text saying why.
  std::pair<std::string, base::Status> Read(int64_t debtId, std::string fileName, std::string content,
                                            std::string choices);

  // Posts every new line of the file read as Read reads it, with the closing statement entry,
  // in one transaction, and remembers the choices for the debt: {"imported":6,"importId":12,
  // "debt":{..},"balance":"1523.47","on":"2026-12-31","statement":{..}|null,"difference":..,
  // "started":false}. Refused with a short text, nothing written, when nothing is new, a line
  // is dated after today, or the file cannot be read.
  std::pair<std::string, base::Status> Import(int64_t debtId, std::string fileName, std::string content,
                                              std::string choices);

 private:
  debt::Debt& debts_;
  const std::string database_;
  const Today today_;
};

}  // namespace ledger
