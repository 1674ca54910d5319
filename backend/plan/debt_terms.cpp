/*
 * Turns the terms given for a debt into the reduced JSON that is stored, and lists what is stored
 * for the debts that still exist. Saving runs the planner's own request reader first, then reduces
 * the terms and writes or removes them. Nothing is cached: each call goes back to the database.
 */
#include "backend/plan/debt_terms.hpp"

#include <nlohmann/json.hpp>

#include <set>

#include "backend/debt/terms_store.hpp"
#include "backend/plan/plan_json.hpp"

namespace terms {
namespace {

using nlohmann::json;

// The parts a debt's terms keep, in the planner's words.
json Kept(const json& given, int currentMonth) {
  // Built from nothing, so keys not copied below are dropped. The caller has the planner check the
  // terms first; the number conversion below throws on a value of another type.
  json kept = json::object();
  if (const auto minimum = given.find("minimum"); minimum != given.end() && minimum->is_object()) {
    json rule = json::object();
    for (const char* key : {"percent", "floor", "plusInterest"}) {
      if (minimum->contains(key)) rule[key] = (*minimum)[key];
    }
    kept["minimum"] = rule;
  }
  if (const auto intro = given.find("intro"); intro != given.end() && intro->is_object()) {
    json rate = json::object();
    for (const char* key : {"rate", "until", "deferred"}) {
      // A null counts as not given, so a null "until" still lets "months" set the last month.
      if (intro->contains(key) && !(*intro)[key].is_null()) rate[key] = (*intro)[key];
    }
    // An explicit "until" wins over "months".
    if (!rate.contains("until") && intro->contains("months")) {
      // The current month is the first one counted, hence the minus one: 6 months from January
      // 2027 end in "2027-06".
      rate["until"] = plan::MonthText(currentMonth + static_cast<int>((*intro)["months"].get<int64_t>()) - 1);
    }
    kept["intro"] = rate;
  }
  return kept;
}

}  // namespace

base::StatusOr<std::string> StoredTerms(int64_t debtId, const std::string& text, int currentMonth) {
  const json given = json::parse(text, nullptr, false);
  // Parsing was told not to throw, so malformed text arrives here as a discarded value.
  if (given.is_discarded() || !given.is_object()) return base::Status::Failure("The terms are not a JSON object.");
  // Checked as a plan checks them, in a request of their own.
  json request = {{"start", plan::MonthText(currentMonth)}, {"terms", {{std::to_string(debtId), given}}}};
  plan::Request read;
  const base::Status checked = plan::ReadRequest(request.dump(), currentMonth, read);
  if (!checked) return checked;
  return Kept(given, currentMonth).dump();
}

Terms::Terms(debt::Debt& debts, std::string database, Today today)
    : debts_(debts), database_(std::move(database)), today_(std::move(today)) {}

std::pair<std::string, base::Status> Terms::Read() {
  const base::StatusOr<std::vector<debt::GoBill>> stored = debts_.RetrieveDebts();
  if (!stored.ok()) return {"", stored.status()};
  const base::StatusOr<std::map<int64_t, std::string>> terms = debt::ReadTermsFile(database_);
  if (!terms.ok()) return {"", terms.status()};
  std::set<int64_t> ids;
  for (const debt::GoBill& bill : stored.value()) ids.insert(bill.ID);
  json answer = json::object();
  for (const auto& [id, text] : terms.value()) {
    const json parsed = json::parse(text, nullptr, false);
    // Terms whose debt is gone, or whose text is not a JSON object, are passed over without
    // failing the whole answer.
    if (ids.contains(id) && parsed.is_object()) answer[std::to_string(id)] = parsed;
  }
  return {answer.dump(), base::Status::Ok()};
}

std::pair<std::string, base::Status> Terms::Save(int64_t debtId, std::string terms) {
  const base::Date today = today_();
  // Months are counted from year 0 with January as 0, so January 2027 is 2027 * 12 + 0 = 24324.
  const base::StatusOr<std::string> stored = StoredTerms(debtId, terms, today.year * 12 + today.month - 1);
  if (!stored.ok()) return {"", stored.status()};
  // An empty object dumps as exactly these two characters. A part given as an empty object is
  // still stored if the planner accepts it, since the text is then longer.
  const bool none = stored.value() == "{}";
  const base::Status saved =
      debt::SaveTermsFile(database_, debtId, none ? std::nullopt : std::optional<std::string>(stored.value()));
  if (!saved) return {"", saved};
  return {stored.value(), base::Status::Ok()};
}

}  // namespace terms
