#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "backend/store/connection.hpp"
#include "base/status.hpp"

namespace debt {

// Each debt's terms (its minimum rule, an intro rate with its last month), facts of the debt
// kept beside it in debt.db, one JSON object per debt as the planner reads a debt's terms:
// {"minimum":{"percent":"2","floor":"25","plusInterest":false},"intro":{"rate":"0","until":"2027-06","deferred":false}}.
// A debt without a row has none.

// The terms of every debt that has some, by id.
base::StatusOr<std::map<int64_t, std::string>> ReadTermsFile(const std::string& path);

// Stores `terms` for the debt `id`, or removes them when it is nothing; refused when no debt
// has the id.
base::Status SaveTermsFile(const std::string& path, int64_t id, const std::optional<std::string>& terms);

// The same on an open connection, inside the caller's transaction; a file whose schema is
// older than the terms has none.
std::optional<std::string> ReadTermsOf(::store::Connection& connection, int64_t id);
void WriteTermsOf(::store::Connection& connection, int64_t id, const std::optional<std::string>& terms);

}  // namespace debt
