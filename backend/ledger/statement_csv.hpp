#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "backend/ledger/statement.hpp"
#include "base/status.hpp"

namespace ledger {

// The most fields a CSV row may have.
inline constexpr size_t kMaxCsvFields = 100;

// The records of a CSV text: fields separated by `separator`, records by CRLF or LF, a field in
// double quotes may hold separators, line ends and doubled quotes. Empty records are left out.
base::StatusOr<std::vector<std::vector<std::string>>> CsvRecords(std::string_view text, char separator);

// Reads a lender's CSV export: a header row, then one line per row; comma, semicolon or tab
// separated (decided from the header), a decimal point or comma (decided from all amounts),
// the date order decided from all dates. The columns are guessed from the header's names
// unless `choices` gives them; when no date or amount column can be guessed the answer has
// the header and no lines, for the caller to choose. Text is UTF-8 when valid, else
// Windows-1252.
base::StatusOr<Statement> ReadCsv(std::string_view bytes, const ReadChoices& choices = {});

}  // namespace ledger
