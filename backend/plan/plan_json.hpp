#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "backend/plan/plan.hpp"
#include "base/status.hpp"

namespace plan {

// Reads the request's JSON text; `currentMonth` is the start when it names none. A failure
// says in plain words what is wrong.
base::Status ReadRequest(std::string_view text, MonthIndex currentMonth, Request& request);

// The answer texts of the bound object: JSON, every amount a decimal text with two decimals.
std::string EncodePlan(const Plan& plan);

// Request text in, answer text or refusal out: the planner's two questions end to end.
std::pair<std::string, base::Status> PlanAnswer(const Portfolio& portfolio, std::string_view request,
                                                   MonthIndex currentMonth);
// The same made in `workspace`, kept by a caller that plans often so its memory is reused.
std::pair<std::string, base::Status> PlanAnswer(const Portfolio& portfolio, std::string_view request,
                                                   MonthIndex currentMonth, Plan& workspace);
// At most this many budgets in one PlansAnswer.
inline constexpr size_t kMaxBudgetsAsked = 64;
// The request's plan at each of `budgets` (a JSON list of amounts, as the request's "budget"):
// a JSON list holding, for each budget in turn, the answer PlanAnswer gives with that budget,
// or null where it refuses it (a budget short of the minimums). The request and the list are
// refused whole, in PlanAnswer's words or "The budgets must be a list of at most 64 amounts.".
std::pair<std::string, base::Status> PlansAnswer(const Portfolio& portfolio, std::string_view request,
                                                    std::string_view budgets, MonthIndex currentMonth);
std::pair<std::string, base::Status> BudgetAnswer(const Portfolio& portfolio, std::string_view request,
                                                     std::string_view debtFree, MonthIndex currentMonth);

}  // namespace plan
