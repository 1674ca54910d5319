#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/debt/go_bill.hpp"
#include "base/status.hpp"

namespace debt {

// Compact JSON array of the records in list order; each an object with all eight keys in the
// order id, dueDay, name, type, total, monthlyMin, monthlyActual, interest. Strings follow
// base::AppendJsonString. An empty list gives [].
std::string EncodeGoBills(const std::vector<GoBill>& bills);
void AppendGoBill(std::string& out, const GoBill& bill);

// The same array laid out for the JSON debt file: four-space indentation, one key per line,
// no final line feed; an empty list gives [].
std::string EncodeGoBillsIndented(const std::vector<GoBill>& bills);

// What a read gives: the records read and, on failure, the first error. Text that is not
// JSON gives no records and a syntax error; `null` gives none and no error; a value of the
// wrong type leaves its field at zero, the rest is still read and the first mismatch is the
// error.
template <typename Record>
struct Decoded {
  std::vector<Record> records;
  base::Status status = base::Status::Ok();
};

Decoded<GoBill> DecodeGoBills(std::string_view json);
Decoded<OldDebtItem> DecodeOldDebtItems(std::string_view json);

// An optional sign and then only the digits 0-9, within the signed 64-bit range.
std::optional<int64_t> ParseDecimalInt64(std::string_view text);

// The legacy-to-current rule; a "due" that is not a decimal integer gives DueDay 0 and the
// parse failure in `dueStatus`.
GoBill ConvertOldDebtItem(const OldDebtItem& old, base::Status& dueStatus);

}  // namespace debt
