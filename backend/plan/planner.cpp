#include "backend/plan/planner.hpp"

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "backend/plan/calendar.hpp"
#include "backend/plan/plan.hpp"
#include "base/atomic_file.hpp"
#include "base/home.hpp"
#include "base/log.hpp"

namespace plan {
namespace {

using nlohmann::json;

MonthIndex CurrentMonth() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return (local.tm_year + 1900) * 12 + local.tm_mon;
}

const json& DefaultChoices() {
  static const json defaults = {{"strategy", "avalanche"}, {"budget", ""}, {"order", json::array()},
                                {"extras", json::array()}};
  return defaults;
}

// Creates `path` (0700) and its missing parents; a failure names the folder and the reason.
base::Status MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      return base::Status::Failure("mkdir " + folder + ": " + std::strerror(errno));
    }
    if (slash == std::string::npos) return base::Status::Ok();
  }
}

std::string Folder(const std::string& path) { return path.substr(0, path.rfind('/')); }

}  // namespace

std::string ChoicesPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string configHome =
      config != nullptr && config[0] == '/' ? config : base::HomePath(".config");
  return base::JoinPath(base::JoinPath(configHome, "tallowin"), "plan.json");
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
  base::Status saved = MakeFolders(Folder(path));
  if (saved) saved = base::WriteFileAtomically(path, choices);
  if (!saved) base::LogError(saved.message());
  else damageLogged_ = false;
  return saved;
}

}  // namespace plan
