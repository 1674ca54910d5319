#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "backend/debt/debt.hpp"
#include "base/clock.hpp"
#include "base/status.hpp"

namespace terms {

// Each debt's terms bound to the page: the minimum rule and the intro rate with its last
// month, kept in debt.db beside the debt (backend/debt/terms_store.hpp), so that the planner
// and the ledger read the same. Leaving a debt out of the plan is a choice of the plan, not a
// term: it stays in the planner's choices.
class Terms {
 public:
  using Today = std::function<base::Date()>;

  Terms(debt::Debt& debts, std::string database, Today today = base::LocalToday);

  // {"<id>":{"minimum":{...},"intro":{"rate":"0","until":"2027-06","deferred":false}}, ...}
  // for the stored debts that have terms.
  std::pair<std::string, base::Status> Read();
  // Stores one debt's terms as the planner reads them (an intro given in months counts them
  // from this month); `{}` removes them. What a plan would refuse is refused with its text.
  // Answers the terms as stored.
  std::pair<std::string, base::Status> Save(int64_t debtId, std::string terms);

 private:
  debt::Debt& debts_;
  const std::string database_;
  const Today today_;
};

// The terms' JSON as stored, from what a request or a choices file gives for one debt; `{}`
// when nothing of them is set. Refused with the planner's text; `current` is the month an
// intro's "months" count from.
base::StatusOr<std::string> StoredTerms(int64_t debtId, const std::string& text, int currentMonth);

}  // namespace terms
