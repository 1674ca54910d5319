#pragma once

#include <string_view>

#include "backend/ledger/statement.hpp"
#include "base/status.hpp"

namespace ledger {

// Reads a QIF file of one account (!Type:CCard, !Type:Bank, !Type:Oth L, after an optional
// !Account header whose N names the account): each line a group of fields, D the date, T or U
// the amount, P the payee, M the memo, ended by ^. The day/month order of its dates and its
// decimal separator are decided for the whole file (`chosen` only when the dates cannot tell).
// Text is UTF-8 when valid, else Windows-1252.
base::StatusOr<Statement> ReadQif(std::string_view bytes, std::optional<DateOrder> chosen = std::nullopt);

}  // namespace ledger
