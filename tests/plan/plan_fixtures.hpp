/*
 * Turns short literal values into stored debts, requests and finished plans for the plan tests.
 * Bill rows go through ReadPortfolio and MakePlan inside PlanOf, where a refused plan becomes an
 * exception that fails the test. Compared then picks one strategy's run out of that plan.
 */
#pragma once

#include <string>
#include <vector>

#include "backend/debt/go_bill.hpp"
#include "backend/plan/plan_json.hpp"

namespace plan_test {

// A stored debt with the amounts as text, as the table keeps them.
inline debt::GoBill Bill(int64_t id, std::string name, std::string total, std::string rate, std::string minimum,
                         std::string actual = "0") {
  return {id, 1, std::move(name), "Credit Card", std::move(total), std::move(minimum), std::move(actual),
          std::move(rate)};
}

inline plan::Request RequestFor(plan::Strategy strategy, plan::Cents budget, std::string start = "2027-01") {
  plan::Request request;
  request.strategy = strategy;
  request.budget = budget;
  request.start = *plan::ReadMonth(start);
  return request;
}

// The plan, failing the test when it is refused.
inline plan::Plan PlanOf(const std::vector<debt::GoBill>& bills, const plan::Request& request) {
  plan::Plan made;
  const base::Status status = plan::MakePlan(plan::ReadPortfolio(bills), request, made);
  if (!status) throw std::runtime_error(status.message());
  return made;
}

// The reference points into made, so made must outlive it; the plan's own run answers for a
// strategy absent from compare.
inline const plan::Run& Compared(const plan::Plan& made, plan::Strategy strategy) {
  for (const auto& [which, run] : made.compare) {
    if (which == strategy) return run;
  }
  if (made.request.strategy == strategy) return made.run;
  throw std::runtime_error("not compared");
}

}  // namespace plan_test
