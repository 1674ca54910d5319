#pragma once

#include <string>

#include "backend/plan/plan.hpp"

namespace plan {

// The schedule as the plan card draws it while the budget moves, in place of every debt's
// every month: `"series":{"months":N,"balances":[[...],...]}`, for each debt (in the order of
// the answer's debts) its balance after each month's payment, in whole cents as JSON numbers,
// up to and including the month it is paid off (a debt never paid off: all N months). The
// months after a debt's last are 0. About a fifth of the text of the balances schedule.
void AppendBalanceSeries(std::string& out, const Plan& plan);

}  // namespace plan
