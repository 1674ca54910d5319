#pragma once

#include <string>
#include <vector>

#include "backend/ledger/payments_store.hpp"
#include "base/status.hpp"

namespace ledger {

// Every debt's latest entry (the one Undo would take back), one per debt with entries, in
// debt id order; none when the ledger has no table yet. One query for the whole list, so a
// page showing every debt's standing asks once rather than once a debt.
base::StatusOr<std::vector<Entry>> LatestEntries(const std::string& path);

}  // namespace ledger
