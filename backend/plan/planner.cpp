#include "backend/plan/planner.hpp"

#include <nlohmann/json.hpp>

#include <ctime>

#include "backend/plan/calendar.hpp"
#include "backend/plan/plan.hpp"
#include "base/atomic_file.hpp"
#include "base/file_system.hpp"
#include "base/home.hpp"
#include "base/local_time.hpp"
#include "base/log.hpp"

namespace plan {
namespace {

using nlohmann::json;

MonthIndex CurrentMonth() {
  const std::tm local = base::LocalTimeAt(std::time(nullptr)).fields;
  return (local.tm_year + 1900) * 12 + local.tm_mon;
}

const json& DefaultChoices() {
  static const json defaults = {{"strategy", "avalanche"}, {"budget", ""}, {"order", json::array()},
                                {"extras", json::array()}, {"terms", json::object()},
                                {"budgetSteps", json::array()}};
  return defaults;
}

}  // namespace

std::string ChoicesPath() {
  return base::JoinPath(base::JoinPath(base::UserConfigDirectory(), "tallowin"), "plan.json");
}

Planner::Planner(debt::Debt& debts) : debts_(debts) {}

// A store that cannot be read gives no plan: its reason is the answer.
std::pair<std::string, base::Status> Planner::Plan(std::string request) {
  const base::StatusOr<std::vector<debt::GoBill>> stored = debts_.RetrieveDebts();
  if (!stored.ok()) return {"", stored.status()};
  std::lock_guard lock(workspaceMutex_);
  return PlanAnswer(ReadPortfolio(stored.value()), request, CurrentMonth(), workspace_);
}

std::pair<std::string, base::Status> Planner::BudgetFor(std::string request, std::string debtFree) {
  const base::StatusOr<std::vector<debt::GoBill>> stored = debts_.RetrieveDebts();
  if (!stored.ok()) return {"", stored.status()};
  return BudgetAnswer(ReadPortfolio(stored.value()), request, debtFree, CurrentMonth());
}

std::pair<std::string, base::Status> Planner::Calendar(std::string request, std::string options) {
  const base::StatusOr<std::vector<debt::GoBill>> stored = debts_.RetrieveDebts();
  if (!stored.ok()) return {"", stored.status()};
  std::lock_guard lock(workspaceMutex_);
  return CalendarAnswer(ReadPortfolio(stored.value()), request, options, CurrentMonth(), std::time(nullptr),
                        workspace_);
}

std::pair<std::string, base::Status> Planner::ReadChoices() {
  std::lock_guard lock(choicesMutex_);
  const std::string path = ChoicesPath();
  std::string contents;
  if (!base::ReadWholeFile(path, contents)) return {DefaultChoices().dump(), base::Status::Ok()};
  json saved = json::parse(contents, nullptr, false);
  if (saved.is_discarded() || !saved.is_object()) {
    if (!damageLogged_) base::LogError("plan choices " + path + " are damaged; the defaults are used");
    damageLogged_ = true;
    return {DefaultChoices().dump(), base::Status::Ok()};
  }
  json choices = DefaultChoices();
  for (const auto& [key, value] : DefaultChoices().items()) {
    if (saved.contains(key) && saved[key].type() == value.type()) choices[key] = saved[key];
  }
  return {choices.dump(), base::Status::Ok()};
}

base::Status Planner::SaveChoices(std::string choices) {
  if (!json::accept(choices) || !json::parse(choices).is_object()) {
    return base::Status::Failure("The choices are not a JSON object.");
  }
  std::lock_guard lock(choicesMutex_);
  const std::string path = ChoicesPath();
  base::Status saved = base::CreatePrivateFolders(base::FolderOf(path));
  if (saved) saved = base::WriteFileAtomically(path, choices);
  if (!saved) base::LogError(saved.message());
  else damageLogged_ = false;
  return saved;
}

}  // namespace plan
